// The console front end of the validator, run as a program.
#include <gtest/gtest.h>

#include <string>

#include "config-tool/validator.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

// Each test works in its own temporary folder, where the configuration, the captured output and
// the normalised file all end up.
class VmValidateTest : public testsupport::TempDirTest {
 protected:
  // Writes the content as QX-sysmsg.cnf, passes its path to vm-validate and returns the exit code.
  // Output goes through out.txt, so *printed holds only the latest run.
  int run(const std::string& content, std::string* printed) {
    const std::string path = dir.file("QX-sysmsg.cnf");
    testsupport::writeFile(path, content);
    platform::ProcessOptions options;
    options.stdoutPath = dir.file("out.txt");
    int code = platform::runProcess({testsupport::programFile("vm-validate"), path}, options, 60000);
    // Standard output is in text mode: line ends are CR LF on Windows.
    printed->clear();
    for (char c : testsupport::readFile(options.stdoutPath)) {
      if (c != '\r') printed->push_back(c);
    }
    return code;
  }
};

// The first run must exit with 0 and leave the file as rewriteText would make it from the same
// text. Both sides go through configLines, so the configuration lines are compared and not the raw
// bytes.
TEST_F(VmValidateTest, PrintsAcceptedOrTheRefusalBoxAndLeavesTheFileNormalised) {
  std::string printed;
  EXPECT_EQ(run("DestinationAddress 10.0.0.1\nDestinationPort 514\nEventLog System\n", &printed), 0);
  EXPECT_EQ(printed, "accepted\n");
  std::string normalised;
  configtool::rewriteText("DestinationAddress 10.0.0.1\nDestinationPort 514\nEventLog System\n", &normalised);
  EXPECT_EQ(configtool::configLines(testsupport::readFile(dir.file("QX-sysmsg.cnf"))),
            configtool::configLines(normalised));

  // A refusal exits with 1. The words after SupportContact must come back under the technical
  // support heading of the printed box.
  EXPECT_EQ(run("DestinationAddress 10.0.0.1\nDestinationPort 514\nListenAuthMode 4\nEventLog System\n"
                "SupportContact the help desk\n",
                &printed),
            1);
  const std::string& text = printed;
  EXPECT_NE(text.find("Invalid \"ListeAuthModet\" Value \"4\", Around Line 5."), std::string::npos) << text;
  EXPECT_NE(text.find("Configuration file was not loaded. No action taken."), std::string::npos);
  EXPECT_NE(text.find("contact technical support:\nthe help desk"), std::string::npos) << text;
}

}  // namespace
