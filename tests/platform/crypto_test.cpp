#include "platform/crypto.h"

#include <gtest/gtest.h>

#include "cipher_test_util.h"

namespace {

using ciphertest::fromHex;
using ciphertest::toHex;

// FIPS-197 appendix C.3: AES-256.
const char kKey[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char kPlain[] = "00112233445566778899aabbccddeeff";
const char kCipher[] = "8ea2b7ca516745bfeafc49904b496089";

TEST(Aes256Ecb, Fips197AppendixC3) {
  std::string out;
  ASSERT_TRUE(platform::aes256EcbEncrypt(fromHex(kKey), fromHex(kPlain), &out));
  EXPECT_EQ(toHex(out), kCipher);
  ASSERT_TRUE(platform::aes256EcbDecrypt(fromHex(kKey), fromHex(kCipher), &out));
  EXPECT_EQ(toHex(out), kPlain);
}

TEST(Aes256Ecb, BlocksAreEncryptedOnTheirOwn) {
  // Two equal blocks give two equal cipher blocks: no chaining, no padding block.
  std::string out;
  ASSERT_TRUE(platform::aes256EcbEncrypt(fromHex(kKey), fromHex(std::string(kPlain) + kPlain), &out));
  EXPECT_EQ(toHex(out), std::string(kCipher) + kCipher);
  ASSERT_TRUE(platform::aes256EcbEncrypt(fromHex(kKey), "", &out));
  EXPECT_EQ(out, "");
}

TEST(Aes256Ecb, RefusesWrongSizes) {
  std::string out = "left over";
  EXPECT_FALSE(platform::aes256EcbEncrypt(std::string(31, 'k'), std::string(16, 'p'), &out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(platform::aes256EcbEncrypt(std::string(32, 'k'), std::string(17, 'p'), &out));
  EXPECT_FALSE(platform::aes256EcbDecrypt(std::string(32, 'k'), std::string(15, 'p'), &out));
}

}  // namespace
