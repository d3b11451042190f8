/*
 * Checks the agent's configuration reader from the outside: a test writes bytes to a file in a
 * temporary directory, lets the reader loose on it and compares what comes back. Two levels are
 * covered. DirectiveReader alone shows how bytes become pairs of name and value; readConfiguration
 * shows what those pairs do to the settings, the directive list, the printed warnings and the
 * error reports. The fixture wraps both, and a result can be passed in again to stand for a
 * reload. The tests go from well-formed lines over limits, refusals and check mode to a missing
 * file and damaged content.
 */
#include "agent/config/config_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <utility>

#include "agent_fakes.h"
#include "platform/net.h"
#include "platform/stdio_file.h"
#include "test_support.h"

namespace {

using agent::ConfigReadResult;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Everything a read gives: the result, the configuration, what was printed
// and the error reports.
const std::string kUnresolvableDestination = std::string("DestinationAddress ") + testsupport::kUnresolvableHost;

// One outcome can go through several reads. Its configuration is carried from one to the next,
// while the result, the printed text and the errors are replaced each time and so describe the
// last read only.
struct ReadOutcome {
  ConfigReadResult result;
  agent::AgentConfig config;
  std::string printed;
  std::vector<std::string> errors;
};

class ConfigReaderTest : public testsupport::TempDirTest {
 protected:
  // Host names are looked up through the socket library, which the agent
  // starts before anything else.
  ConfigReaderTest() { platform::netStartup(); }
  // Starts from a default configuration. Check mode is itself a setting and the directives do not
  // turn it on here, so it has to be set before the reader sees the configuration.
  ReadOutcome read(const std::string& content, bool checkMode = false) {
    ReadOutcome out;
    out.config.settings.checkMode = checkMode;
    readInto(content, &out);
    return out;
  }
  // Reads over an existing configuration (a reload).
  void readInto(const std::string& content, ReadOutcome* out) {
    // The same path is written again on every call, so a second call replaces the file as an
    // edited configuration would.
    testsupport::writeFile(dir.file("QX-sysmsg.cnf"), content);
    // The sink and the console are new for each read; otherwise the warnings of the first load
    // would show up again in the outcome of a reload.
    agenttest::RecordingSink sink;
    agenttest::RecordingConsole console;
    out->result = agent::readConfiguration(dir.file("QX-sysmsg.cnf"), &out->config, sink, console);
    out->printed = console.text();
    out->errors = sink.errors;
  }
  // Splits the content into pairs without interpreting any name, so unknown names and comment
  // lines appear in the result as well.
  Pairs pairs(const std::string& content, bool unicode = false) {
    testsupport::writeFile(dir.file("d.cnf"), content);
    // Binary mode matters: in text mode Windows turns a carriage return and line feed into a line
    // feed, and the reader's own handling of carriage returns would go untested.
    platform::StdioFile f(dir.file("d.cnf"), "rb");
    EXPECT_TRUE(f.isOpen());
    Pairs result;
    // EXPECT_TRUE records a failure but lets the function run on, so this return keeps a file that
    // did not open away from the reader.
    if (!f) return result;
    agent::DirectiveReader reader(f.get(), unicode);
    std::string name;
    std::string value;
    while (reader.next(&name, &value)) result.emplace_back(name, value);
    return result;
  }
};

// Fixes the rules of the line format that the other tests build on. A name followed directly by
// the line feed gives no pair at all, while a name followed by a blank gives a pair with an empty
// value.
TEST_F(ConfigReaderTest, DirectiveLines) {
  // 48 characters is the longest name. With XYZ behind it, X is the 49th character and is dropped,
  // and YZ begins the value, which makes "YZ v".
  const std::string name48(48, 'N');
  // A comment of 300 characters whose last 45 make a directive line.
  const std::string tail = "MessagePrefix " + std::string(31, 'z');
  // 254 + 1 + 45 = 300 characters. The comment's name is "#" and its value holds the 254 c's; X is
  // the 255th character and is dropped, and the remaining 45 are read as a line of their own. A
  // long comment can therefore set MessagePrefix, here to 31 z's.
  const std::string comment300 = std::string(254, 'c') + "X" + tail;
  // The contents are std::string because one case holds a zero byte: its literal is built with an
  // explicit length of 8, as the conversion from a plain literal would stop at that byte.
  const struct {
    const char* what;
    std::string content;
    Pairs expected;
  } cases[] = {
      {"plain", "Name value\n", {{"Name", "value"}}},
      {"blank lines and leading white space", "\n\n  \t Name  \t value words \t \n\n", {{"Name", "value words"}}},
      {"name alone is passed over", "Name\nOther 1\n", {{"Other", "1"}}},
      {"name with blanks only has an empty value", "Name   \n", {{"Name", ""}}},
      {"last line without line feed", "A 1\nB 2", {{"A", "1"}, {"B", "2"}}},
      {"carriage return before line feed dropped", "A 1\r\nB 2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"lone carriage return inside a value stays", std::string("A b\rc\n"), {{"A", "b\rc"}}},
      {"vertical tab and form feed are white space", "A\vb\f\n", {{"A", "b"}}},
      {"NUL and 0xFF are content", std::string("A\xff b\0c\xff\n", 8), {{"A\xff", std::string("b\0c\xff", 4)}}},
      {"hash inside a value is content", "Prefix a # b\n", {{"Prefix", "a # b"}}},
      {"49th name character dropped, rest starts the value", name48 + "XYZ v\n", {{name48, "YZ v"}}},
      {"name of exactly 48 characters", name48 + " v\n", {{name48, "v"}}},
      {"255th value character dropped, rest read as a new line", "A " + std::string(254, 'a') + "Xrest of it\n",
       {{"A", std::string(254, 'a')}, {"rest", "of it"}}},
      {"300-character comment", "# " + comment300 + "\n", {{"#", std::string(254, 'c')}, {"MessagePrefix", tail.substr(14)}}},
  };
  for (const auto& c : cases) EXPECT_EQ(pairs(c.content), c.expected) << c.what;
}

// Outside Unicode mode a vertical tab and a form feed separate and end words, as DirectiveLines
// shows. In Unicode mode both are content: the first stays inside the name, the second at the end
// of the value.
TEST_F(ConfigReaderTest, UnicodeModeNarrowsTheWhiteSpaceSet) {
  EXPECT_EQ(pairs("A\vb c\n", true), (Pairs{{"A\vb", "c"}}));
  EXPECT_EQ(pairs("A b\f\n", true), (Pairs{{"A", "b\f"}}));
  // A Unicode line switches the set for the lines after it.
  ReadOutcome r = read("Unicode off\nX\vY 1\n", true);
  // The directive's value is not consulted: "off" turns the mode on too. With the mode still off,
  // the second line would have split at the vertical tab into the name X and the value "Y 1", and
  // the warning below would name X alone.
  EXPECT_TRUE(r.config.settings.unicode);
  EXPECT_EQ(r.printed, "WARNING: Unknown Directive 'X\vY' in config file.\n");
}

TEST_F(ConfigReaderTest, TwoLineFileGivesTheDefaults) {
  ReadOutcome r = read("DestinationAddress 10.1.2.3\nDestinationPort 514\n");
  EXPECT_EQ(r.result, ConfigReadResult::Whole);
  const agent::AgentSettings& s = r.config.settings;
  EXPECT_EQ(s.destinationAddress, "10.1.2.3");
  EXPECT_EQ(s.destinationPort, 514);
  // The delay of 10 and the queue size of 10000 further down are also the lowest values the reader
  // accepts, so a default moved below them could no longer be written in a file.
  EXPECT_EQ(s.msgDelayMsecs, 10);
  EXPECT_EQ(s.deduplicate, 3);
  EXPECT_EQ(s.markerMinutes, 0);
  EXPECT_EQ(s.listenPort, 0);
  EXPECT_EQ(s.listenAuthMode, 3);
  EXPECT_EQ(s.listenReadTimeoutSecs, 5);
  EXPECT_FALSE(s.logLocal);
  EXPECT_FALSE(s.encryptData);
  EXPECT_FALSE(s.keepPosition);
  EXPECT_FALSE(s.unicode);
  EXPECT_EQ(s.transport, agent::Transport::Udp);
  EXPECT_EQ(s.messageFormat, agent::MessageFormat::Rfc3164);
  EXPECT_EQ(s.transportQueueSize, 10000);
  EXPECT_EQ(s.tlsCaFile, "");
  EXPECT_EQ(s.tlsServerName, "");
  EXPECT_TRUE(r.config.directives.empty());
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.printed, "");
}

// Covers numbers that are accepted or pulled into range; those that end the reading are in
// InvalidValuesStopTheReading. Digits count up to the first other character, so 250ms gives 250
// and 12ab gives 12, and text without digits gives 0. A number too large for 32 bits, such as
// 99999999999, lands on the upper limit instead of wrapping round.
TEST_F(ConfigReaderTest, NumbersRangesAndClamps) {
  const struct {
    const char* line;
    // A pointer to member lets one loop check a different setting in each row; it works for int
    // fields only.
    int agent::AgentSettings::*field;
    int expected;
  } cases[] = {
      {"ListenPort abc", &agent::AgentSettings::listenPort, 0},
      {"ListenPort 65535", &agent::AgentSettings::listenPort, 65535},
      {"ListenAuthMode 0", &agent::AgentSettings::listenAuthMode, 0},
      {"ListenReadTimeout 30", &agent::AgentSettings::listenReadTimeoutSecs, 30},
      {"ListenReadTimeout 0", &agent::AgentSettings::listenReadTimeoutSecs, 1},
      {"ListenReadTimeout 99999", &agent::AgentSettings::listenReadTimeoutSecs, 600},
      {"MsgDelayMsecs 1", &agent::AgentSettings::msgDelayMsecs, 10},
      {"MsgDelayMsecs 99999", &agent::AgentSettings::msgDelayMsecs, 5000},
      {"MsgDelayMsecs 250ms", &agent::AgentSettings::msgDelayMsecs, 250},
      {"Deduplicate 9", &agent::AgentSettings::deduplicate, 5},
      {"Deduplicate -2", &agent::AgentSettings::deduplicate, 0},
      {"MarkerMinutes 0", &agent::AgentSettings::markerMinutes, 0},
      {"MarkerMinutes -5", &agent::AgentSettings::markerMinutes, 0},
      {"MarkerMinutes 15", &agent::AgentSettings::markerMinutes, 15},
      {"DestinationPort 12ab", &agent::AgentSettings::destinationPort, 12},
      {"MessageRate 0", &agent::AgentSettings::messageRate, 0},
      {"MessageRate 1", &agent::AgentSettings::messageRate, 1},
      {"MessageRate 50000", &agent::AgentSettings::messageRate, 50000},
      {"MessageRate 100000", &agent::AgentSettings::messageRate, 100000},
      {"MessageRate 100001", &agent::AgentSettings::messageRate, 100000},
      {"MessageRate 99999999999", &agent::AgentSettings::messageRate, 100000},
      {"MessageRate -5", &agent::AgentSettings::messageRate, 0},
      {"MessageRate fast", &agent::AgentSettings::messageRate, 0},
      {"TransportQueueSize 50000", &agent::AgentSettings::transportQueueSize, 50000},
      {"TransportQueueSize 9999", &agent::AgentSettings::transportQueueSize, 10000},
      {"TransportQueueSize 99999999999", &agent::AgentSettings::transportQueueSize, 1000000},
  };
  for (const auto& c : cases) {
    // Most rows give a file with neither address nor port, and the result is still Whole: the
    // reader demands no directive.
    ReadOutcome r = read(std::string(c.line) + "\n");
    EXPECT_EQ(r.result, ConfigReadResult::Whole) << c.line;
    EXPECT_EQ(r.config.settings.*c.field, c.expected) << c.line;
  }
}

// The words are matched with their case, so "True" is on and "true" is off. An unknown word or an
// empty value means off and is no error. The row with a leading blank passes because white space
// before a value is skipped.
TEST_F(ConfigReaderTest, Flags) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"True", true}, {"Enabled", true}, {"T", true}, {"true", false},
               {"yes", false}, {"", false},       {"1", false}, {" True", true}};
  for (const auto& c : cases) {
    ReadOutcome r = read(std::string("LogLocal ") + c.value + "\nEncryptData " + c.value + "\nKeepPosition " +
                         c.value + "\n");
    EXPECT_EQ(r.config.settings.logLocal, c.on) << c.value;
    EXPECT_EQ(r.config.settings.encryptData, c.on) << c.value;
    EXPECT_EQ(r.config.settings.keepPosition, c.on) << c.value;
  }
}

