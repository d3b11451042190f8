// The real QX-sysmsg in the foreground with its remote administration port
// on loopback, driven by the real vm-remote; event records come from the
// host event log store through vm-eventlog. Host only: the store exists on
// posix, and the refused-address case needs a network namespace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "agent/remote/remote_protocol.h"
#include "audit_texts.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/hostroot.h"
#include "platform/net.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::splitLines;
using testsupport::writeFile;
using Lines = std::vector<std::string>;

const char kPassKey[] = "Open Sesame";
const std::uint32_t kClientAddress = 0x7f000005;  // 127.0.0.5

// A port the agent can listen on. Taken below the system's ephemeral range
// (32768 and up), so that no other test's connection or port-0 bind can
// take it between this probe and the agent's bind; another program that
// binds ports of its own still may (startAgent tries another one then).
std::uint16_t freeTcpPort(std::uint16_t after = 0) {
  const int first = after != 0 && after < 31999 ? after + 1 : 20000 + static_cast<int>(::getpid() * 37 % 12000);
  for (int i = 0; i < 500; ++i) {
    std::uint16_t port = static_cast<std::uint16_t>(first + i);
    platform::Socket probe = platform::tcpListen(0, port, 1);
    if (probe == platform::kInvalidSocket) continue;
    platform::closeSocket(probe);
    return port;
  }
  return 0;
}

std::string ipProgram() {
  for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (platform::fileExists(p)) return p;
  }
  return std::string();
}

class RemoteAgentTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    platform::netStartup();
    platform::setEnv(platform::kHostRootVariable, dir.file("host"));
    fs::create_directories(dir.file("host"));
    eventTool({"register", "Application", "App"});
    eventTool({"write", "Application", "App", "1", "information", "written before the start"});
    agentDir = dir.file("agent");
    fs::create_directories(agentDir);
    program = agentDir + "/QX-sysmsg";
    fs::copy_file(testsupport::programFile("QX-sysmsg"), program);
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    listenPort = freeTcpPort();
  }
  void TearDown() override {
    if (agent) agent->kill();
  }

  std::string configFile() const { return agentDir + "/QX-sysmsg.cnf"; }
  std::string baseConfig(int mode) const {
    return "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
           "\nDeduplicate 0\nListenPort " + std::to_string(listenPort) + "\nListenAuthMode " +
           std::to_string(mode) + "\nListenPassKey " + kPassKey + "\nListenReadTimeout 1\n" + eventBlock();
  }
  static std::string eventBlock() { return "EventLog Application\nDefaultFacility user\nDefaultSeverity info\n"; }

  // Starts the agent in the foreground and waits for its start-up message
  // when that comes here. The agent binds its ListenPort itself: when
  // another program took the port after freeTcpPort() chose it, the agent
  // logs the bind error at its first pass, and it is started again on
  // another port; *config then holds the port the agent listens on.
  void startAgent(std::string&& config, bool startupMessageHere = true) { startAgent(config, startupMessageHere); }
  void startAgent(std::string& config, bool startupMessageHere = true) {
    for (int attempt = 0;; ++attempt) {
      writeFile(configFile(), config);
      platform::ProcessOptions opts;
      opts.stdoutPath = dir.file("agent-stdout.txt");
      agent = std::make_unique<platform::ChildProcess>();  // a new one for every start
      ASSERT_TRUE(agent->start({program, "-foreground"}, opts));
      if (!startupMessageHere) return;
      ASSERT_TRUE(waitFor("Service startup. (Foreground operation.)"));
      sync();
      const bool bindFailed = readFile(agentDir + "/QX-sysmsg.log").find("Cannot bind TCP socket") != std::string::npos;
      if (!bindFailed) return;
      ASSERT_LT(attempt, 5) << "no port to listen on";
      agent->kill();
      const std::string line = "ListenPort " + std::to_string(listenPort) + "\n";
      const std::string::size_type at = config.find(line);
      ASSERT_NE(at, std::string::npos);
      listenPort = freeTcpPort(listenPort);
      config.replace(at, line.size(), "ListenPort " + std::to_string(listenPort) + "\n");
    }
  }
  // Waits until the agent has gone through the sources of a pass after
  // this moment. In the foreground a pass serves the port before it reads
  // the sources, so afterwards the port has been opened at least once and
  // any connection served before has been closed with its listener, which
  // the next request must not race.
  void sync() {
    std::string text = "sync " + std::to_string(++syncs);
    eventTool({"write", "Application", "App", "1", "information", text});
    ASSERT_TRUE(waitFor(text));
  }
  void eventTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {testsupport::programFile("vm-eventlog")};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(0, platform::runProcess(argv, platform::ProcessOptions(), 20000));
  }
  // Runs vm-remote with the pass key in its environment; *output gets what
  // it printed.
  int client(std::vector<std::string> args, const std::string& passKey = kPassKey, std::string* output = nullptr,
             const std::vector<std::string>& prefix = {}) {
    platform::setEnv("VORMETTA_PASS_KEY", passKey);
    std::vector<std::string> argv = prefix;
    argv.push_back(testsupport::programFile("vm-remote"));
    // The port opens at the agent's first pass and again after every
    // connection: refused connections are tried again for a while.
    argv.insert(argv.end(), {"-t", "20", "-w", "20"});
    argv.insert(argv.end(), args.begin(), args.end());
    platform::ProcessOptions opts;
    opts.stdoutPath = dir.file("client-out.txt");
    int rc = platform::runProcess(argv, opts, 60000);
    if (output) *output = readFile(opts.stdoutPath);
    // An upload is answered before the agent takes it and reloads; such a
    // test waits for the agent's message first and syncs after it.
    bool upload = std::find(args.begin(), args.end(), "put") != args.end() ||
                  std::find(args.begin(), args.end(), "key") != args.end();
    if (syncAfterClient && !upload) sync();
    return rc;
  }
  std::vector<std::string> localClient(const std::string& command, const std::string& file) {
    return {"-b", "127.0.0.5", "127.0.0.1", std::to_string(listenPort), command, file};
  }
  // A raw connection from the given address once the agent's port is open
  // (it is closed between connections until the agent's next pass).
  platform::Socket connectWhenOpen(std::uint32_t from) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      platform::Socket s = platform::tcpConnectFrom(from, platform::Endpoint{0x7f000001, listenPort}, 5000);
      if (s != platform::kInvalidSocket) return s;
      platform::systemClock().sleepMs(100);
    }
    return platform::kInvalidSocket;
  }
  // Waits for a datagram holding text that no earlier wait has taken (in
  // whatever order they came); true when one came.
  bool waitFor(const std::string& text, std::string* datagram = nullptr, int timeoutMs = 20000) {
    for (std::size_t i = 0;; ++i) {
      if (i == seen.size()) {
        std::string d;
        if (!receiver.receive(&d, timeoutMs)) return false;
        seen.push_back(d);
        taken.push_back(false);
      }
      if (!taken[i] && seen[i].find(text) != std::string::npos) {
        taken[i] = true;
        if (datagram) *datagram = seen[i];
        return true;
      }
    }
  }
  bool waitForAudit(int n, const std::string& peer) {
    std::string d;
    if (!waitFor(remotetest::auditText(n, peer), &d)) return false;
    EXPECT_EQ(d, "<" + std::to_string(remotetest::auditPriority(n)) + ">" + remotetest::auditText(n, peer) + '\0');
    return true;
  }
  // Every datagram seen so far and until quiet.
  Lines allSeen() {
    for (const std::string& d : receiver.drain(1500)) {
      seen.push_back(d);
      taken.push_back(false);
    }
    return seen;
  }
  bool anySeenHolds(const std::string& text) {
    for (const std::string& d : allSeen()) {
      if (d.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Only these files are in the agent's folder.
  void expectAgentFiles(Lines names) {
    Lines found;
    for (const auto& e : fs::directory_iterator(agentDir)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
  }

  testsupport::UdpReceiver receiver;
  std::unique_ptr<platform::ChildProcess> agent;
  std::string agentDir;
  std::string program;
  std::uint16_t listenPort = 0;
  Lines seen;
  std::vector<bool> taken;
  int syncs = 0;
  bool syncAfterClient = true;
};

class RemoteAgentModeTest : public RemoteAgentTest, public ::testing::WithParamInterface<int> {};

TEST_P(RemoteAgentModeTest, EveryDirective) {
  const int mode = GetParam();
  const bool keyChecked = mode == 2 || mode == 3;
  writeFile(agentDir + "/app.log", "2011-01-02 10:22:33 an old line\nno time stamp\n");
  std::string config = baseConfig(mode) + "LogFile " + agentDir + "/app.log\nLogName App\n" +
                             "DefaultFacility local1\nDefaultSeverity info\n";
  startAgent(config);
  eventTool({"write", "Application", "App", "7", "information", "an event for the dump"});
  ASSERT_TRUE(waitFor("an event for the dump"));

  // get
  ASSERT_EQ(client(localClient("get", dir.file("got.cnf"))), 0);
  EXPECT_EQ(readFile(dir.file("got.cnf")), config);

  // a wrong pass key
  int wrong = client(localClient("get", dir.file("wrong.cnf")), "not the key");
  if (keyChecked) {
    EXPECT_NE(wrong, 0);
    EXPECT_TRUE(waitForAudit(3, "127.0.0.5"));
  } else {
    EXPECT_EQ(wrong, 0);
  }

  // dmp, with the client's clock 120 seconds ahead: the records, all in
  // the past, come back stamped in the client's future.
  platform::Clock& clock = platform::systemClock();
  const std::int64_t before = clock.now();
  std::string now = platform::formatTime("%Y/%m/%d %H:%M:%S", clock.localTime(before));
  std::string ahead = platform::formatTime("%Y/%m/%d %H:%M:%S", clock.localTime(before + 120));
  std::vector<std::string> dmp = localClient("dmp", dir.file("dump.txt"));
  dmp.push_back(ahead);
  ASSERT_EQ(client(dmp), 0);
  // The agent took its own clock between `before` and now, so the offset it
  // applied is 120 seconds less that span (and at most one more second for
  // the whole seconds of the two times).
  const std::int64_t span = clock.now() - before + 1;
  Lines dump = splitLines(readFile(dir.file("dump.txt")));
  ASSERT_GE(dump.size(), 3u);  // with the records the test writes to keep in step
  EXPECT_NE(dump[1].find("written before the start"), std::string::npos) << dump[1];
  auto event = std::find_if(dump.begin(), dump.end(), [](const std::string& l) {
    return l.find(" user info Application 7: App: an event for the dump") != std::string::npos;
  });
  ASSERT_NE(event, dump.end());
  EXPECT_GT(event->substr(0, 19), now) << *event;
  // The log file's line (2011-01-02 10:22:33), moved by the same offset,
  // comes first.
  const std::int64_t written = testsupport::utcSeconds(2011, 1, 2, 10, 22, 33);
  const auto stamp = [](std::int64_t t) {
    return platform::formatTime("%Y/%m/%d %H:%M:%S", testsupport::FakeClock().localTime(t));
  };
  EXPECT_LE(dump[0].substr(0, 19), stamp(written + 120));
  EXPECT_GE(dump[0].substr(0, 19), stamp(written + 120 - span));
  EXPECT_NE(dump[0].find(" local1 info App  an old line"), std::string::npos) << dump[0];
  EXPECT_TRUE(std::is_sorted(dump.begin(), dump.end(), [](const std::string& a, const std::string& b) {
    return a.compare(0, 19, b, 0, 19) < 0;
  }));

  // key
  writeFile(dir.file("new.key"), "first\nsecond\nthird\n");
  ASSERT_EQ(client(localClient("key", dir.file("new.key"))), 0);
  EXPECT_TRUE(waitForAudit(9, "127.0.0.5"));
  sync();
  EXPECT_EQ(readFile(agentDir + "/QX-sysmsg.key"), "first\nsecond\nthird\n");

  // put, without a ListenPort line: the port stays for the next request
  const std::string body = "DestinationAddress 10.9.9.9\nDestinationPort 9\nMessagePrefix uploaded\n" + eventBlock();
  writeFile(dir.file("new.cnf"), body);
  ASSERT_EQ(client(localClient("put", dir.file("new.cnf"))), 0);
  // Sent after the reload: the uploaded prefix is already in force.
  EXPECT_TRUE(waitFor("<45>uploaded " + remotetest::auditText(7, "127.0.0.5")));
  eventTool({"write", "Application", "App", "8", "information", "after the upload"});
  EXPECT_TRUE(waitFor("<14>uploaded Application 8: App: after the upload"));
  expectAgentFiles({"QX-sysmsg", "QX-sysmsg.cnf", "QX-sysmsg.key", "QX-sysmsg.log", "app.log"});
}

INSTANTIATE_TEST_SUITE_P(AuthModes, RemoteAgentModeTest, ::testing::Values(0, 1, 2, 3));

TEST_F(RemoteAgentTest, StoredFileAfterAGoodUpload) {
  startAgent(baseConfig(3));
  writeFile(dir.file("new.cnf"),
            "  DestinationAddress 10.9.9.9\nDestinationPort 9\n\tMessagePrefix\tup\x01\n   # comment\n"
            "ListenPort 4444\nListenAuthMode 0\nListenPassKey other\nMarkerMinutes 0\n" + eventBlock());
  ASSERT_EQ(client(localClient("put", dir.file("new.cnf"))), 0);
  ASSERT_TRUE(waitForAudit(7, "127.0.0.5"));
  EXPECT_EQ(splitLines(readFile(configFile())),
            (Lines{"DestinationAddress  127.0.0.1", "DestinationPort     " + std::to_string(receiver.port()),
                   "MessagePrefixup", "# comment", "ListenPort          55514", "ListenAuthMode      3",
                   std::string("ListenPassKey       ") + kPassKey, "MarkerMinutes 0", "EventLog Application",
                   "DefaultFacility user", "DefaultSeverity info"}));
  expectAgentFiles({"QX-sysmsg", "QX-sysmsg.cnf", "QX-sysmsg.log"});
}

TEST_F(RemoteAgentTest, RefusedUploadsChangeNothing) {
  std::string config = baseConfig(3);
  startAgent(config);
  writeFile(dir.file("two.cnf"), "DestinationAddress 1.2.3.4\nDestinationPort 1\nDestinationPort 2\n");
  ASSERT_EQ(client(localClient("put", dir.file("two.cnf"))), 0);  // answered "OK"
  EXPECT_TRUE(waitForAudit(6, "127.0.0.5"));
  sync();
  writeFile(dir.file("none.cnf"), "DestinationAddress 1.2.3.4\nMessagePrefix x\n");
  ASSERT_EQ(client(localClient("put", dir.file("none.cnf"))), 0);
  EXPECT_TRUE(waitForAudit(6, "127.0.0.5"));
  sync();

  // A body shorter than its length field: the client closes early.
  platform::Socket s = connectWhenOpen(kClientAddress);
  ASSERT_NE(s, platform::kInvalidSocket);
  std::string start = std::string("put ") + kPassKey + "\n" + agent::encodeLengthField(500) + "DestinationPort 1\n";
  ASSERT_EQ(platform::tcpSend(s, start.data(), start.size()), static_cast<int>(start.size()));
  platform::closeSocket(s);
  EXPECT_TRUE(waitForAudit(5, "127.0.0.5"));
  sync();

  EXPECT_EQ(readFile(configFile()), config);
  expectAgentFiles({"QX-sysmsg", "QX-sysmsg.cnf", "QX-sysmsg.log"});
}

TEST_F(RemoteAgentTest, DirectiveInCapitalsAndACarriageReturnBeforeTheLineFeed) {
  startAgent(baseConfig(3));
  std::vector<std::string> capitals = {"-d", "GET "};
  std::vector<std::string> get = localClient("get", dir.file("got.cnf"));
  capitals.insert(capitals.end(), get.begin(), get.end());
  EXPECT_EQ(client(capitals, "OPEN SESAME"), 0);
  EXPECT_EQ(readFile(dir.file("got.cnf")), baseConfig(3));

  std::vector<std::string> crlf = {"-r"};
  crlf.insert(crlf.end(), get.begin(), get.end());
  EXPECT_NE(client(crlf), 0);
  EXPECT_TRUE(waitForAudit(3, "127.0.0.5"));

  std::vector<std::string> scrambled = {"-s"};
  scrambled.insert(scrambled.end(), get.begin(), get.end());
  EXPECT_EQ(client(scrambled), 0);
}

TEST_F(RemoteAgentTest, GetOfA2500CharacterFile) {
  std::string config = baseConfig(0);
  config += "#" + std::string(2500 - config.size() - 2, 'x') + "\n";
  ASSERT_EQ(config.size(), 2500u);
  startAgent(config);
  ASSERT_EQ(client(localClient("get", dir.file("got.cnf"))), 0);
  EXPECT_EQ(readFile(dir.file("got.cnf")), config);
}

TEST_F(RemoteAgentTest, ASilentClientTimesOutWhileTheAgentGoesOnForwarding) {
  startAgent(baseConfig(0));
  platform::Socket silent = connectWhenOpen(0);
  ASSERT_NE(silent, platform::kInvalidSocket);
  eventTool({"write", "Application", "App", "9", "information", "still forwarding"});
  EXPECT_TRUE(waitFor("still forwarding"));
  EXPECT_TRUE(waitForAudit(2, "127.0.0.1"));
  sync();
  // The port serves the next client.
  EXPECT_EQ(client(localClient("get", dir.file("got.cnf"))), 0);
  platform::closeSocket(silent);
}

TEST_F(RemoteAgentTest, ARefusedConnectionIsAClearError) {
  std::string output;
  platform::setEnv("VORMETTA_PASS_KEY", kPassKey);
  platform::ProcessOptions opts;
  opts.stdoutPath = dir.file("client-out.txt");
  EXPECT_EQ(platform::runProcess({testsupport::programFile("vm-remote"), "-w", "0", "127.0.0.1",
                                  std::to_string(freeTcpPort()), "get", dir.file("x")},
                                 opts, 60000),
            1);
  output = readFile(opts.stdoutPath);
  EXPECT_NE(output.find("vm-remote: cannot connect to 127.0.0.1:"), std::string::npos) << output;
  EXPECT_EQ(output.find(kPassKey), std::string::npos);
}

// A client on another host: a network namespace joined to this one by a
// veth pair. Needs the right to make namespaces (root, or CAP_NET_ADMIN).
class RemoteAgentOtherHostTest : public RemoteAgentTest {
 protected:
  void SetUp() override {
    RemoteAgentTest::SetUp();
    ip = ipProgram();
    if (ip.empty()) GTEST_SKIP() << "no ip program (iproute2): the other-host case needs a network namespace";
    const int pid = static_cast<int>(::getpid());
    ns = "vmrt" + std::to_string(pid);
    hostSide = "vmra" + std::to_string(pid);
    const std::string net = "10." + std::to_string(64 + ((pid >> 8) & 63)) + "." + std::to_string(pid & 255) + ".";
    hostAddress = net + "1";
    otherAddress = net + "2";
    if (!run({ip, "netns", "add", ns})) {
      ns.clear();
      GTEST_SKIP() << "cannot make a network namespace here (ip netns add refused): other-host case skipped";
    }
    made = run({ip, "link", "add", hostSide, "type", "veth", "peer", "name", "vmrb" + std::to_string(pid)}) &&
           run({ip, "link", "set", "vmrb" + std::to_string(pid), "netns", ns}) &&
           run({ip, "addr", "add", hostAddress + "/24", "dev", hostSide}) &&
           run({ip, "link", "set", hostSide, "up"}) &&
           run({ip, "netns", "exec", ns, ip, "addr", "add", otherAddress + "/24", "dev", "vmrb" + std::to_string(pid)}) &&
           run({ip, "netns", "exec", ns, ip, "link", "set", "vmrb" + std::to_string(pid), "up"}) &&
           run({ip, "netns", "exec", ns, ip, "link", "set", "lo", "up"});
    if (!made) GTEST_SKIP() << "cannot join a network namespace by a veth pair here: other-host case skipped";
  }
  void TearDown() override {
    RemoteAgentTest::TearDown();
    if (!ns.empty()) {
      run({ip, "link", "del", hostSide});
      run({ip, "netns", "del", ns});
    }
  }
  bool run(const std::vector<std::string>& argv) {
    platform::ProcessOptions opts;
    opts.stdoutPath = dir.file("ip-out.txt");
    return platform::runProcess(argv, opts, 20000) == 0;
  }
  int otherHostGet(const std::string& file) {
    return client({hostAddress, std::to_string(listenPort), "get", file}, kPassKey, nullptr, {ip, "netns", "exec", ns});
  }

  std::string ip, ns, hostSide, hostAddress, otherAddress;
  bool made = false;
};

TEST_F(RemoteAgentOtherHostTest, RefusedBeforeAnythingIsRead) {
  startAgent(baseConfig(1));
  EXPECT_NE(otherHostGet(dir.file("got.cnf")), 0);
  EXPECT_TRUE(waitForAudit(1, otherAddress));
  EXPECT_FALSE(anySeenHolds("No directive used"));
}

TEST_F(RemoteAgentOtherHostTest, TheDestinationHostIsAccepted) {
  // The audit messages go to the destination, here the other host; the
  // reply shows that the connection was let in.
  std::string config = baseConfig(1);
  config.replace(config.find("localhost"), 9, otherAddress);
  startAgent(config, false);
  syncAfterClient = false;  // the agent's datagrams go to the other host
  ASSERT_EQ(otherHostGet(dir.file("got.cnf")), 0);  // tried again until the port is open
  EXPECT_EQ(readFile(dir.file("got.cnf")), config);
}

}  // namespace
