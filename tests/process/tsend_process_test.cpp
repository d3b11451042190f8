// QX-tsend as a program: copied with its configuration into a temporary
// folder, run in foreground mode against tunnel-receiver on loopback, and
// its fatal paths with and without an exit notice sender beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/scramble.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::splitLines;

// Program start-up under Wine takes a while; nothing here waits this long
// unless something is wrong.
constexpr int kTimeoutMs = 30000;

std::uint16_t freeUdpPort() {
  platform::netStartup();
  platform::Socket s = platform::udpBind(0, 0);
  std::uint16_t port = platform::localPort(s);
  platform::closeSocket(s);
  return port;
}

void sendDatagram(std::uint16_t port, const std::string& bytes) {
  platform::Socket s = platform::udpOpen();
  platform::udpSendTo(s, platform::Endpoint{0x7f000001, port}, bytes.data(), bytes.size());
  platform::closeSocket(s);
}

// Polls until the condition holds or the time-out passes.
bool eventually(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
  platform::Clock& clock = platform::systemClock();
  const std::int64_t end = clock.monotonicMs() + timeoutMs;
  while (!condition()) {
    if (clock.monotonicMs() > end) return false;
    clock.sleepMs(20);
  }
  return true;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TsendProcessTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override { program = install("QX-tsend"); }

  // Copies a built program into the test folder, under another name if asked.
  std::string install(const std::string& name, const std::string& as = std::string()) {
    return testsupport::copyProgram(name, dir.path(), as);
  }

  void configure(const std::string& text) { testsupport::writeFile(dir.file("QX-tsend.cnf"), text); }

  std::string config(std::uint16_t destination, const std::string& extra = std::string()) {
    return "DestinationAddress 127.0.0.1\nDestinationPort " + std::to_string(destination) +
           "\nSyslogListenPort " + std::to_string(syslogPort) + "\nTrapListenPort " + std::to_string(trapPort) +
           "\nEncryptKey " + key + "\n" + extra;
  }

  // Runs QX-tsend to its end; returns the exit status.
  int runToEnd(const std::vector<std::string>& args) {
    platform::ProcessOptions options;
    options.stdoutPath = dir.file("out.txt");
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::runProcess(argv, options, kTimeoutMs);
  }

  void startForeground() {
    platform::ProcessOptions options;
    options.stdoutPath = dir.file("out.txt");
    tsend = std::make_unique<platform::ChildProcess>();  // a new one for every start
    ASSERT_TRUE(tsend->start({program, "-foreground"}, options));
  }

  // Starts QX-tsend in the foreground with config(destination, extra) and
  // waits until `up` holds. The program binds its listening ports itself:
  // when another program took one of them after freeUdpPort() chose it,
  // QX-tsend ends with "Cannot listen to configured ...", and it is
  // started again on other ports.
  bool startRelay(std::uint16_t destination, const std::string& extra, const std::function<bool()>& up) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      configure(config(destination, extra));
      startForeground();
      if (eventually([&] { return up() || tsend->poll(); }) && !tsend->poll()) return true;
      tsend->kill();
      const std::string out = output();
      if (contains(out, "Cannot listen to configured Syslog port")) {
        syslogPort = freeUdpPort();
      } else if (contains(out, "Cannot listen to configured SNMP trap port")) {
        trapPort = freeUdpPort();
      } else {
        return false;
      }
    }
    return false;
  }

  // tunnel-receiver on `port` (0: any), its first line read.
  std::uint16_t startReceiver(std::uint16_t port = 0) {
    platform::ProcessOptions options;
    options.stdoutPath = dir.file("received.txt");
    receiver = std::make_unique<platform::ChildProcess>();
    EXPECT_TRUE(receiver->start({testsupport::programFile("tunnel-receiver"), std::to_string(port), key}, options));
    std::uint16_t bound = 0;
    EXPECT_TRUE(eventually([&] {
      auto lines = received();
      if (lines.empty()) return false;
      bound = static_cast<std::uint16_t>(std::stoi(lines[0].substr(lines[0].rfind(' ') + 1)));
      return true;
    }));
    return bound;
  }

  // The receiver's record lines (after its "listening" line).
  std::vector<std::string> received() { return splitLines(readFile(dir.file("received.txt"))); }
  bool receivedCount(std::size_t records) {
    return eventually([&] { return received().size() >= records + 1; });
  }
  std::string log() { return readFile(dir.file("QX-tsend.log")); }
  // Standard output without the carriage returns a Windows program writes.
  std::string output() {
    std::string text = readFile(dir.file("out.txt"));
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }

  std::string program;
  std::string key = "tunnel key";
  std::uint16_t syslogPort = freeUdpPort();
  std::uint16_t trapPort = freeUdpPort();
  std::unique_ptr<platform::ChildProcess> tsend;
  std::unique_ptr<platform::ChildProcess> receiver;
};

