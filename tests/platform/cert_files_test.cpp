#include "platform/portable/cert_files.h"

#include <gtest/gtest.h>

#include "rsyslog_stream.h"
#include "test_support.h"

namespace {

TEST(CertNameTest, DnsNamesMatchByOpenSslsRules) {
  struct Case {
    const char* pattern;
    const char* host;
    bool matches;
  } cases[] = {
      {"localhost", "localhost", true},
      {"LocalHost", "localhost", true},
      {"syslog.example.com", "syslog.example.com.", true},
      {"syslog.example.com", "syslog.example.co", false},
      {"syslog.example.com", "other.example.com", false},
      {"*.example.com", "syslog.example.com", true},
      {"*.example.com", "a.b.example.com", false},   // one label only
      {"*.example.com", "example.com", false},
      {"*.com", "example.com", false},               // not a whole top-level domain
      {"sys*.example.com", "syslog.example.com", false},  // no partial wildcards
      {"*.*.example.com", "a.b.example.com", false},
      {"", "localhost", false},
      {"localhost", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::dnsNameMatches(c.pattern, c.host), c.matches) << c.pattern << " / " << c.host;
  }
}

TEST(PemTest, BlocksOfTheWantedLabelsAreDecodedInFileOrder) {
  const std::string text =
      "junk before\n"
      "-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n"
      "-----BEGIN PRIVATE KEY-----\nS0VZ\n-----END PRIVATE KEY-----\n"
      "-----BEGIN CERTIFICATE-----\r\nREVG\r\nRw==\r\n-----END CERTIFICATE-----\r\n"
      "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"
      "-----BEGIN CERTIFICATE-----\nunterminated\n";
  int damaged = 0;
  EXPECT_EQ(platform::pemBlocks(text, {"CERTIFICATE"}, &damaged), (std::vector<std::string>{"ABC", "DEFG"}));
  EXPECT_EQ(damaged, 1);
  EXPECT_EQ(platform::pemBlocks(text, {"PRIVATE KEY"}), (std::vector<std::string>{"KEY"}));
  EXPECT_TRUE(platform::pemBlocks("no blocks at all", {"CERTIFICATE"}).empty());
}

// The keys of scripts/make-tls-certs are PKCS #8: the RSA key inside is
// the PKCS #1 structure, a SEQUENCE starting with version 0.
TEST(PemTest, RsaKeyComesOutOfPkcs8AndOtherStructuresAreRefused) {
  std::vector<std::string> keys =
      platform::pemBlocks(testsupport::readFile(testsupport::tlsCertFile("client-key.pem")), {"PRIVATE KEY"});
  ASSERT_EQ(keys.size(), 1u);
  std::string rsa;
  ASSERT_TRUE(platform::rsaKeyFromPkcs8(keys[0], &rsa));
  ASSERT_GT(rsa.size(), 600u);
  EXPECT_EQ(static_cast<unsigned char>(rsa[0]), 0x30);
  EXPECT_EQ(rsa.substr(4, 3), std::string("\x02\x01\x00", 3));

  std::vector<std::string> certs =
      platform::pemBlocks(testsupport::readFile(testsupport::tlsCertFile("client.pem")), {"CERTIFICATE"});
  ASSERT_EQ(certs.size(), 1u);
  EXPECT_FALSE(platform::rsaKeyFromPkcs8(certs[0], &rsa));
  EXPECT_FALSE(platform::rsaKeyFromPkcs8(keys[0].substr(0, keys[0].size() / 2), &rsa));
  EXPECT_FALSE(platform::rsaKeyFromPkcs8(std::string(), &rsa));
}

}  // namespace