// The prefix and the pass key keep 79 characters. The marker message is not cut below the 254
// characters a value can have at all.
TEST_F(ConfigReaderTest, TextsAreCutToTheirLimits) {
  ReadOutcome r = read("MessagePrefix " + std::string(100, 'p') + "\nListenPassKey " + std::string(90, 'k') +
                       "\nMarkerMessage " + std::string(254, 'm') + "\n");
  EXPECT_EQ(r.config.settings.messagePrefix, std::string(79, 'p'));
  EXPECT_EQ(r.config.settings.listenPassKey, std::string(79, 'k'));
  EXPECT_EQ(r.config.settings.markerMessage, std::string(254, 'm'));
  // The blank after the second name is essential: it makes a pair with an empty value, which
  // clears the message. Without it the line would be passed over and "x" would stay.
  r = read("MarkerMessage x\nMarkerMessage \n");
  EXPECT_EQ(r.config.settings.markerMessage, "");
}

// The line stands after an EventLog block in check mode and still brings no warning. It is stored
// as a setting, so the directive list holds the EventLog line alone.
TEST_F(ConfigReaderTest, SupportContactIsASettingAnywhereInTheFile) {
  ReadOutcome r = read("DestinationPort 514\nEventLog System\nSupportContact the help desk, extension 4711  \n", true);
  EXPECT_EQ(r.config.settings.supportContact, "the help desk, extension 4711");
  EXPECT_EQ(r.config.directives.size(), 1u);
  EXPECT_EQ(r.printed, "");
}

