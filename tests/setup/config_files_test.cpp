/*
 * Checks how setup carries a destination address into the configuration files of the agent, the
 * file monitor and the tunnel sender. The lower tests cover the line rewrite and the test for an
 * outdated file; the upper ones cover the update steps that choose between a present configuration
 * and the shipped .cnf-inst template. An update step reports success as an empty string and
 * failure as the message to show. All names are relative to the test's folder, and what one step
 * leaves there is often the starting point of the next.
 */
#include "setup/config_files.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup_fakes.h"

namespace {

using setup::RewriteResult;
using testsupport::readFile;
using testsupport::writeFile;

class ConfigFilesTest : public setuptest::InFolderTest {};

// Builds n matching lines, so that a case can stand exactly one line below the limit.
std::string securityLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "MatchKeyword security\n";
  return s;
}

// The keyword matches in any case and after leading blanks, but only as a whole word and not
// behind a #. The rest of its line is replaced, a trailing comment included, and two blanks
// precede the address. Other lines pass unchanged at any length here, CR LF stays CR LF, and a
// last line without an end gets one. The \x1a byte must not end the reading, as it would in
// Windows text mode.
TEST_F(ConfigFilesTest, DestinationRewrite) {
  const std::string longLine(3000, 'a');
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"DestinationAddress 1.1.1.1\n", "DestinationAddress  10.1.2.3\n"},
      {"   destinationaddress\t1.1.1.1 # old\n", "DestinationAddress  10.1.2.3\n"},
      {"#DestinationAddress 1.1.1.1\n", "#DestinationAddress 1.1.1.1\n"},
      {"DestinationAddressX 1.1.1.1\n", "DestinationAddressX 1.1.1.1\n"},
      {"DestinationPort 514\n\n\nDestinationAddress\n", "DestinationPort 514\n\n\nDestinationAddress  10.1.2.3\n"},
      {"LastLine without end", "LastLine without end\n"},
      {"DestinationAddress 1.1.1.1\r\nMarker 5\r\n", "DestinationAddress  10.1.2.3\r\nMarker 5\r\n"},
      {longLine + "\nDestinationAddress x\n", longLine + "\nDestinationAddress  10.1.2.3\n"},
      {std::string("A \x1a b\nDestinationAddress x\n"), std::string("A \x1a b\nDestinationAddress  10.1.2.3\n")},
      {"", ""},
  };
  for (const auto& c : cases) {
    writeFile("in.cnf", c.in);
    ASSERT_EQ(setup::rewriteDestination("in.cnf", "out.cnf", "10.1.2.3"), RewriteResult::Done);
    EXPECT_EQ(readFile("out.cnf"), c.out) << c.in;
  }
  // The two failures are told apart. in.cnf still exists from the last case, so the second call
  // can fail only at its target, where a folder occupies the name.
  EXPECT_EQ(setup::rewriteDestination("missing.cnf", "out.cnf", "10.1.2.3"), RewriteResult::SourceNotOpened);
  ASSERT_TRUE(platform::makeDirectory("folder.cnf"));
  EXPECT_EQ(setup::rewriteDestination("in.cnf", "folder.cnf", "10.1.2.3"), RewriteResult::TargetNotWritten);
}

// Twelve lines are still current, so the line added to them decides: if it counts, the total is 13
// and the file is outdated. Case, tabs, leading blanks and further words do not matter, while a
// longer word, a # or a missing value do. After 998 blanks the keyword no longer counts, though
// after two it does.
TEST_F(ConfigFilesTest, OutdatedAtThirteenSecurityLines) {
  const struct {
    std::string text;
    bool outdated;
  } cases[] = {
      {securityLines(12), false},
      {securityLines(13), true},
      {securityLines(12) + "matchkeyword\tSECURITY  critical\r\n", true},
      {securityLines(12) + "  MatchKeyword security\n", true},
      {securityLines(12) + "MatchKeyword securityx\n", false},
      {securityLines(12) + "#MatchKeyword security\n", false},
      {securityLines(12) + "MatchKeyword\n", false},
      {securityLines(12) + std::string(998, ' ') + "MatchKeyword security\n", false},
  };
  for (const auto& c : cases) {
    writeFile("QX-sysmsg.cnf", c.text);
    EXPECT_EQ(setup::configurationOutdated("QX-sysmsg.cnf"), c.outdated) << c.text;
  }
  // A file that cannot be read counts as outdated, the same answer that leads to the template.
  EXPECT_TRUE(setup::configurationOutdated("missing.cnf"));
}