// One record as the destination sees it: everything up to the end of the connection.
bool acceptRecord(platform::Socket listener, std::string* record) {
  std::vector<platform::Socket> ready;
  if (platform::waitReadable({listener}, kTimeoutMs, &ready) != 1) return false;
  platform::Socket s = platform::tcpAccept(listener, nullptr);
  char buf[8192];
  int n;
  record->clear();
  while (platform::waitReadable({s}, kTimeoutMs, &ready) == 1 && (n = platform::tcpReceive(s, buf, sizeof buf)) > 0) {
    record->append(buf, static_cast<std::size_t>(n));
  }
  platform::closeSocket(s);
  return true;
}

TEST_F(TsendProcessTest, HelloArrivesAsTheMaskedTwentyOneByteRecord) {
  platform::Socket listener = platform::tcpListen(0x7f000001, 0, 8);
  std::vector<platform::Socket> ready;
  ASSERT_TRUE(startRelay(platform::localPort(listener), "",
                         [&] { return platform::waitReadable({listener}, 0, &ready) == 1; }))
      << output();
  std::string record;
  ASSERT_TRUE(acceptRecord(listener, &record)) << "start-up notice";
  sendDatagram(syslogPort, "<13>hello");
  ASSERT_TRUE(acceptRecord(listener, &record));
  platform::closeSocket(listener);

  // The record and its mask, computed here from the definitions.
  const std::string payload = "<13>hello";
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < payload.size(); ++i) sum += static_cast<unsigned char>(payload[i]) ^ (12 + i);
  std::string expected("\x00\x7f\x00\x00\x01", 5);
  for (int b = 0; b < 4; ++b) expected += static_cast<char>((sum >> (8 * b)) & 0xff);
  expected += std::string(3, '\0') + payload;
  const std::string t = "tunnelkey";  // "tunnel key" without its blank
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::size_t k = 21 + i;
    expected[i] = static_cast<char>(expected[i] ^ t[k % t.size()] ^ static_cast<char>((t.size() + k) % 256));
  }
  EXPECT_EQ(record, expected);
}