// Transport names are matched without regard to case, unlike the flag words.
TEST_F(ConfigReaderTest, StreamTransportAndMessageFormat) {
  const struct {
    const char* lines;
    agent::Transport transport;
    agent::MessageFormat format;
  } cases[] = {
      {"Transport tcp\n", agent::Transport::Tcp, agent::MessageFormat::Rfc3164},
      {"Transport TLS\nMessageFormat 5424\n", agent::Transport::Tls, agent::MessageFormat::Rfc5424},
      {"Transport Udp\nMessageFormat 3164\n", agent::Transport::Udp, agent::MessageFormat::Rfc3164},
  };
  for (const auto& c : cases) {
    // The port line comes first so that the directives under test stand where check mode expects
    // them; the empty output below then proves that no section warning was raised.
    ReadOutcome r = read(std::string("DestinationPort 6514\n") + c.lines, true);
    EXPECT_EQ(r.result, ConfigReadResult::Whole) << c.lines;
    EXPECT_EQ(r.config.settings.transport, c.transport) << c.lines;
    EXPECT_EQ(r.config.settings.messageFormat, c.format) << c.lines;
    EXPECT_EQ(r.printed, "") << c.lines;
  }
  // Blanks inside a value are kept and trailing ones dropped, so a file name such as "client
  // key.pem" needs no quotes.
  ReadOutcome r = read(
      "DestinationPort 6514\nTlsCaFile C:\\Agent\\ca.pem\nTlsServerName syslog.example\nTlsCertFile client.pem\n"
      "TlsKeyFile client key.pem  \n");
  EXPECT_EQ(r.config.settings.tlsCaFile, "C:\\Agent\\ca.pem");
  EXPECT_EQ(r.config.settings.tlsServerName, "syslog.example");
  EXPECT_EQ(r.config.settings.tlsCertFile, "client.pem");
  EXPECT_EQ(r.config.settings.tlsKeyFile, "client key.pem");
  // The transport survives a reload that drops it, like every setting but the address.
  ReadOutcome reloaded = read("Transport tls\n");
  readInto("DestinationPort 6514\n", &reloaded);
  EXPECT_EQ(reloaded.config.settings.transport, agent::Transport::Tls);
}

