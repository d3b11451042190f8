/*
 * Checks the validator through its file form, its text form and its single stages. Most cases are
 * rows of one table: a fixture is copied to a temporary directory, validated there, and the
 * verdict is compared with the row's exact fault and hint. Validation first rewrites the text into
 * a normalised layout and then runs further checks on the result, so the tests also pin down that
 * layout, what a refusal leaves on disk, and that a second validation changes nothing. The
 * remaining tests call the line checks, the duplicate check and the message box text directly.
 */
#include "config-tool/validator.h"

#include <gtest/gtest.h>

#include <string>

#include "config-tool/message_boxes.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using configtool::Verdict;

// Returns the fixture's text and not its path: validateFile rewrites the file it is given, so the
// tests write this text to a temporary file and the fixture in the source tree stays unchanged.
std::string fixture(const std::string& name) {
  return testsupport::readFile(testsupport::sourceDir() + "/tests/config-tool/fixtures/" + name);
}

// Shared by several kinds of refusal: a directive in the wrong place, a repeated directive, and
// some malformed values such as the address "10.0.1".
const char kSyntax[] = "Verify configuration file syntax.";
const char kNumeric[] = "A numeric value is expected.";
const char kRange[] = "Specified value is out-of-range.";

// Line numbers of the line checks count the rewritten lines: a separator
// line and an empty line come first, and every block starts with an empty
// line, a separator line and another empty line.
struct Case {
  // Names the fixture and also, with its extension cut off, the test instance, so a file can
  // appear in only one row.
  const char* file;
  const char* fault;  // empty: accepted
  // Compared for accepted rows too, where it has to be empty.
  const char* hint;
};

