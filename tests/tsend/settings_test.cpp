/*
 * Checks how configuration text turns into relay settings, from single values up to a whole list.
 * The value tests feed one string at a time to the severity and flag readers. The whole-list tests
 * start from a small valid list, change entries and call readSettings, which fills the struct it
 * is given and returns an empty string on success or the text of the first check that failed.
 */
#include "tsend/settings.h"

#include <gtest/gtest.h>

namespace {

// The numbers 0, 5 and 7 keep their value and 35 passes through as 35, while 8, 9 and -1 give 7.
// Words match on a piece in either case, so "DISAB" gives -1 but the shorter "disa" gives 7.
TEST(ErrorSeverity, TableOfValues) {
  const struct {
    const char* value;
    int severity;
  } cases[] = {
      {"", 7},         {"0", 0},        {"5", 5},          {"7", 7},         {"35", 35},       {"7x", 7},
      {"8", 7},        {"9", 7},        {"-1", 7},         {"disabled", -1}, {"DISAB", -1},    {"Disable it", -1},
      {"disa", 7},     {"Warning", 4},  {"emergency", 0},  {"ALERT", 1},     {"critical", 2},  {"error", 3},
      {"notice", 5},   {"info", 6},     {"debug", 7},      {"my warning err", 3},  // "err" is searched before "war"
      {"nothing", 5},  // "not"
      {"xyz", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(tsend::evaluateErrorSeverity(c.value), c.severity) << c.value;
}

// The first character decides: "tx" is on, while " true" is off because of its leading blank.
TEST(Flags, FirstLetterTOrE) {
  for (const char* on : {"TRUE", "true", "enabled", "E", "tx"}) EXPECT_TRUE(tsend::evaluateFlag(on)) << on;
  for (const char* off : {"", "yes", "1", "on", "false", " true"}) EXPECT_FALSE(tsend::evaluateFlag(off)) << off;
}

// Each entry here passes its check, so a test that changes one knows which value caused the error.
tsend::ConfigList minimal() {
  tsend::ConfigList list;
  list.set("DestinationAddress", "10.1.1.1");
  list.set("DestinationPort", "6514");
  list.set("SyslogListenPort", "514");
  list.set("TrapListenPort", "162");
  list.set("EncryptKey", "k");
  return list;
}

TEST(Settings, MinimalConfigurationTakesTheDefaults) {
  tsend::TsendSettings s;
  ASSERT_EQ(tsend::readSettings(minimal(), &s), "");
  EXPECT_EQ(s.matchAddress, "*");
  EXPECT_EQ(s.errorSeverity, 7);
  EXPECT_FALSE(s.logLocal);
  EXPECT_FALSE(s.bufferData);
  EXPECT_EQ(s.syslogListenPort, 514);
  EXPECT_EQ(s.trapListenPort, 162);
  EXPECT_EQ(s.destinationPort, 6514);
}

TEST(Settings, ChecksInOrderWithTheirTexts) {
  const char* syslog = "Invalid value for \"SyslogListenPort\" in configuration file.";
  const char* trap = "Invalid value for \"TrapListenPort\" in configuration file.";
  const char* port = "Invalid value for \"DestinationPort\" in configuration file.";
  const char* key = "Invalid value for \"EncryptKey\" in configuration file.";
  const char* address = "Invalid value for \"DestinationAddress\" in configuration file.";
  const struct {
    const char* name;
    const char* value;
    const char* text;
  } cases[] = {
      {"DestinationPort", "65534", ""},
      {"DestinationPort", "65535", port},
      {"DestinationPort", "0", port},
      {"DestinationPort", "x", port},
      {"DestinationPort", " +80x", ""},
      {"SyslogListenPort", "-1", syslog},
      {"TrapListenPort", "65535", trap},
      {"EncryptKey", "", key},
      {"DestinationAddress", "loghost", address},
      {"DestinationAddress", "0.0.0.0", address},
      {"DestinationAddress", "255.255.255.255", address},
      {"DestinationAddress", "", address},
      {"DestinationAddress", "10.1", ""},  // inet_addr takes it
      {"MatchAddress", "", ""},
  };
  // A fresh list for each row keeps one bad value from hiding the next. Port 65534 is still taken
  // and 65535 is not.
  for (const auto& c : cases) {
    tsend::ConfigList list = minimal();
    list.set(c.name, c.value);
    tsend::TsendSettings s;
    EXPECT_EQ(tsend::readSettings(list, &s), c.text) << c.name << "=" << c.value;
  }
  // Several failures: the first in check order is told.
  tsend::ConfigList list;
  list.set("DestinationAddress", "bad");
  list.set("TrapListenPort", "0");
  tsend::TsendSettings s;
  // SyslogListenPort is not set yet, and that is told ahead of the bad trap port and address.
  EXPECT_EQ(tsend::readSettings(list, &s), syslog);
  list.set("SyslogListenPort", "514");
  EXPECT_EQ(tsend::readSettings(list, &s), trap);
  EXPECT_EQ(s.destinationAddress, "bad") << "read before the checks, for the exit notice";
}

TEST(Settings, MatchAddressIsCutTo27) {
  tsend::ConfigList list = minimal();
  // An over-long pattern is shortened without an error: 40 characters in, 27 kept.
  list.set("MatchAddress", std::string(40, '?'));
  tsend::TsendSettings s;
  ASSERT_EQ(tsend::readSettings(list, &s), "");
  EXPECT_EQ(s.matchAddress, std::string(27, '?'));
}

}  // namespace