// For these directives a bad value is refused, not clamped: guessing a port, an address or a
// facility would send messages to the wrong place or under the wrong label.
TEST_F(ConfigReaderTest, InvalidValuesStopTheReading) {
  // Shortened and hexadecimal addresses such as 1.2.3 and 0x7f.0.0.1, which inet_aton would take,
  // are refused. The row with the unresolvable host points into a string at namespace scope,
  // because a temporary would be gone before the loop reads it.
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"DestinationPort 0", "Invalid destination port specified in config file."},
      {"DestinationPort 65536", "Invalid destination port specified in config file."},
      {"DestinationPort abc", "Invalid destination port specified in config file."},
      {"DestinationPort 99999999999999", "Invalid destination port specified in config file."},
      {"ListenAuthMode 4", "Invalid listen auth mode specified in config file."},
      {"ListenAuthMode -1", "Invalid listen auth mode specified in config file."},
      {"ListenPort 65536", "Invalid listen port specified in config file."},
      {"ListenPort -1", "Invalid listen port specified in config file."},
      {"DestinationAddress 1.2.3", "Invalid destination address specified in config file."},
      {"DestinationAddress 0x7f.0.0.1", "Invalid destination address specified in config file."},
      {"DestinationAddress 1.2.3.4.5", "Invalid destination address specified in config file."},
      {kUnresolvableDestination.c_str(), "Invalid destination address specified in config file."},
      {"DefaultFacility bogus", "Invalid facility 'bogus' specified in config file."},
      {"UseFacility 24", "Invalid facility '24' specified in config file."},
      {"DefaultSeverity 9", "Invalid severity '9' specified in config file."},
      {"UseSeverity loud", "Invalid severity 'loud' specified in config file."},
      {"Transport tlss", "Invalid transport 'tlss' specified in config file."},
      {"Transport ", "Invalid transport '' specified in config file."},
      {"MessageFormat 5425", "Invalid message format '5425' specified in config file."},
      {"MessageFormat rfc5424", "Invalid message format 'rfc5424' specified in config file."},
  };
  for (const auto& c : cases) {
    ReadOutcome r = read(std::string("MessagePrefix before\nEventLog System\n") + c.line +
                         "\nEventLog Application\nMessagePrefix after\n");
    EXPECT_EQ(r.result, ConfigReadResult::Stopped) << c.line;
    // The whole list is compared, so a second report for the same line would fail the test too.
    EXPECT_EQ(r.errors, std::vector<std::string>{c.error}) << c.line;
    // What came before the line stays; nothing after it is read.
    EXPECT_EQ(r.config.settings.messagePrefix, "before") << c.line;
    // An assertion that ends the test, as the next line reads the first element. The size of 1
    // also shows that a refused facility or severity line is not added to the list.
    ASSERT_EQ(r.config.directives.size(), 1u) << c.line;
    EXPECT_EQ(r.config.directives[0].value, "System") << c.line;
  }
}