// With 12 security lines the user's file stays and only its destination changes; with 13 the
// template takes its place. The address is written in either case, and the template, the scratch
// copy and the variant files are gone afterwards.
TEST_F(ConfigFilesTest, AgentConfigurationKeptOrReplacedByTheTemplate) {
  const std::string present12 = securityLines(12) + "DestinationAddress 1.1.1.1\n";
  const std::string present13 = securityLines(13) + "DestinationAddress 1.1.1.1\n";
  const std::string templ = "# template\nDestinationAddress 127.0.0.1\n";
  const struct {
    const char* name;
    bool present;
    std::string presentText;
    std::string expected;
  } cases[] = {
      {"no configuration yet", false, "", "# template\nDestinationAddress  10.1.2.3\n"},
      {"12 security lines stay", true, present12, securityLines(12) + "DestinationAddress  10.1.2.3\n"},
      {"13 security lines are replaced", true, present13, "# template\nDestinationAddress  10.1.2.3\n"},
  };
  for (const auto& c : cases) {
    // Needed in each round: the previous one deleted the variant files and the template, and the
    // update writes a configuration only beside QX-sysmsg.exe.
    touch({"QX-sysmsg.exe", "QX-sysmsg.vista", "QX-sysmsg.vista.uni", "QX-sysmsg.uni"});
    writeFile("QX-sysmsg.cnf-inst", templ);
    platform::removeFile("QX-sysmsg.cnf");
    if (c.present) writeFile("QX-sysmsg.cnf", c.presentText);
    EXPECT_EQ(setup::updateAgentConfiguration("10.1.2.3"), "") << c.name;
    EXPECT_EQ(readFile("QX-sysmsg.cnf"), c.expected) << c.name;
    for (const char* gone : {"QX-sysmsg.cnf-inst", "QX-sysmsg.tmp", "QX-sysmsg.vista", "QX-sysmsg.vista.uni",
                             "QX-sysmsg.uni"}) {
      EXPECT_FALSE(platform::fileExists(gone)) << c.name << ": " << gone;
    }
  }
}

TEST_F(ConfigFilesTest, AgentConfigurationErrors) {
  // Neither a configuration nor a template.
  touch({"QX-sysmsg.exe"});
  EXPECT_EQ(setup::updateAgentConfiguration("10.1.2.3"), "Cannot open QX-sysmsg.cnf file.");

  // The scratch copy cannot be made: the configuration stays as it was.
  writeFile("QX-sysmsg.cnf", "DestinationAddress 1.1.1.1\n");
  // A folder under the scratch name keeps the file from being created, which stops the update
  // before it touches the configuration.
  ASSERT_TRUE(platform::makeDirectory("QX-sysmsg.tmp"));
  EXPECT_EQ(setup::updateAgentConfiguration("10.1.2.3"), "Cannot create QX-sysmsg.tmp file.");
  EXPECT_EQ(readFile("QX-sysmsg.cnf"), "DestinationAddress 1.1.1.1\n");
}

// A missing agent program is no error. The configuration is not written even though a template is
// there, but the leftover .vista file is still removed.
TEST_F(ConfigFilesTest, WithoutTheAgentProgramNoAgentConfigurationIsWritten) {
  touch({"QX-fmon.exe", "QX-sysmsg.vista"});
  writeFile("QX-sysmsg.cnf-inst", "DestinationAddress 127.0.0.1\n");
  EXPECT_EQ(setup::updateAgentConfiguration("10.1.2.3"), "");
  EXPECT_FALSE(platform::fileExists("QX-sysmsg.cnf"));
  EXPECT_FALSE(platform::fileExists("QX-sysmsg.vista"));
}