TEST_F(TsendProcessTest, RelaysEachKindOfDatagramToTheReceiver) {
  const std::uint16_t destination = startReceiver();
  ASSERT_TRUE(startRelay(destination, "LogLocal TRUE\n", [&] { return received().size() >= 2; })) << output();
  // The notice's sender is this machine's own address, whatever it is.
  EXPECT_EQ(received()[1].rfind("type=0 sender=", 0), 0u);
  EXPECT_TRUE(contains(received()[1], " check=ok length=55 payload=<46>Vormetta Tunnel Sender Service startup."));

  testsupport::FakeClock clock;
  std::string scrambled = common::scrambleText("<14>scrambled text", clock);
  while (scrambled.find('\0') != std::string::npos) {
    clock.advanceMs(1);
    scrambled = common::scrambleText("<14>scrambled text", clock);
  }
  const std::string trap("\x30\x0b\x02\x01\x00\x04\x06public", 13);
  const struct {
    std::uint16_t port;
    std::string datagram;
    const char* line;  // nullptr: dropped
  } cases[] = {
      {syslogPort, "<13>hello", "type=0 sender=127.0.0.1 check=ok length=21 payload=<13>hello"},
      {syslogPort, std::string("<13>hello\0\r\n", 12), "type=0 sender=127.0.0.1 check=ok length=21 payload=<13>hello"},
      {syslogPort, scrambled, "type=0 sender=127.0.0.1 check=ok length=30 payload=<14>scrambled text"},
      {trapPort, "no trap", nullptr},
      {trapPort, trap, "type=1 sender=127.0.0.1 check=ok length=25 payload=0\\x0b\\x02\\x01\\x00\\x04\\x06public"},
  };
  std::size_t records = 1;
  for (const auto& c : cases) {
    sendDatagram(c.port, c.datagram);
    if (c.line == nullptr) continue;  // the next case shows it was dropped
    ++records;
    ASSERT_TRUE(receivedCount(records)) << c.line;
    EXPECT_EQ(received()[records], c.line);
  }
  EXPECT_TRUE(eventually([&] { return contains(log(), "Message relayed to '127.0.0.1' - 25 bytes."); }));
  const auto logLines = splitLines(log());
  ASSERT_GE(logLines.size(), 3u);
  EXPECT_TRUE(contains(logLines[0], " : QX-Tsend - Build Date: "));
  EXPECT_TRUE(contains(logLines[1], " : System startup."));
  EXPECT_TRUE(contains(logLines[2], " : Service started, foreground mode."));
  EXPECT_TRUE(contains(log(), "Message relayed to '127.0.0.1' - 55 bytes."));
  EXPECT_TRUE(contains(log(), "Message relayed to '127.0.0.1' - 21 bytes."));
  EXPECT_TRUE(contains(output(), "Ctrl+C to end program....\n"));
}

TEST_F(TsendProcessTest, TrapsFallBackToPort11162) {
  // The configured trap port is held here, so QX-tsend falls back to 11162
  // on every address (so no loopback address of its own can keep this test
  // apart). Another run of this test (another build, another worktree) may
  // hold 11162 for a moment: QX-tsend then ends with "Cannot listen", and it
  // is started again once 11162 is free, for at most about a minute.
  platform::Socket holder = platform::udpBind(0, 0);
  ASSERT_NE(holder, platform::kInvalidSocket);
  trapPort = platform::localPort(holder);
  const std::uint16_t destination = startReceiver();
  bool up = false;
  for (int attempt = 0; attempt < 60 && !up; ++attempt) {
    configure(config(destination));
    startForeground();
    up = eventually([&] { return received().size() >= 2 || tsend->poll(); }) && !tsend->poll();
    if (up) break;
    tsend->kill();
    const std::string out = output();
    if (contains(out, "Cannot listen to configured Syslog port")) {
      syslogPort = freeUdpPort();  // taken after it was chosen
      continue;
    }
    ASSERT_TRUE(contains(out, "Cannot listen to configured SNMP trap port")) << out;
    eventually([] {
      platform::Socket probe = platform::udpBind(0, 11162);
      platform::closeSocket(probe);
      return probe != platform::kInvalidSocket;
    }, 1000);
  }
  ASSERT_TRUE(up) << output();
  sendDatagram(11162, "\x30\x01z");
  ASSERT_TRUE(receivedCount(2));
  EXPECT_EQ(received()[2], "type=1 sender=127.0.0.1 check=ok length=15 payload=0\\x01z");
  platform::closeSocket(holder);
}