const Case kCases[] = {
    {"minimal.cnf", "", ""},
    {"lone-unicode.cnf", "", ""},
    {"unknown-before.cnf", "", ""},
    {"comments.cnf", "", ""},
    {"ten-eventlogs.cnf", "", ""},
    {"matchkeyword-after-use.cnf", "", ""},
    {"support-contact-first.cnf", "", ""},
    {"support-contact-in-block.cnf", "", ""},
    {"listenreadtimeout.cnf", "", ""},
    {"messagerate.cnf", "", ""},
    {"keepposition.cnf", "", ""},
    {"transport-tls.cnf", "", ""},
    {"full-blocks.cnf", "", ""},
    {"crlf-no-last-linefeed.cnf", "", ""},
    {"unknown-after.cnf", "Unknown Configuration Directive \"Foo\" Around Line 3 ", "Verify spelling and syntax."},
    {"no-directives.cnf", "No Directives In Config File, Around Line 2 ", "Premature ending to config file syntax."},
    {"no-log-directives.cnf", "No Log File Directives In Config File, Around Line 2 ",
     "Premature ending to config file syntax."},
    {"value-too-long.cnf", "Line Too Long, Around Line 3.",
     "At most 254 characters of a value or comment are read by the agent."},
    {"port-trailing-blank.cnf", "Invalid \"DestinationPort\" Value \"514 \", Around Line 4.", kNumeric},
    {"port-first.cnf", "No \"DestinationAddress\" Specified At Start Of Data.",
     "Must be first directive at start of config data."},
    {"port-not-second.cnf", "No \"DestinationPort\" Specified At Start Of Data.",
     "Must be second directive at start of config data."},
    {"address-twice.cnf", "Invalid \"DestinationAddress\" Directive, Around Line 5.", kSyntax},
    {"address-not-dotted-quad.cnf", "Invalid \"DestinationAddress\" Value \"10.0.1\", Around Line 3.", kSyntax},
    {"listenauthmode-4.cnf", "Invalid \"ListeAuthModet\" Value \"4\", Around Line 5.", kRange},
    {"msgdelay-1001.cnf", "Invalid \"MessageDelayPrefix\" Value \"1001\", Around Line 5.", kRange},
    {"maxsizechange-100001.cnf", "Invalid \"MaxSizeChange\" Value \"100001\", Around Line 9.", kRange},
    {"listenreadtimeout-601.cnf", "Invalid \"ListenReadTimeout\" Value \"601\", Around Line 5.", kRange},
    {"messagerate-100001.cnf", "Invalid \"MessageRate\" Value \"100001\", Around Line 5.", kRange},
    {"messagerate-fast.cnf", "Invalid \"MessageRate\" Value \"fast\", Around Line 5.", kNumeric},
    {"messagerate-twice.cnf", "Invalid \"MessageRate\" Directive, Around Line 6.", kSyntax},
    {"messagerate-in-block.cnf", "Unexpected \"MessageRate\" Directive, Around Line 9.", kSyntax},
    {"listenport-twice.cnf", "Invalid \"ListenPort\" Directive, Around Line 6.", kSyntax},
    {"markerminutes-ten.cnf", "Invalid \"MarkerInterval\" Value \"ten\", Around Line 5.", kNumeric},
    {"markerminutes-in-block.cnf", "Unexpected \"MarkerInterval\" Directive, Around Line 9.", kSyntax},
    {"loglocal-yes.cnf", "Invalid \"LogLocal\" Value, Around Line 5.", "Verify either \"true\" or \"false\""},
    {"encryptdata-on.cnf", "Invalid \"EncryptData\" Value, Around Line 5.", "Verify either \"true\" or \"false\""},
    {"keepposition-yes.cnf", "Invalid \"KeepPosition\" Value, Around Line 5.", "Verify either \"true\" or \"false\""},
    {"keepposition-twice.cnf", "Invalid \"KeepPosition\" Directive, Around Line 6.", kSyntax},
    {"keepposition-in-block.cnf", "Unexpected \"KeepPosition\" Directive, Around Line 9.", kSyntax},
    {"transport-quic.cnf", "Invalid \"Transport\" Value \"quic\", Around Line 5.",
     "Verify either \"udp\", \"tcp\" or \"tls\"."},
    {"transport-in-block.cnf", "Unexpected \"Transport\" Directive, Around Line 9.", kSyntax},
    {"transport-tls-no-ca.cnf", "No \"TlsCaFile\" Configured.", "Transport \"tls\" needs the receiver's CA file."},
    {"tlscertfile-no-key.cnf", "No \"TlsKeyFile\" Configured.", "A client certificate needs its key."},
    {"tlskeyfile-no-cert.cnf", "No \"TlsCertFile\" Configured.", "A client key needs its certificate."},
    {"tlscafile-twice.cnf", "Invalid \"TlsCaFile\" Directive, Around Line 6.", kSyntax},
    {"messageformat-5425.cnf", "Invalid \"MessageFormat\" Value \"5425\", Around Line 5.",
     "Verify either \"3164\" or \"5424\"."},
    {"transportqueuesize-9999.cnf", "Invalid \"TransportQueueSize\" Value \"9999\", Around Line 5.", kRange},
    {"eleven-eventlogs.cnf", "Too Many \"EventLog\" Directives, Around Line 48.", "Maximum ten directives can be specified."},
    {"eventlog-after-logfile.cnf", "Unexpected \"EventLog\" Directive, Around Line 12.", kSyntax},
    {"matchkeyword-after-default.cnf", "Unexpected \"MatchKeyword\" Directive, Around Line 10.", kSyntax},
    {"defaultfacility-case.cnf", "Invalid \"DefaultFacility\" Value \"Local3\", Around Line 9.", kSyntax},
    {"defaultseverity-twice.cnf", "Too Many \"DefaultSeverity\" Directives, Around Line 10.", kSyntax},
    {"useseverity-global.cnf", "Unexpected \"UseSeverity\" Directive, Around Line 5.", kSyntax},
    {"usefacility-global.cnf", "Unexpected \"UseFacility\" Directive, Around Line 5.", kSyntax},
    {"encoding-global.cnf", "Unexpected \"Encoding\" Directive, Around Line 5.", kSyntax},
    {"logname-in-eventlog.cnf", "Unexpected \"LogName\" Directive, Around Line 9.", kSyntax},
    {"support-contact-twice.cnf", "Invalid \"SupportContact\" Directive, Around Line 6.", kSyntax},
    {"duplicate-logname.cnf", "LogName app", "Duplicate directive exists. Directives must be unique."},
    {"duplicate-eventlog-case.cnf", "EventLog system", "Duplicate directive exists. Directives must be unique."},
};

// TempDirTest supplies dir, and WithParamInterface supplies the table row that GetParam returns.
class ValidatorFixtureTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<Case> {};

