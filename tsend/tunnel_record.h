// The tunnel record that goes over TCP, one record per connection:
//
//   0   1  type: 0 syslog message, 1 SNMP trap
//   1   4  sender's IPv4 address, first octet first
//   5   4  check sum, least significant byte first
//   9   3  reserved, 0
//   12  n  payload
//
// Records are held as byte strings, unmasked; the check sum is filled in
// just before masking and sending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tsend {

constexpr std::size_t kRecordHeaderSize = 12;
constexpr std::uint8_t kSyslogRecord = 0;
constexpr std::uint8_t kTrapRecord = 1;

// A record with a zero check sum. `sender` is in host order (10.0.0.9 is 0x0a000009).
std::string makeRecord(std::uint8_t type, std::uint32_t sender, const std::string& payload);
std::string makeRecord(std::uint8_t type, std::uint32_t sender, const char* payload, std::size_t length);

// The wrapping sum over the payload positions i (counted from the record
// start) of byte[i] XOR i.
std::uint32_t recordCheckSum(const std::string& record);
void putCheckSum(std::string* record);

// Reading a record's header; the record must be at least 12 bytes long.
std::uint8_t recordType(const std::string& record);
std::uint32_t recordSender(const std::string& record);
std::uint32_t storedCheckSum(const std::string& record);

}  // namespace tsend