TEST_F(TsendProcessTest, QueueHoldsRecordsUntilTheDestinationComesBack) {
  // While the destination is down its port is held by a socket that does
  // not listen, so connections are refused and nobody else can take it. The
  // receiver binds the port itself after that socket is closed; if another
  // program took it in that moment, the whole case is run again on another
  // port.
  bool receiverUp = false;
  for (int attempt = 0; attempt < 3 && !receiverUp; ++attempt) {
    if (attempt > 0) {
      tsend->kill();
      receiver->kill();
      platform::removeFile(dir.file("received.txt"));
    }
    platform::Socket down = platform::tcpBindOnly(0, 0);
    ASSERT_NE(down, platform::kInvalidSocket);
    const std::uint16_t destination = platform::localPort(down);
    ASSERT_TRUE(startRelay(destination, "BufferData enabled\n",
                           [&] { return contains(log(), "Cannot connect to destination. No message sent."); }))
        << output();
    for (int i = 1; i <= 5; ++i) sendDatagram(syslogPort, "<13>queued " + std::to_string(i));
    // One more failed attempt after the datagrams shows they are queued.
    ASSERT_TRUE(eventually([&] {
      auto lines = splitLines(log());
      int failures = 0;
      for (const auto& l : lines) failures += contains(l, "Cannot connect to destination.");
      return failures >= 2;
    }));
    platform::closeSocket(down);
    receiver = std::make_unique<platform::ChildProcess>();
    platform::ProcessOptions options;
    options.stdoutPath = dir.file("received.txt");
    ASSERT_TRUE(receiver->start({testsupport::programFile("tunnel-receiver"), std::to_string(destination), key},
                                options));
    ASSERT_TRUE(eventually([&] { return !received().empty(); }));
    receiverUp = received()[0].rfind("listening on port ", 0) == 0;
  }
  ASSERT_TRUE(receiverUp) << received()[0];
  ASSERT_TRUE(receivedCount(6));
  const auto lines = received();
  EXPECT_TRUE(contains(lines[1], "payload=<44>Vormetta QX-tsend.exe: Network connection re-established. Sending 5 "
                                 "queued messages pending transmission since previous network interruption."))
      << lines[1];
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(lines[1 + i], "type=0 sender=127.0.0.1 check=ok length=" + std::to_string(12 + 12) +
                                " payload=<13>queued " + std::to_string(i));
  }
}

TEST_F(TsendProcessTest, FatalErrorsWithoutExitNoticeSender) {
  const struct {
    std::string config;  // empty: no file
    const char* text;
  } cases[] = {
      {"", "Cannot locate program configuration file"},
      {"DestinationAddress 10.1.1.1\nDestinationPort 65535\nSyslogListenPort 514\nTrapListenPort 162\nEncryptKey k\n",
       "Invalid value for \"DestinationPort\" in configuration file."},
      {"DestinationAddress loghost\nDestinationPort 6514\nSyslogListenPort 514\nTrapListenPort 162\nEncryptKey k\n",
       "Invalid value for \"DestinationAddress\" in configuration file."},
      {std::string("\x00\xff\x13\x9c garbage\n\x01\x02", 16), "Invalid value for \"SyslogListenPort\" in configuration file."},
  };
  for (const auto& c : cases) {
    platform::removeFile(dir.file("QX-tsend.cnf"));
    if (!c.config.empty()) configure(c.config);
    EXPECT_EQ(runToEnd({"-foreground"}), 1) << c.text;
    EXPECT_TRUE(contains(output(), std::string("ERROR: ") + c.text + "\n")) << c.text;
    EXPECT_TRUE(contains(splitLines(log()).back(), std::string(" : ") + c.text)) << log();
  }
}

TEST_F(TsendProcessTest, UnreadableConfigurationFailsThePortCheck) {
  fs::create_directory(dir.file("QX-tsend.cnf"));
  EXPECT_EQ(runToEnd({"-foreground"}), 1);
  EXPECT_TRUE(contains(output(), "QX-tsend.cnf - Permission denied.ERROR: Invalid value for \"SyslogListenPort\" in "
                                 "configuration file.\n"))
      << output();
}

