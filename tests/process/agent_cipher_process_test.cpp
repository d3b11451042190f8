// The real QX-sysmsg with a key file or EncryptData, read back with the
// cipher tools as the receiving server would.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using testsupport::programFile;
using testsupport::readFile;
using testsupport::writeFile;

// 46 is facility 5 (syslog) times 8 plus severity 6 (info). This is the plain text the tools must
// give back, without the zero byte that ends a datagram.
const std::string kStartup = "<46>" + testsupport::kForegroundStartupText;

// The receiver is a member, so its port is already known when configure() writes it into the
// configuration. A test puts the key file and the configuration in place first and starts the
// agent last, through firstDatagram().
class AgentCipherProcess : public testsupport::TempDirTest {
 protected:
  void SetUp() override { program = testsupport::copyProgram("QX-sysmsg", dir.path()); }
  void configure(const std::string& extra) {
    writeFile(dir.file("QX-sysmsg.cnf"), "DestinationAddress localhost\nDestinationPort " +
                                             std::to_string(receiver.port()) + "\n" + extra);
  }
  // The first datagram of a foreground run (its start-up message).
  std::string firstDatagram() {
    platform::ProcessOptions opts;
    opts.stdoutPath = dir.file("stdout.txt");
    platform::ChildProcess child;
    EXPECT_TRUE(child.start({program, "-foreground"}, opts));
    std::string datagram;
    EXPECT_TRUE(receiver.receive(&datagram, 20000)) << readFile(opts.stdoutPath) << readFile(dir.file("QX-sysmsg.log"));
    // A foreground agent keeps running, so it is ended as soon as its first datagram is there.
    child.kill();
    return datagram;
  }
  // Runs a tool and returns its output without the line end.
  std::string tool(std::vector<std::string> argv, int expectedExit = 0) {
    // Callers give the bare tool name, which is replaced by the path of the built program; argv is
    // taken by value for that.
    argv[0] = programFile(argv[0]);
    platform::ProcessOptions opts;
    opts.stdoutPath = dir.file("tool.txt");
    // Error output stays out of the file, so the result can be compared exactly.
    opts.stderrToStdout = false;
    EXPECT_EQ(platform::runProcess(argv, opts, 20000), expectedExit) << argv[0];
    std::string out = readFile(opts.stdoutPath);
    // Removes a single line end of either kind: "abc\r\n" and "abc\n" both give "abc", and further
    // line ends stay.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
  }

  testsupport::UdpReceiver receiver;
  std::string program;
};

TEST_F(AgentCipherProcess, KeyFileGivesPayloadsTheDecryptToolReads) {
  tool({"vm-keyfile", "6759a2c4", "process key text", dir.file("QX-sysmsg.key")});
  configure("");
  std::string datagram = firstDatagram();
  ASSERT_GT(datagram.size(), 15u);
  EXPECT_EQ(datagram.substr(0, 15), "cdat://6759a2c4");
  // 68 characters: five blocks, then the zero byte.
  EXPECT_EQ(datagram.size(), 15 + 16 * 5 + 1u);
  writeFile(dir.file("datagram.bin"), datagram);
  EXPECT_EQ(tool({"vm-decrypt", dir.file("QX-sysmsg.key"), dir.file("datagram.bin")}), kStartup);
}

TEST_F(AgentCipherProcess, EncryptDataWithoutKeyGivesScrambledDatagrams) {
  configure("EncryptData True\n");
  std::string datagram = firstDatagram();
  EXPECT_EQ(datagram.substr(0, 7), "data://");
  // The length follows the text byte for byte here, with 20 more, and is not rounded up to blocks
  // as with a key.
  EXPECT_EQ(datagram.size(), kStartup.size() + 19 + 1);
  writeFile(dir.file("datagram.bin"), datagram);
  EXPECT_EQ(tool({"vm-descramble", dir.file("datagram.bin")}), kStartup);
}

TEST_F(AgentCipherProcess, ShortKeyFileLoadsNoKey) {
  writeFile(dir.file("QX-sysmsg.key"), "first\nsecond\n");
  configure("");
  // The zero byte is added as a char, because a string literal "\0" would append nothing.
  EXPECT_EQ(firstDatagram(), kStartup + '\0');
}

}  // namespace