// Runs one row through both entry points. Accepted rows are then validated a second time to show
// that the normalised form is stable.
TEST_P(ValidatorFixtureTest, ValidatesTheFileAndLeavesItNormalised) {
  const Case& c = GetParam();
  const std::string path = dir.file("QX-sysmsg.cnf");
  testsupport::writeFile(path, fixture(c.file));
  Verdict v = configtool::validateFile(path);
  // An empty fault in the row stands for acceptance, so the flag and the fault text cannot
  // disagree unnoticed.
  EXPECT_EQ(v.accepted, std::string(c.fault).empty());
  EXPECT_EQ(v.fault, c.fault);
  EXPECT_EQ(v.hint, c.hint);
  // Holds for refused rows as well as accepted ones. The suffix has to follow the validator's own
  // temporary name, otherwise this line would pass without checking anything.
  EXPECT_FALSE(platform::fileExists(path + "_temp"));

  // The text form agrees with the file form.
  std::string normalised;
  Verdict t = configtool::validateText(fixture(c.file), &normalised);
  // Only the fault is compared between the two forms; the hint is checked for the file form alone.
  EXPECT_EQ(t.fault, v.fault);
  if (v.accepted) {
    // Validating a normalised file leaves it as it is.
    std::string once = testsupport::readFile(path);
    // The file's text had to be saved before this call, because the call may write to the same
    // path again.
    EXPECT_TRUE(configtool::validateFile(path).accepted);
    EXPECT_EQ(testsupport::readFile(path), once);
    std::string again;
    EXPECT_TRUE(configtool::validateText(normalised, &again).accepted);
    // Each form is compared with its own earlier result; the file and the text result are not
    // compared with each other here.
    EXPECT_EQ(again, normalised);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ValidatorFixtureTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.file;
  std::string out;
  // GoogleTest allows only letters, digits and underscores in these names. "port-first.cnf" loses
  // its last four characters and becomes "port_first", so a fixture needs a four-character
  // extension, and two names that differ only in '-' and '_' would clash.
  for (char ch : name.substr(0, name.size() - 4)) out += (ch == '-') ? '_' : ch;
  return out;
});

// The whole normalised layout: separators, the 19-column directives,
// comments kept before the blocks and dropped inside them, lone words
// turned into (collapsed) empty lines, the two closing comments.
TEST(ValidatorRewriteTest, WritesTheNormalisedLayout) {
  // The last '#' is followed by a blank too, so each separator line ends in a blank before its
  // line feed.
  const std::string sep = "# # # # # # # # # # # # # # # # # # # # # # # # # # # # # # # # # # # ";
  std::string normalised;
  ASSERT_TRUE(configtool::validateText(fixture("comments.cnf"), &normalised).accepted);
  // Values start after 20 characters, the 19-column name and one blank: "DestinationAddress" (18)
  // is followed by two blanks, "DestinationPort" (15) by five. The closing comments get the same
  // empty line, separator and empty line in front as a block does.
  EXPECT_EQ(normalised, sep + "\n"
                              "\n"
                              "# kept\n"
                              "\n"
                              "DestinationAddress  10.0.0.1\n"
                              "DestinationPort     514\n"
                              "# global comment kept\n"
                              "\n" +
                              sep + "\n"
                              "\n"
                              "EventLog            System\n"
                              "DefaultSeverity     info\n"
                              "\n" +
                              sep + "\n"
                              "\n"
                              "LogFile             app.log\n"
                              "LogName             app\n"
                              "\n" +
                              sep + "\n"
                              "\n"
                              "# Locally Modified\n"
                              "\n"
                              "# END OF FILE\n");
}

// Both strings of a case are searched for in the whole normalised text. "Unicode\n" does not match
// the kept "Unicode ... on" line, because there the name is followed by blanks and not by a line
// feed.
TEST(ValidatorRewriteTest, LoneDirectiveVanishesAndUnknownLeadingLinesAreLeftOut) {
  struct RewriteCase {
    const char* file;
    const char* present;
    // Must not occur anywhere: "\n\n\n" would be two empty lines in a row, and "\r" a line end
    // that was not converted.
    const char* absent;
  } cases[] = {
      {"lone-unicode.cnf", "Unicode             on\n", "Unicode\n"},
      {"unknown-before.cnf", "# leading comment kept\n", "Foo"},
      {"support-contact-in-block.cnf", "SupportContact      the help desk, extension 4711\n", "\n\n\n"},
      {"crlf-no-last-linefeed.cnf", "EventLog            System\n", "\r"},
  };
  for (const RewriteCase& c : cases) {
    std::string normalised;
    // Stops the whole test at a refused fixture, while a failed search below lets the remaining
    // cases run.
    ASSERT_TRUE(configtool::validateText(fixture(c.file), &normalised).accepted) << c.file;
    EXPECT_NE(normalised.find(c.present), std::string::npos) << c.file << "\n" << normalised;
    EXPECT_EQ(normalised.find(c.absent), std::string::npos) << c.file << "\n" << normalised;
  }
}

