/*
 * Checks the text and parsing helpers behind the stream connections, without opening a socket. Two
 * table tests feed raw input, names and a receiver's first bytes, to a parser and compare its
 * verdict together with the value it stores. The last test composes the refusal texts from an
 * endpoint and compares them whole, so a change of wording in the helpers has to be made here too.
 */
#include "platform/portable/stream_reasons.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamReasonsTest, OnlyPlainDottedQuadsAreAddresses) {
  struct Case {
    const char* name;
    bool isAddress;
    std::uint32_t address;
  } cases[] = {
      {"127.0.0.1", true, 0x7f000001},
      {"10.20.30.255", true, 0x0a141eff},
      {"0.0.0.0", true, 0},
      {"256.0.0.1", false, 0},
      {"127.0.0", false, 0},
      {"127.0.0.1.", false, 0},
      {"127.0.0.01", false, 0},   // inet_addr would read octal
      {"0x7f.0.0.1", false, 0},
      {"127.0.0.1 ", false, 0},
      {"localhost", false, 0},
      {"", false, 0},
      {"1234.0.0.1", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t a = 0xdeadbeef;
    EXPECT_EQ(platform::parseDottedQuad(c.name, &a), c.isAddress) << c.name;
    if (c.isAddress) {
      EXPECT_EQ(a, c.address) << c.name;
    }
  }
}

TEST(StreamReasonsTest, TheReceiversFirstRecordTellsAnOldProtocol) {
  struct Case {
    std::string bytes;
    bool refused;
    const char* chosen;
  } cases[] = {
      // ServerHello records: 22, record version, length, 2 (ServerHello), length, version.
      {std::string("\x16\x03\x02\x00\x31\x02\x00\x00\x2d\x03\x02", 11), true, "TLS 1.1"},
      {std::string("\x16\x03\x01\x00\x31\x02\x00\x00\x2d\x03\x01", 11), true, "TLS 1.0"},
      {std::string("\x16\x03\x03\x00\x31\x02\x00\x00\x2d\x03\x03", 11), false, ""},
      // Alerts: protocol_version (70) and handshake_failure (40).
      {std::string("\x15\x03\x01\x00\x02\x02\x46", 7), true, ""},
      {std::string("\x15\x03\x03\x00\x02\x02\x28", 7), false, ""},
      {std::string("\x16\x03\x02", 3), false, ""},
      {std::string(), false, ""},
  };
  for (const Case& c : cases) {
    // The marker tells "set to empty" from "not set": the protocol_version alert is a refusal that
    // names no version, so its row expects the string to have been cleared.
    std::string chosen = "unchanged";
    EXPECT_EQ(platform::receiverRefusedModernProtocol(c.bytes, &chosen), c.refused) << c.chosen;
    if (c.refused) {
      EXPECT_EQ(chosen, c.chosen);
    }
  }
}

TEST(StreamReasonsTest, RefusalsNameTheReceiverAndTheReason) {
  const platform::Endpoint to{0x7f000001, 6514};
  EXPECT_EQ(platform::certificateRefusedText(to, platform::CertificateRefusal::WrongName, "syslog.example.com"),
            "TLS connection to 127.0.0.1:6514 refused: the receiver's certificate is not for syslog.example.com");
  // The expiry text has no place for the checked name, so the "x" passed here must not show up in
  // it.
  EXPECT_EQ(platform::certificateRefusedText(to, platform::CertificateRefusal::Expired, "x"),
            "TLS connection to 127.0.0.1:6514 refused: the receiver's certificate has expired");
  EXPECT_EQ(platform::oldProtocolText(to, "TLS 1.1"),
            "TLS connection to 127.0.0.1:6514 refused: the receiver chose TLS 1.1; TLS 1.2 or newer is required");
  EXPECT_EQ(platform::effectiveServerName(to, ""), "127.0.0.1");
  EXPECT_EQ(platform::effectiveServerName(to, "syslog"), "syslog");
}

}  // namespace
