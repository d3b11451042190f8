#include "common/payload.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cipher_test_util.h"
#include "test_support.h"

namespace {

using ciphertest::fromHex;
using ciphertest::toHex;

TEST(Payload, SameBytesAsTheSharedVectors) {
  // The same file is read by the native and the win32 test programs, so both
  // builds must give these bytes.
  std::string text = testsupport::readFile(testsupport::sourceDir() + "/tests/common/payload_vectors.txt");
  int cases = 0;
  for (const std::string& line : testsupport::splitLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      f.push_back(line.substr(start, bar - start));
    f.push_back(line.substr(start));
    ASSERT_EQ(f.size(), 4u) << line;
    std::string payload;
    ASSERT_TRUE(common::encryptPayload(f[0], f[1], fromHex(f[2]), &payload)) << line;
    EXPECT_EQ(toHex(payload), f[3]) << line;
    std::string plain;
    ASSERT_TRUE(common::decryptPayload(payload, f[0], f[1], &plain));
    EXPECT_EQ(toHex(plain), f[2]);
    ++cases;
  }
  EXPECT_EQ(cases, 5);
}

TEST(Payload, LengthIsPrefixDateAndSixteenPerBlock) {
  const struct {
    std::size_t textLength;
    std::size_t blocks;
  } cases[] = {{0, 0}, {1, 1}, {15, 1}, {16, 1}, {17, 2}, {32, 2}, {1023, 64}};
  const std::string date = "6759a2c4";
  for (const auto& c : cases) {
    std::string plain(c.textLength, 'm');
    std::string payload;
    ASSERT_TRUE(common::encryptPayload(date, "key", plain, &payload));
    EXPECT_EQ(payload.size(), 7 + date.size() + 16 * c.blocks) << c.textLength;
    EXPECT_EQ(payload.compare(0, 15, "cdat://6759a2c4"), 0);
    std::string back;
    ASSERT_TRUE(common::decryptPayload(payload + '\0', date, "key", &back));
    EXPECT_EQ(back, plain);
  }
}

TEST(Payload, KeyTextIsRepeatedToThirtyTwoBytes) {
  const struct {
    const char* text;
    const char* key;
  } cases[] = {{"abcde", "abcdeabcdeabcdeabcdeabcdeabcdeab"},
               {"x", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
               {"0123456789abcdef0123456789abcdefTAIL", "0123456789abcdef0123456789abcdef"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(common::aesKeyFromText(c.text), c.key) << c.text;
}

TEST(Payload, NoKeyTextNoPayload) {
  std::string payload = "x";
  EXPECT_FALSE(common::encryptPayload("5f5e1000", "", "<14>abc", &payload));
  EXPECT_EQ(payload, "");
}

TEST(Payload, DecryptRefusesPayloadsOfAnotherShape) {
  std::string payload;
  ASSERT_TRUE(common::encryptPayload("5f5e1000", "key", "<14>abc", &payload));
  std::string plain;
  EXPECT_FALSE(common::decryptPayload(payload, "5f5e1001", "key", &plain));     // other key date
  EXPECT_FALSE(common::decryptPayload(payload.substr(0, 20), "5f5e1000", "key", &plain));  // cut block
  EXPECT_FALSE(common::decryptPayload("data://xy", "5f5e1000", "key", &plain));
  EXPECT_FALSE(common::decryptPayload("cdat", "5f5e1000", "key", &plain));
  EXPECT_TRUE(common::decryptPayload(payload, "5f5e1000", "other", &plain));  // garbage, not an error
  EXPECT_NE(plain, "<14>abc");
}

}  // namespace