TEST_F(ConfigReaderTest, DestinationAddress) {
  std::uint32_t own = 0;
  const std::string ownText = platform::ownAddress(&own) ? platform::dottedAddress(own) : "127.0.0.1";
  const struct {
    const char* value;
    std::string stored;
  } cases[] = {
      {"10.1.2.3", "10.1.2.3"},
      {"127.0.0.1", ownText},
      {"localhost", "127.0.0.1"},
  };
  for (const auto& c : cases) {
    ReadOutcome r = read(std::string("DestinationAddress ") + c.value + "\n");
    EXPECT_EQ(r.result, ConfigReadResult::Whole) << c.value;
    EXPECT_EQ(r.config.settings.destinationAddress, c.stored) << c.value;
  }
}

TEST_F(ConfigReaderTest, ReloadKeepsUnnamedSettingsButNotTheAddress) {
  ReadOutcome r = read("DestinationAddress 10.1.2.3\nDestinationPort 514\nMessagePrefix host1\nEventLog System\n");
  // Emptied here by hand, so the empty list checked below says only that the second file added
  // nothing, not that the reader clears the list.
  r.config.directives.clear();
  readInto("Deduplicate 1\n", &r);
  EXPECT_EQ(r.config.settings.destinationAddress, "127.0.0.1");
  EXPECT_EQ(r.config.settings.destinationPort, 514);
  EXPECT_EQ(r.config.settings.messagePrefix, "host1");
  EXPECT_EQ(r.config.settings.deduplicate, 1);
  EXPECT_TRUE(r.config.directives.empty());
  // Unicode mode, once on, is not switched off by a file without it.
  readInto("Unicode\x20\n", &r);
  // The file before this one ends its name with a blank, written \x20. Without that blank the line
  // would be passed over and the mode would not have come on.
  readInto("\n", &r);
  EXPECT_TRUE(r.config.settings.unicode);
}