TEST_F(TsendProcessTest, FatalErrorStartsExitNoticeSenderWithoutCommandInterpreter) {
  install("vm-tsend-record-args", "msgpost");
  const struct {
    const char* severity;
    std::vector<std::string> arguments;  // empty: not started
  } cases[] = {
      {"Warning",
       {"1.2.3.4 & del *", "Vormetta QX-tsend: Invalid value for 'DestinationPort' in configuration file. - Program exited.",
        "4", "5"}},
      {"", {"1.2.3.4 & del *", "Vormetta QX-tsend: Invalid value for 'DestinationPort' in configuration file. - Program exited.",
        "7", "5"}},
      {"disabled", {}},
  };
  for (const auto& c : cases) {
    platform::removeFile(dir.file("msgpost-args.txt"));
    configure(std::string("DestinationAddress 1.2.3.4 & del *\nDestinationPort 0\nSyslogListenPort 514\n") +
              "TrapListenPort 162\nEncryptKey k\nErrorSeverity " + c.severity + "\n");
    EXPECT_EQ(runToEnd({"-foreground"}), 1);
    EXPECT_EQ(splitLines(readFile(dir.file("msgpost-args.txt"))), c.arguments) << c.severity;
  }
  EXPECT_TRUE(fs::exists(dir.file("QX-tsend.cnf"))) << "nothing was deleted";
}

TEST_F(TsendProcessTest, FatalErrorSendsExitNoticeThroughMsgpost) {
  if (!fs::exists(testsupport::programFile("msgpost"))) GTEST_SKIP() << "msgpost is not built";
  // The notice goes to the syslog port 514 of the destination address: a
  // loopback address of this test's own, so that the other tests that use
  // port 514 (on 127.0.0.1) never meet it. Another run of this test may
  // hold it for a moment, so the bind is tried for a while.
  platform::Socket port514 = platform::kInvalidSocket;
  eventually([&] {
    port514 = platform::udpBind(0x7f00000e, 514);  // 127.0.0.14
    return port514 != platform::kInvalidSocket;
  });
  if (port514 == platform::kInvalidSocket) {
    GTEST_SKIP() << "127.0.0.14:514 cannot be bound here (a privileged port): error " << platform::lastNetError();
  }
  install("msgpost");
  configure("DestinationAddress 127.0.0.14\nDestinationPort 6514\nSyslogListenPort 0\nTrapListenPort 162\n"
            "EncryptKey k\nErrorSeverity error\n");
  EXPECT_EQ(runToEnd({"-foreground"}), 1);
  std::vector<platform::Socket> ready;
  ASSERT_EQ(platform::waitReadable({port514}, kTimeoutMs, &ready), 1);
  char buf[2048];
  const int n = platform::udpReceive(port514, buf, sizeof buf, nullptr);
  platform::closeSocket(port514);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)),
            std::string("<43>Vormetta QX-tsend: Invalid value for 'SyslogListenPort' in configuration file. - "
                        "Program exited.") + '\0');
}

TEST_F(TsendProcessTest, UsageForCheckAndOtherWords) {
  for (const char* word : {"-check", "?", "-bogus"}) {
    EXPECT_EQ(runToEnd({word}), 0) << word;
    const std::string out = output();
    EXPECT_TRUE(contains(out, "QX-tsend, Vormetta Tunnel Sender Service.")) << word;
    EXPECT_TRUE(contains(out, program + " -mode auto | manual | disable")) << out;
    EXPECT_TRUE(contains(out, program + " -check")) << out;
    const auto lines = splitLines(log());
    ASSERT_EQ(lines.size(), 2u) << "the log is made anew at every start";
    EXPECT_TRUE(contains(lines[1], " : System startup."));
  }
}

