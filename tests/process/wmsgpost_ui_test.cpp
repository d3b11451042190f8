// The real wmsgpost.exe under Wine on an X display, driven by vm-ui: the
// dialog as it opens, messages sent with Enter and with Send to a loopback
// receiver on port 514, the unknown-host box read and closed with OK, and
// Escape ending the program. Screenshots go to the build folder's
// screenshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "test_support.h"
#include "ui_test.h"

namespace {

const char kCaption[] = " Send Syslog Message";

// A UDP socket on port 514 of the first loopback address from 127.0.0.1 on
// that can have it (several test programs use the port at once).
class Port514Receiver {
 public:
  Port514Receiver() {
    platform::netStartup();
    for (std::uint32_t last = 1; last <= 40 && socket_ == platform::kInvalidSocket; ++last) {
      socket_ = platform::udpBind(0x7f000000u | last, 514);
      if (socket_ != platform::kInvalidSocket) address_ = "127.0.0." + std::to_string(last);
    }
  }
  ~Port514Receiver() {
    if (socket_ != platform::kInvalidSocket) platform::closeSocket(socket_);
  }
  bool bound() const { return socket_ != platform::kInvalidSocket; }
  platform::Socket socket() const { return socket_; }
  const std::string& address() const { return address_; }
  // Waits for `expected`, passing over any other datagram.
  bool receive(const std::string& expected, std::string* last) {
    for (int i = 0; i < 20; ++i) {
      std::vector<platform::Socket> ready;
      if (platform::waitReadable({socket_}, 10000, &ready) <= 0) return false;
      char buffer[4096];
      int n = platform::udpReceive(socket_, buffer, sizeof buffer, nullptr);
      if (n < 0) return false;
      last->assign(buffer, static_cast<std::size_t>(n));
      if (*last == expected) return true;
    }
    return false;
  }

 private:
  platform::Socket socket_ = platform::kInvalidSocket;
  std::string address_;
};

// The build folder's screenshot folder as Wine sees it.
class WmsgpostUi : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    if (const char* why = testsupport::missingDisplay()) FAIL() << why;
  }

  // Runs vm-ui with the steps and returns its output lines; its exit status
  // in *status.
  std::vector<std::string> runUi(const std::vector<std::string>& steps, int* status) {
    return testsupport::runVmUi({"-t", "20000"}, steps, dir.file("vm-ui.out"), 120000, status);
  }
};

TEST_F(WmsgpostUi, SendsWithEnterAndShowsTheUnknownHostBox) {
  Port514Receiver receiver;
  if (!receiver.bound()) GTEST_SKIP() << "no loopback address from 127.0.0.1 to 127.0.0.40 lets this test bind UDP port 514";
  const std::string program = testsupport::copyProgram("wmsgpost", dir.file("program"));
  testsupport::writeFile(dir.file("program/TQ-sysmsg.cnf"), "ListenPort 55514\nDestinationAddress 10.1.2.3\n");
  // A label over 63 characters: the resolver refuses it without a query.
  const std::string unknownHost = std::string(64, 'u') + ".example";

  int status = -1;
  std::vector<std::string> out = runUi(
      {"start", program, "window", kCaption,
       "read", "1003", "read", "1000", "read", "1001", "read", "1009",
       "shot", testsupport::screenshotFile("wmsgpost-dialog.png"),
       "settext", "1003", receiver.address(), "select", "1000", "Local3", "select", "1001", "Warning",
       "settext", "1004", "hello from wine", "enter",
       "waittext", "1009", "Message #1:  hello from wine", "nobox", "read", "1009",
       "shot", testsupport::screenshotFile("wmsgpost-sent.png"),
       "settext", "1003", unknownHost, "enter", "box",
       "shot", testsupport::screenshotFile("wmsgpost-unknown-host.png"), "screen", testsupport::screenshotFile("wmsgpost-screen.png"),
       "ok", "nobox", "read", "1009", "read", "1004", "close"},
      &status);
  EXPECT_EQ(status, 0) << testsupport::readFile(dir.file("vm-ui.out"));

  const std::vector<std::string> expected = {
      "1003: 10.1.2.3",  // from TQ-sysmsg.cnf beside the program
      "1000: User",
      "1001: Info",
      "1009: ",
      "1009: Message #1:  hello from wine",
      "box: ERROR: Unknown 'Send To' host or IP address value specified.",
      "1009: Message #1:  hello from wine",  // the failed send changed nothing
      "1004: hello from wine",
      "exit: 0",
  };
  EXPECT_EQ(out, expected);

  std::string datagram;
  EXPECT_TRUE(receiver.receive(std::string("<156>hello from wine", 21), &datagram)) << "last: " << datagram;
}

TEST_F(WmsgpostUi, LongMessageIsCutOnScreenEmptyDestinationCountsEscapeEnds) {
  Port514Receiver receiver;
  if (!receiver.bound()) GTEST_SKIP() << "no loopback address from 127.0.0.1 to 127.0.0.40 lets this test bind UDP port 514";
  const std::string program = testsupport::copyProgram("wmsgpost", dir.file("program"));
  const std::string hundred = std::string(60, 'a') + std::string(40, 'b');
  const std::string shown = hundred.substr(0, 77) + "...";

  int status = -1;
  std::vector<std::string> out = runUi(
      {"start", program, "window", kCaption, "read", "1003",
       "settext", "1003", receiver.address(), "settext", "1004", hundred, "click", "1005",
       "waittext", "1009", "Message #1:  " + shown, "read", "1004",
       "shot", testsupport::screenshotFile("wmsgpost-long-message.png"),
       "settext", "1003", "", "settext", "1004", "quiet", "click", "1005",
       "waittext", "1009", "Message #2:  quiet", "nobox",
       "shot", testsupport::screenshotFile("wmsgpost-empty-destination.png"), "escape", "wait"},
      &status);
  EXPECT_EQ(status, 0) << testsupport::readFile(dir.file("vm-ui.out"));
  const std::vector<std::string> expected = {
      "1003: 127.0.0.1",  // no agent configuration beside the program
      "1004: " + shown,
      "exit: 0",
  };
  EXPECT_EQ(out, expected);

  // Sent whole; the empty destination sent nothing.
  std::string datagram;
  EXPECT_TRUE(receiver.receive("<14>" + hundred + std::string(1, '\0'), &datagram)) << "last: " << datagram;
  std::vector<platform::Socket> ready;
  EXPECT_EQ(platform::waitReadable({receiver.socket()}, 300, &ready), 0) << "a second datagram arrived";
}

}  // namespace
