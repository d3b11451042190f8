/*
 * Builds tunnel records as byte strings and reads their header fields back. A record starts with a
 * zero check sum, which putCheckSum later fills in from the payload.
 */
#include "tsend/tunnel_record.h"

namespace tsend {

std::string makeRecord(std::uint8_t type, std::uint32_t sender, const std::string& payload) {
  return makeRecord(type, sender, payload.data(), payload.size());
}

std::string makeRecord(std::uint8_t type, std::uint32_t sender, const char* payload, std::size_t length) {
  std::string record;
  record.reserve(kRecordHeaderSize + length);
  // Zeroing the whole header also sets the check sum and the reserved bytes; the type and sender
  // are then written over it.
  record.assign(kRecordHeaderSize, '\0');
  record[0] = static_cast<char>(type);
  for (int i = 0; i < 4; ++i) record[1 + i] = static_cast<char>((sender >> (24 - 8 * i)) & 0xff);
  record.append(payload, length);
  return record;
}

std::uint32_t recordCheckSum(const std::string& record) {
  std::uint32_t sum = 0;
  // Starting behind the header keeps the stored sum out of its own calculation, so putCheckSum can
  // be repeated. For payload "AB" the terms are 65 XOR 12 = 77 and 66 XOR 13 = 79, together 156.
  for (std::size_t i = kRecordHeaderSize; i < record.size(); ++i) {
    sum += static_cast<std::uint32_t>(static_cast<unsigned char>(record[i])) ^ static_cast<std::uint32_t>(i);
  }
  return sum;
}

void putCheckSum(std::string* record) {
  const std::uint32_t sum = recordCheckSum(*record);
  for (int i = 0; i < 4; ++i) (*record)[5 + i] = static_cast<char>((sum >> (8 * i)) & 0xff);
}

std::uint8_t recordType(const std::string& record) { return static_cast<std::uint8_t>(record[0]); }

std::uint32_t recordSender(const std::string& record) {
  std::uint32_t a = 0;
  for (int i = 0; i < 4; ++i) a = (a << 8) | static_cast<unsigned char>(record[1 + i]);
  return a;
}

std::uint32_t storedCheckSum(const std::string& record) {
  std::uint32_t sum = 0;
  for (int i = 3; i >= 0; --i) sum = (sum << 8) | static_cast<unsigned char>(record[5 + i]);
  return sum;
}

}  // namespace tsend
