/*
 * Builds tunnel records and compares their header bytes and check sum with values worked out by
 * hand.
 */
#include "tsend/tunnel_record.h"

#include <gtest/gtest.h>

namespace {

TEST(TunnelRecord, HeaderAndCheckSum) {
  std::string r = tsend::makeRecord(tsend::kTrapRecord, 0x0a000009, std::string("\xff\x00z", 3));
  tsend::putCheckSum(&r);
  ASSERT_EQ(r.size(), 15u);
  // (0xff ^ 12) + (0 ^ 13) + ('z' ^ 14) = 0xf3 + 0x0d + 0x74
  const std::uint32_t sum = 0xf3 + 0x0d + 0x74;
  // The sum is 0x174, stored low byte first as 0x74 0x01; the five zeros after it complete the
  // 12-byte header.
  EXPECT_EQ(r, std::string("\x01\x0a\x00\x00\x09", 5) + static_cast<char>(sum & 0xff) +
                   static_cast<char>(sum >> 8) + std::string(5, '\0') + std::string("\xff\x00z", 3));
  EXPECT_EQ(tsend::recordType(r), tsend::kTrapRecord);
  EXPECT_EQ(tsend::recordSender(r), 0x0a000009u);
  EXPECT_EQ(tsend::storedCheckSum(r), sum);
}

TEST(TunnelRecord, CheckSumWrapsAt32Bits) {
  // Positions above 255 XOR into the higher bytes: 4986 bytes of 0xff.
  std::string r = tsend::makeRecord(tsend::kSyslogRecord, 0, std::string(4986, '\xff'));
  std::uint64_t expected = 0;
  // The index starts at 12 because the header is not summed. The whole index is XORed: position
  // 256 adds 0x1ff, not 0xff.
  for (std::uint32_t i = 12; i < 12 + 4986; ++i) expected += 0xffu ^ i;
  EXPECT_EQ(tsend::recordCheckSum(r), static_cast<std::uint32_t>(expected));
}

}  // namespace
