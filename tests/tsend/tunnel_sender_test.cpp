// The frame in service mode, on a fake service frame and a scripted network.
#include "tsend/tunnel_sender.h"

#include <gtest/gtest.h>

#include "fake_relay_io.h"
#include "platform/files.h"
#include "recording_console.h"
#include "test_support.h"

namespace {

// Stands in for the service manager in one thread: it keeps the names, the control handler and
// each reported status, so a test can send controls itself and read the history afterwards.
class FakeServiceFrame : public platform::ServiceFrame {
 public:
  // Returns only when the service body has ended, so once run() is back the test can inspect a
  // finished service.
  bool runDispatcher(const std::string& serviceName, std::function<void()> serviceMain) override {
    dispatchedName = serviceName;
    serviceMain();  // the manager's thread, here the caller's
    return true;
  }
  bool registerControlHandler(const std::string& serviceName,
                              std::function<void(unsigned long control)> h) override {
    handlerName = serviceName;
    handler = std::move(h);
    return true;
  }
  void closeStandardStreams() override { streamsClosed = true; }
  // True only after a handler has been registered, which ties status reporting to that earlier
  // step.
  bool hasStatusHandle() override { return static_cast<bool>(handler); }
  bool setStatus(const platform::ServiceStatus& status) override {
    statuses.push_back(status);
    return true;
  }
  unsigned long lastError() override { return 0; }

  std::string dispatchedName;
  std::string handlerName;
  std::function<void(unsigned long)> handler;
  std::vector<platform::ServiceStatus> statuses;
  bool streamsClosed = false;
};

class TunnelSenderServiceTest : public testsupport::TempDirTest {
 protected:
  // Saved before any sender runs, so that TearDown can put it back and the next test does not
  // start in this test's directory.
  void SetUp() override { previousDirectory = platform::currentDirectory(); }
  // The frame makes the program directory the current one.
  void TearDown() override { platform::setCurrentDirectory(previousDirectory); }

  // The scripted network, the fake frame and a recording console.
  tsend::TunnelSenderSystem system() {
    // Holds plain pointers to the fixture's members, which outlive the sender because each test
    // makes its sender as a local variable.
    tsend::TunnelSenderSystem s;
    s.clock = &clock;
    s.io = &io;
    s.frame = &frame;
    s.console = &console;
    return s;
  }

  std::string previousDirectory;
  // Must stay declared above io, which is constructed from it; members are initialised in
  // declaration order.
  testsupport::FakeClock clock;
  tsendtest::FakeRelayIo io{clock};
  FakeServiceFrame frame;
  testsupport::RecordingConsole console;
};

TEST_F(TunnelSenderServiceTest, RunsUntilTheStopControl) {
  testsupport::writeFile(dir.file("QX-tsend.cnf"),
                         "DestinationAddress 127.0.0.1\nDestinationPort 6514\nSyslogListenPort 514\n"
                         "TrapListenPort 162\nEncryptKey k\n");
  // The stop arrives while the first step waits; other controls are ignored.
  int waits = 0;
  // Runs inside the engine's wait, after the service has registered its handler; calling an empty
  // handler would throw. Only the first wait acts, so the datagram and both controls arrive once,
  // within the same step.
  io.onWait = [&] {
    if (++waits != 1) return;
    io.datagram(514, "<13>before stop");
    frame.handler(4);
    frame.handler(platform::kServiceControlStop);
  };
  // With the program path as the only argument, the sender goes through the service dispatcher.
  tsend::TunnelSender sender({dir.file("QX-tsend.exe")}, "./msgpost.exe", system());
  EXPECT_EQ(sender.run(), 0);

  EXPECT_EQ(frame.dispatchedName, "Vormetta Tunnel Sender");
  EXPECT_EQ(frame.handlerName, "Vormetta Tunnel Sender");
  EXPECT_EQ(console.text(),
            "\nThe Vormetta Tunnel Sender Service is running.\nType \"QX-tsend.exe ?\" for help on program "
            "arguments...\nCTRL+C to end execution.\n\n");
  EXPECT_TRUE(frame.streamsClosed);

  using S = platform::ServiceState;
  // Control 4 must add no status of its own, or there would be five. The count is asserted first
  // because the loop below indexes four entries.
  ASSERT_EQ(frame.statuses.size(), 4u);
  const struct {
    S state;
    unsigned long checkpoint, controls, waitHint;
  } expected[] = {{S::StartPending, 1, 0, 3000}, {S::Running, 0, 1, 0}, {S::StopPending, 2, 1, 0}, {S::Stopped, 0, 1, 0}};
  // No controls are accepted while the start is pending; from Running onwards the mask is 1. The
  // checkpoint is 1 and 2 in the pending states and 0 in the settled ones.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(frame.statuses[i].state, expected[i].state) << i;
    EXPECT_EQ(frame.statuses[i].checkpoint, expected[i].checkpoint) << i;
    EXPECT_EQ(frame.statuses[i].controlsAccepted, expected[i].controls) << i;
    EXPECT_EQ(frame.statuses[i].waitHint, expected[i].waitHint) << i;
    EXPECT_EQ(frame.statuses[i].serviceType, 0x110u) << i;
  }
  // Comparing the whole list demands exactly one sleep of 1000, so an extra pause fails as well.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{1000}));

  std::vector<std::string> texts;
  for (const auto& line : testsupport::splitLines(testsupport::readFile(dir.file("QX-tsend.log")))) {
    // Drops all up to and including the three-character separator " : ", leaving the message text
    // to compare.
    texts.push_back(line.substr(line.find(" : ") + 3));
  }
  ASSERT_EQ(texts.size(), 7u);
  // Only the prefix is compared, as the rest of this line depends on the build.
  EXPECT_EQ(texts[0].rfind("QX-Tsend - Build Date: ", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
            (std::vector<std::string>{"System startup.", "Service started.", "Beginning main loop.",
                                      "Service controlled stop ordered...", "System shutdown ordered.",
                                      "Normal program exit."}));
  // The step under way when the stop came was finished: start-up notice
  // and the datagram.
  EXPECT_EQ(io.delivered.size(), 2u);
}

// The usage lists -check, but the tunnel sender has no check run: the word
// prints the usage like any other it does not know.
TEST_F(TunnelSenderServiceTest, CheckPrintsTheUsage) {
  const std::string program = dir.file("QX-tsend.exe");
  tsend::TunnelSender sender({program, "-check"}, "./msgpost.exe", system());
  EXPECT_EQ(sender.run(), 0);
  EXPECT_EQ(console.text().rfind("\nQX-tsend, Vormetta Tunnel Sender Service.\n", 0), 0u) << console.text();
  // The usage repeats the program path as it was given, so the expected ending is built from that
  // same path.
  const std::string tail = program + " -foreground\n" + program + " -check\n";
  ASSERT_GE(console.text().size(), tail.size());
  EXPECT_EQ(console.text().substr(console.text().size() - tail.size()), tail);
  // The fake sets this name on entry to the dispatcher, so an empty one shows that no service was
  // started.
  EXPECT_TRUE(frame.dispatchedName.empty());
}

}  // namespace