// Directives that depend on their place in the file are collected in file order, repeated ones
// included, with values already normalised: 6 becomes printer, loc*3 local3, warn warning and -3
// disabled. A MaxSizeChange of 50 becomes 10000, not the nearest limit. The bare EventLog line,
// the unknown name and the plain settings leave no entry.
TEST_F(ConfigReaderTest, DirectiveList) {
  ReadOutcome r = read(
      "DestinationPort 514\n"
      "MaxSizeChange 50\nMaxSizeChange 2000000\nMaxSizeChange 100\nMaxSizeChange abc\n"
      "LogStatChange yes\n"
      "EventLog\n"
      "EventLog \n"
      "Eventlog System\n"
      "DefaultFacility 6\nUseFacility loc*3\nDefaultSeverity warn\nUseSeverity -3\n"
      "MatchKeyWord ^err\nEncoding utf8\n"
      "LogFile C:\\logs\\a.log\nLogName A\nFormatter f\nDefaultFacility sec\n"
      "Unrelated thing\nListenPort 1\n");
  EXPECT_EQ(r.result, ConfigReadResult::Whole);
  const std::vector<agent::Directive> expected = {
      {"MaxSizeChange", "10000"},    {"MaxSizeChange", "10000"},    {"MaxSizeChange", "100"},
      {"MaxSizeChange", "10000"},    {"LogStatChange", "yes"},      {"EventLog", ""},
      {"Eventlog", "System"},        {"DefaultFacility", "printer"}, {"UseFacility", "local3"},
      {"DefaultSeverity", "warning"}, {"UseSeverity", "disabled"},   {"MatchKeyWord", "^err"},
      {"Encoding", "utf8"},          {"LogFile", "C:\\logs\\a.log"}, {"LogName", "A"},
      {"Formatter", "f"},            {"DefaultFacility", "security"},
  };
  // Must end the test on a mismatch, since the loop indexes both lists by the expected size.
  ASSERT_EQ(r.config.directives.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.config.directives[i].name, expected[i].name) << i;
    EXPECT_EQ(r.config.directives[i].value, expected[i].value) << i;
  }
  // The block lookups: a rule under the LogFile block does not belong to the
  // EventLog block before it.
  EXPECT_EQ(r.config.eventLogDefaultFacility("SYSTEM"), "printer");
  // Log names are compared without regard to case. A log that has no block, like Application
  // below, gets the encoding "default".
  EXPECT_EQ(r.config.eventLogDefaultSeverity("system"), "warning");
  EXPECT_EQ(r.config.eventLogEncoding("System"), "utf8");
  EXPECT_EQ(r.config.eventLogEncoding("Application"), "default");
}