// The end checks and the line limit, on texts given to the line checks
// directly (a rewritten file always has directives and a block).
TEST(ValidatorLineCheckTest, EndChecksAndLineLimit) {
  struct EndCase {
    // The first three texts each get one step further: no directive at all, an address without a
    // port, then both without a log block.
    std::string text;
    const char* fault;
  } cases[] = {
      {"# nothing\n\n", "No Lines Found in Configuration Data"},
      {"DestinationAddress 1.2.3.4\n", "No \"DestinationPort\" Configured."},
      {"DestinationAddress 1.2.3.4\nDestinationPort 514\nListenPort 1\n", "No Log File Monitors Configured."},
      {std::string(9998, '\n') + "DestinationAddress 1.2.3.4\n", "No \"DestinationPort\" Configured."},
      {std::string(9999, '\n') + "DestinationAddress 1.2.3.4\n", "Configuration data contains too many lines."},
  };
  // For the limit, 9998 empty lines and one directive make 9999 lines, which still reach the end
  // check for the port. One more empty line makes 10000, and the limit refuses the text before
  // that check can report.
  for (const EndCase& c : cases) EXPECT_EQ(configtool::checkLines(c.text).fault, c.fault);
}

// Only the first 98 texts are remembered: a repeat among later ones passes.
TEST(ValidatorDuplicateTest, RemembersTheFirst98Texts) {
  std::string text;
  // Fills the memory exactly: f98.log is the last text that is remembered.
  for (int i = 1; i <= 98; ++i) text += "LogFile f" + std::to_string(i) + ".log\n";
  // The repeat differs only in case and is still found, and the fault quotes the later line as it
  // was written.
  EXPECT_EQ(configtool::checkDuplicates(text + "LogFile F98.LOG\n").fault, "LogFile F98.LOG");
  // Here the repeated texts are the 99th and 100th, so the first of them was not remembered and
  // the second finds no match.
  EXPECT_TRUE(configtool::checkDuplicates(text + "LogFile f99.log\nLogFile f99.log\n").accepted);
}

class ValidatorFileTest : public testsupport::TempDirTest {};

TEST_F(ValidatorFileTest, RefusalsOfTheFileAndWhatIsLeft) {
  EXPECT_EQ(configtool::validateFile("").fault, "No Config Filename Specified.");
  EXPECT_EQ(configtool::validateFile(dir.file("missing.cnf")).fault, "Cannot Open Config File For Reading.");
  // The failed attempt to open the file must not have created it.
  EXPECT_FALSE(platform::fileExists(dir.file("missing.cnf")));

  // A refusal in the rewrite leaves the file as it was; a later refusal
  // leaves it normalised.
  const std::string early = dir.file("early.cnf");
  testsupport::writeFile(early, fixture("unknown-after.cnf"));
  EXPECT_FALSE(configtool::validateFile(early).accepted);
  // The unknown directive is found while the text is being rewritten, before anything replaces the
  // file, so it is compared byte for byte.
  EXPECT_EQ(testsupport::readFile(early), fixture("unknown-after.cnf"));
  const std::string late = dir.file("late.cnf");
  // The value 4 is out of range, which the line checks notice only after the file has been
  // replaced by its rewritten form.
  testsupport::writeFile(late, fixture("listenauthmode-4.cnf"));
  EXPECT_FALSE(configtool::validateFile(late).accepted);
  std::string normalised;
  // The verdict is ignored because this text is refused here as well; the normalised text is
  // filled in all the same.
  configtool::validateText(fixture("listenauthmode-4.cnf"), &normalised);
  // Compared as split lines and not as raw bytes.
  EXPECT_EQ(configtool::configLines(testsupport::readFile(late)), configtool::configLines(normalised));
}

TEST(MessageBoxTest, ValidatorBoxAndSupportContact) {
  Verdict v = Verdict::refuse("Unknown Configuration Directive \"Foo\" Around Line 3 ", "Verify spelling and syntax.");
  // The box joins the fault, the hint, a fixed notice, a rule of 61 underscores and the contact.
  // The blank at the end of the fault is kept.
  EXPECT_EQ(configtool::validatorBoxText(v, "the help desk"),
            "Unknown Configuration Directive \"Foo\" Around Line 3 \nVerify spelling and syntax.\n"
            "Configuration file was not loaded. No action taken.\n\n"
            "Click \"OK\" to close this window...\n" +
                std::string(61, '_') + "\n\nFor additional assistance, contact technical support:\nthe help desk");
  // Without a SupportContact directive a built-in text takes its place.
  EXPECT_EQ(configtool::supportContactOf("DestinationPort 514\n"), "your Vormetta support representative");
  // The later of two directives wins. Its name matches in any case and after leading blanks, and
  // the value loses the blanks and tab around it but keeps those inside.
  EXPECT_EQ(configtool::supportContactOf("SupportContact a\r\n  supportcontact  the desk, ext. 4711 \t\n"),
            "the desk, ext. 4711");
}

}  // namespace