TEST_F(ConfigFilesTest, FileMonitorConfiguration) {
  // Not shipped: nothing happens.
  writeFile("QX-fmon.cnf-inst", "DestinationAddress 127.0.0.1\n");
  EXPECT_EQ(setup::updateFileMonitorConfiguration("10.1.2.3"), "");
  EXPECT_TRUE(platform::fileExists("QX-fmon.cnf-inst"));

  touch({"QX-fmon.exe"});
  EXPECT_EQ(setup::updateFileMonitorConfiguration("10.1.2.3"), "");
  EXPECT_EQ(readFile("QX-fmon.cnf"), "DestinationAddress  10.1.2.3\n");
  EXPECT_FALSE(platform::fileExists("QX-fmon.cnf-inst"));

  // A present configuration is left untouched, its destination included.
  writeFile("QX-fmon.cnf-inst", "DestinationAddress 127.0.0.1\n");
  EXPECT_EQ(setup::updateFileMonitorConfiguration("10.9.9.9"), "");
  EXPECT_EQ(readFile("QX-fmon.cnf"), "DestinationAddress  10.1.2.3\n");
  EXPECT_FALSE(platform::fileExists("QX-fmon.cnf-inst"));

  // The template went with the step before, so nothing is left to install from. The message names
  // the template here, where the agent's names the configuration.
  platform::removeFile("QX-fmon.cnf");
  EXPECT_EQ(setup::updateFileMonitorConfiguration("10.1.2.3"), "Cannot open QX-fmon.cnf-inst file.");
}

// Follows one folder from no files, through the template, to a present configuration. A present
// file keeps its port 5514 and its key and takes only the new address, and the template beside it
// is dropped unused.
TEST_F(ConfigFilesTest, TunnelSenderConfigurationKeepsAllButItsDestination) {
  touch({"QX-tsend.exe"});
  // Neither file: the step succeeds without a configuration.
  EXPECT_EQ(setup::updateTunnelSenderConfiguration("10.1.2.3"), "");
  EXPECT_FALSE(platform::fileExists("QX-tsend.cnf"));

  writeFile("QX-tsend.cnf-inst", "SyslogListenPort 514\nDestinationAddress 127.0.0.1\n");
  EXPECT_EQ(setup::updateTunnelSenderConfiguration("10.1.2.3"), "");
  EXPECT_EQ(readFile("QX-tsend.cnf"), "SyslogListenPort 514\nDestinationAddress  10.1.2.3\n");

  writeFile("QX-tsend.cnf", "SyslogListenPort 5514\nEncryptKey secret\nDestinationAddress 10.1.2.3\n");
  writeFile("QX-tsend.cnf-inst", "SyslogListenPort 514\n");
  EXPECT_EQ(setup::updateTunnelSenderConfiguration("10.7.7.7"), "");
  EXPECT_EQ(readFile("QX-tsend.cnf"), "SyslogListenPort 5514\nEncryptKey secret\nDestinationAddress  10.7.7.7\n");
  EXPECT_FALSE(platform::fileExists("QX-tsend.cnf-inst"));
  EXPECT_FALSE(platform::fileExists("QX-tsend.tmp"));

  ASSERT_TRUE(platform::makeDirectory("QX-tsend.tmp"));
  EXPECT_EQ(setup::updateTunnelSenderConfiguration("10.1.2.3"), "Cannot create QX-tsend.tmp file.");
  EXPECT_EQ(readFile("QX-tsend.cnf"), "SyslogListenPort 5514\nEncryptKey secret\nDestinationAddress  10.7.7.7\n");
}

}  // namespace