TEST_F(ConfigReaderTest, SectionWarningsInCheckMode) {
  // The EventLog line is needed in front: a LogFile line without one raises a warning of its own,
  // and the output would no longer be the single warning each row expects.
  const std::string inLogFiles = "EventLog System\nLogFile f\n";
  const std::string unexpected = "found in unexpected section of config file.\n";
  // Each row puts one line in the wrong place. Unicode and the address belong before the port, so
  // a port line in front makes them late; an empty start makes LogFile too early, and a LogFile
  // block makes another EventLog too late. The name in the warning can be the file's own spelling,
  // as with DEFAULTFACILITY.
  const struct {
    std::string before;
    const char* line;
    const char* firstPiece;
  } cases[] = {
      {"DestinationPort 514\n", "Unicode x", "WARNING: 'Unicode' directive "},
      {"DestinationPort 514\n", "DestinationAddress 10.1.2.3", "WARNING: 'DestinationAddress' "},
      {"DestinationPort 514\n", "DestinationPort 515", "WARNING: 'DestinationPort' "},
      {inLogFiles, "ListenAuthMode 1", "WARNING: 'ListenAuthMode' "},
      {inLogFiles, "ListenPassKey k", "WARNING: 'ListenPassKey' "},
      {inLogFiles, "ListenPort 0", "WARNING: 'ListenPort' "},
      {inLogFiles, "MessagePrefix p", "WARNING: 'MessagePrefix' "},
      {"", "MsgDelayMsecs 20", "WARNING: 'MessageDelayMsecs' "},
      {inLogFiles, "MarkerMessage m", "WARNING: 'MarkerMessage' "},
      {inLogFiles, "MarkerMinutes 1", "WARNING: 'MarkerMinutes' "},
      {"", "MaxSizeChange 100", "WARNING: 'MaxSizeChange' "},
      {inLogFiles, "LogStatChange x", "WARNING: 'LogStatChange' "},
      {"", "EncryptData F", "WARNING: 'EncryptData' "},
      {"EventLog System\n", "LogLocal F", "WARNING: 'LogLocal' "},
      {"", "KeepPosition T", "WARNING: 'KeepPosition' "},
      {inLogFiles, "KeepPosition T", "WARNING: 'KeepPosition' "},
      {"", "Deduplicate 1", "WARNING: 'Deduplicate' "},
      {inLogFiles, "MessageRate 500", "WARNING: 'MessageRate' "},
      {inLogFiles, "Transport tcp", "WARNING: 'Transport' "},
      {"", "TlsCaFile ca.pem", "WARNING: 'TlsCaFile' "},
      {inLogFiles, "TlsServerName n", "WARNING: 'TlsServerName' "},
      {inLogFiles, "TlsCertFile c.pem", "WARNING: 'TlsCertFile' "},
      {inLogFiles, "TlsKeyFile k.pem", "WARNING: 'TlsKeyFile' "},
      {inLogFiles, "TransportQueueSize 20000", "WARNING: 'TransportQueueSize' "},
      {inLogFiles, "MessageFormat 5424", "WARNING: 'MessageFormat' "},
      {inLogFiles, "EventLog Application", "WARNING: 'EventLog' directive "},
      {"", "LogFile f", "WARNING: 'LogFile' directive "},
      {"DestinationPort 514\n", "LogFile f", "WARNING: 'LogFile' directive "},
      {"", "DEFAULTFACILITY user", "WARNING: 'DEFAULTFACILITY' directive "},
      {"ListenPort 1\n", "UseSeverity info", "WARNING: 'UseSeverity' directive "},
  };
  for (const auto& c : cases) {
    ReadOutcome r = read(c.before + c.line + "\n", true);
    EXPECT_EQ(r.printed, std::string(c.firstPiece) + unexpected) << c.line;
  }
}

// The limits 0 and 100000 are themselves valid and stay silent; one step beyond either brings the
// warning. Outside check mode the value is clamped without a word.
TEST_F(ConfigReaderTest, MessageRateOutOfRangeWarnsInCheckMode) {
  const struct {
    const char* value;
    const char* printed;  // in check mode
  } cases[] = {
      {"100001", "WARNING: 'MessageRate' value '100001' is out of range. Using 100000.\n"},
      {"-1", "WARNING: 'MessageRate' value '-1' is out of range. Using 0.\n"},
      {"100000", ""},
      {"0", ""},
  };
  for (const auto& c : cases) {
    const std::string text = "DestinationPort 514\nMessageRate " + std::string(c.value) + "\n";
    EXPECT_EQ(read(text, true).printed, c.printed) << c.value;
    EXPECT_EQ(read(text, false).printed, "") << c.value;
  }
}

// 5 lies below the lowest queue size, so the warning names 10000 as the value used instead.
TEST_F(ConfigReaderTest, TransportQueueSizeOutOfRangeWarnsInCheckMode) {
  const std::string text = "DestinationPort 514\nTransportQueueSize 5\n";
  EXPECT_EQ(read(text, true).printed, "WARNING: 'TransportQueueSize' value '5' is out of range. Using 10000.\n");
  EXPECT_EQ(read(text, false).printed, "");
}

// The counterpart of the section warnings: general settings first, then the EventLog blocks, then
// the LogFile blocks, each kind repeated once. A directive added to the reader belongs here as
// well, to show that its proper place raises no warning.
TEST_F(ConfigReaderTest, TheExpectedLayoutPrintsNothing) {
  ReadOutcome r = read(
      "Unicode on\nDestinationAddress 10.1.2.3\nDestinationPort 514\nListenPort 5\nMsgDelayMsecs 20\n"
      "MessagePrefix p\nDeduplicate 2\nLogLocal True\nMessageRate 2000\nKeepPosition True\nTransport tls\n"
      "TlsCaFile ca.pem\nTlsServerName n\nTlsCertFile c.pem\nTlsKeyFile k.pem\nTransportQueueSize 20000\n"
      "MessageFormat 5424\nEventLog System\n"
      "DefaultFacility user\n"
      "DefaultSeverity info\nEventLog Application\nLogFile a.log\nUseFacility local1\nLogFile b.log\n",
      true);
  EXPECT_EQ(r.result, ConfigReadResult::Whole);
  EXPECT_EQ(r.printed, "");
}