// The service commands with the tunnel sender's identity, and the service
// itself, under the system's Service Control Manager (Wine's on win32).
class TsendServiceTest : public TsendProcessTest {
 protected:
  void TearDown() override {
#ifdef _WIN32
    // A failed case must not leave the service in the shared prefix.
    platform::ProcessOptions quiet;
    quiet.stdoutPath = dir.file("teardown.txt");
    platform::runProcess({program, "-remove"}, quiet, kTimeoutMs);
#endif
  }
  std::string command(const std::string& word) {
    EXPECT_EQ(runToEnd({word}), 0) << word;
    return output();
  }
};

const std::string kDisplayName = "Vormetta Tunnel Sender Service";

#ifdef _WIN32

TEST_F(TsendServiceTest, InstallStartRelayStopRemoveUnderTheManager) {
  configure(config(startReceiver()));
  EXPECT_EQ(command("-permit"), "Windows Service Manager Available.\n");
  EXPECT_EQ(command("-install"), kDisplayName + " installed.\n");
  EXPECT_TRUE(contains(log(), " : Service installed.\n") || contains(log(), " : Service installed.\r\n")) << log();

  // The service depends on TCP/IP.
  platform::ProcessOptions options;
  options.stdoutPath = dir.file("reg.txt");
  platform::runProcess({"C:\\windows\\system32\\reg.exe", "query",
                        "HKLM\\System\\CurrentControlSet\\Services\\Vormetta Tunnel Sender", "/v", "DependOnService"},
                       options, kTimeoutMs);
  EXPECT_TRUE(contains(readFile(dir.file("reg.txt")), "Tcpip")) << readFile(dir.file("reg.txt"));

  EXPECT_EQ(command("-start"), kDisplayName + " service started.\n");
  ASSERT_TRUE(receivedCount(1)) << log();
  EXPECT_TRUE(contains(received()[1], "payload=<46>Vormetta Tunnel Sender Service startup."));
  sendDatagram(syslogPort, "<13>through the service");
  ASSERT_TRUE(receivedCount(2)) << log();
  EXPECT_TRUE(contains(received()[2], "payload=<13>through the service"));

  const std::string stopped = command("-stop");
  EXPECT_EQ(stopped.rfind("Stopping " + kDisplayName + ".", 0), 0u) << stopped;
  EXPECT_TRUE(contains(stopped, kDisplayName + " service is stopped.\n")) << stopped;
  EXPECT_TRUE(eventually([&] { return contains(log(), "Normal program exit."); })) << log();
  EXPECT_TRUE(contains(log(), "Service controlled stop ordered..."));
  EXPECT_TRUE(contains(log(), "System shutdown ordered."));

  EXPECT_TRUE(contains(command("-mode"), program + " -mode auto | manual | disable\n"))
      << "-mode without its value prints the usage";
  EXPECT_EQ(command("-remove"), kDisplayName + " modified.\n" + kDisplayName + " removed.\n");
  EXPECT_TRUE(contains(log(), "Service removed."));
}

#else

TEST_F(TsendServiceTest, HostHasNoManager) {
  const std::string noManager = "OpenSCManager failed - There is no Service Control Manager on this system. (0x26)\n";
  EXPECT_EQ(command("-install"), noManager);
  const auto lines = splitLines(log());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(contains(lines[2], " : Service installed."));
  EXPECT_EQ(command("-remove"), noManager + noManager) << "mode, then remove";
  EXPECT_TRUE(contains(log(), " : Service removed."));
  EXPECT_EQ(command("-permit"), noManager);
}

#endif

TEST_F(TsendServiceTest, WithoutManagerTheDispatcherFails) {
  configure(config(6514));
  EXPECT_EQ(runToEnd({}), 1);
  EXPECT_TRUE(contains(output(), "\nThe Vormetta Tunnel Sender Service is running.\n"));
  EXPECT_TRUE(contains(output(), "ERROR: dispatch_service failed.\n")) << output();
}

}  // namespace