// In check mode the unknown name, the early LogFile and the empty EventLog would each be reported
// too. In normal running only the misplaced severity is.
TEST_F(ConfigReaderTest, OnlyFacilityAndSeverityWarningsOutsideCheckMode) {
  ReadOutcome r = read("Bogus 1\nDeduplicate 1\nLogFile f\nDefaultSeverity info\nEventLog \n");
  EXPECT_EQ(r.printed, "WARNING: 'DefaultSeverity' directive found in unexpected section of config file.\n");
}

TEST_F(ConfigReaderTest, CheckModeNamesUnknownDirectivesAndMissingValues) {
  ReadOutcome r = read("DestinationPort 514\nBogus 1\nEventLog \nLogName \nListenPort\n", true);
  EXPECT_EQ(r.printed,
            "WARNING: Unknown Directive 'Bogus' in config file.\n"
            "WARNING: 'EventLog' requires value argument. None supplied in config file.\n"
            "WARNING: 'LogName' requires value argument. None supplied in config file.\n");
  // EventLog and LogName are kept with empty values despite their warnings; the unknown name is
  // not. The bare ListenPort has no blank after it, so it yields no pair and no warning.
  EXPECT_EQ(r.config.directives.size(), 2u);
}

// Calls the reader directly because the fixture's helpers would create the file first. CannotOpen
// is distinct from Stopped, and the report carries the full path.
TEST_F(ConfigReaderTest, MissingFile) {
  agent::AgentConfig config;
  agenttest::RecordingSink sink;
  agenttest::RecordingConsole console;
  const std::string path = dir.file("none.cnf");
  EXPECT_EQ(agent::readConfiguration(path, &config, sink, console), ConfigReadResult::CannotOpen);
  EXPECT_EQ(sink.errors, std::vector<std::string>{"Cannot open program config file '" + path + "'"});
}

// Bad input: whatever the bytes, the reader ends, keeps its limits and goes
// on reading after the damage.
TEST_F(ConfigReaderTest, HostileContent) {
  std::string everyByte;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
  std::string binary(200000, '\0');
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 gen(7);
  for (char& c : binary) c = static_cast<char>(gen());
  // The 10 MB line is consumed in rounds of 304 characters: 48 for a name, one dropped, 254 for a
  // value, one dropped. That makes about 34,000 unknown directives before the port line is
  // reached.
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"every byte value", everyByte + everyByte},
      {"10 MB line", std::string(10 * 1024 * 1024, 'x')},
      {"10 MB of NUL bytes", std::string(10 * 1024 * 1024, '\0')},
      {"binary", binary},
      {"white space only", std::string(100000, ' ')},
      {"long words", std::string(5000, 'a') + " " + std::string(5000, 'b')},
  };
  for (const auto& c : cases) {
    // The line feed in front ends whatever the damage left open, so the port directive starts on a
    // line of its own.
    ReadOutcome r = read(c.content + "\nDestinationPort 514\n");
    // Stopped is allowed, since arbitrary bytes could spell a directive with a refused value. The
    // port is therefore checked further down only when the file was read whole.
    EXPECT_NE(r.result, ConfigReadResult::CannotOpen) << c.what;
    for (const agent::Directive& d : r.config.directives) {
      EXPECT_LE(d.name.size(), agent::kDirectiveNameMax) << c.what;
      EXPECT_LE(d.value.size(), agent::kDirectiveValueMax) << c.what;
    }
    if (r.result == ConfigReadResult::Whole) {
      EXPECT_EQ(r.config.settings.destinationPort, 514) << c.what;
    }
  }
  // Neither of these has anything the reader could refuse.
  EXPECT_EQ(read(std::string(10 * 1024 * 1024, 'x') + "\nDestinationPort 514\n").config.settings.destinationPort, 514);
  // Here the port line also lacks its line feed, so the end of the file has to complete it.
  EXPECT_EQ(read(everyByte + "\nDestinationPort 514").config.settings.destinationPort, 514);
}

}  // namespace
