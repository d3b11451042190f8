// The real QX-sysmsg sending over TCP and TLS to a real rsyslog (imtcp, and
// the ossl stream driver for TLS), with host event logs and a log file as
// its sources: delivery in order without loss, the TLS checks, a receiver
// that goes away and comes back, and rsyslog's reading of RFC 5424 messages.
// rsyslogd is a host program and the host event log store is the host's:
// built for the host only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "agent/output/syslog_format.h"
#include "platform/env.h"
#include "platform/eventlog.h"
#include "platform/hostroot.h"
#include "platform/process.h"
#include "rsyslog_stream.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr int kLongWaitMs = 180000;

// The number after `head` at the start of a received line, or -1.
int numberAfter(const std::string& line, const std::string& head) {
  if (line.compare(0, head.size(), head) != 0) return -1;
  return std::atoi(line.c_str() + head.size());
}

// rsyslog's default line "FACILITY SEVERITY TEXT" of a System record
// "record N" (local1, info) and of a log file line "line N" (user, info).
int recordNumber(const std::string& line) { return numberAfter(line, "17 6 System 2: Disk: record "); }
int lineNumber(const std::string& line) { return numberAfter(line, "1 6 f line "); }

std::vector<int> numbersIn(const Lines& lines, int (*number)(const std::string&)) {
  std::vector<int> out;
  for (const std::string& l : lines) {
    const int n = number(l);
    if (n >= 0) out.push_back(n);
  }
  return out;
}

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

Lines containing(const Lines& lines, const std::string& part) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.find(part) != std::string::npos) out.push_back(l);
  }
  return out;
}

// One agent with its own folder, host event logs and log file.
class StreamAgent {
 public:
  explicit StreamAgent(const std::string& folder) : folder_(folder) {
    program_ = testsupport::copyProgram("QX-sysmsg", folder_);
    logFile_ = folder_ + "/app.log";
    testsupport::writeFile(logFile_, "line 0\n");
  }
  ~StreamAgent() { stop(); }

  // globals: the transport lines and the like, after the destination.
  void configure(std::uint16_t port, const std::string& globals) {
    testsupport::writeFile(folder_ + "/QX-sysmsg.cnf",
                           "DestinationAddress localhost\nDestinationPort " + std::to_string(port) +
                               "\nDeduplicate 0\nMessageRate 100000\n" + globals +
                               "EventLog System\nDefaultFacility local1\nDefaultSeverity info\n"
                               "LogFile " + logFile_ + "\nLogName f\nDefaultSeverity info\nMaxSizeChange 1000000\n");
  }
  bool start() {
    platform::ProcessOptions opts;
    opts.stdoutPath = folder_ + "/stdout.txt";
    process_ = std::make_unique<platform::ChildProcess>();
    return process_->start({program_, "-foreground"}, opts);
  }
  void stop() {
    if (process_ && process_->running()) process_->kill();
  }
  void appendLines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    testsupport::appendFile(logFile_, text);
  }
  Lines programLog() const { return testsupport::splitLines(testsupport::readFile(folder_ + "/QX-sysmsg.log")); }
  std::string printed() const { return testsupport::readFile(folder_ + "/stdout.txt"); }

 private:
  std::string folder_;
  std::string program_;
  std::string logFile_;
  std::unique_ptr<platform::ChildProcess> process_;
};

class AgentStreamTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    hostRoot = dir.file("host");
    fs::create_directories(hostRoot);
    platform::setEnv(platform::kHostRootVariable, hostRoot);
    std::vector<std::string> argv = {testsupport::programFile("vm-eventlog"), "register", "System", "Disk"};
    ASSERT_EQ(0, platform::runProcess(argv, platform::ProcessOptions(), 20000));
    writeRecord("record", 0);
  }
  void TearDown() override { platform::setEnv(platform::kHostRootVariable, ""); }

  static void writeRecord(const std::string& first, const std::string& second) {
    platform::EventToWrite e;
    e.logName = "System";
    e.sourceName = "Disk";
    e.eventId = 2;
    e.strings = {first, second};
    ASSERT_EQ(0u, platform::writeEvent(e));
  }
  static void writeRecord(const std::string& first, int n) { writeRecord(first, std::to_string(n)); }
  static void writeRecords(int from, int to) {
    for (int i = from; i <= to; ++i) writeRecord("record", i);
  }

  std::unique_ptr<testsupport::RsyslogStreamReceiver> receiver(const testsupport::RsyslogStreamOptions& o,
                                                               const std::string& name = "rsyslog") {
    const std::string folder = dir.file(name);
    fs::create_directories(folder);
    return std::make_unique<testsupport::RsyslogStreamReceiver>(folder, o);
  }
  std::unique_ptr<StreamAgent> agent(const std::string& name = "agent") {
    const std::string folder = dir.file(name);
    fs::create_directories(folder);
    return std::make_unique<StreamAgent>(folder);
  }
  static std::string tlsLines(const std::string& extra = std::string()) {
    return "Transport tls\nTlsCaFile " + testsupport::tlsCertFile("ca.pem") + "\n" + extra;
  }

  std::string hostRoot;
};

const char kStartupLine[] = "5 6 Vormetta Syslog Message Service startup. (Foreground operation.)";

TEST_F(AgentStreamTest, TcpDeliversTenThousandRecordsAndLinesInOrder) {
  auto rsyslog = receiver({});
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  auto a = agent();
  a->configure(rsyslog->port(), "Transport tcp\n");
  ASSERT_TRUE(a->start());
  Lines got;
  ASSERT_TRUE(rsyslog->waitForLines(1, &got, 20000)) << rsyslog->error() << a->printed();
  EXPECT_EQ(got[0], kStartupLine);

  writeRecords(1, 10000);
  a->appendLines(1, 10000);
  const bool all = rsyslog->waitForLines(20001, &got, kLongWaitMs);
  a->stop();
  EXPECT_TRUE(all) << got.size() << " lines " << rsyslog->log();
  EXPECT_EQ(got.size(), 20001u);
  EXPECT_EQ(numbersIn(got, recordNumber), range(1, 10000));
  EXPECT_EQ(numbersIn(got, lineNumber), range(1, 10000));
  EXPECT_TRUE(containing(a->programLog(), "Lost the syslog receiver").empty());
}

// The receiver is stopped for ten seconds while records are written; every
// record waits in the queue, and the agent says once that it lost the
// receiver and once, with the count, that it is back.
TEST_F(AgentStreamTest, ReceiverAwayForTenSecondsLosesNothingAndIsReportedOnce) {
  auto rsyslog = receiver({});
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  auto a = agent();
  a->configure(rsyslog->port(), "Transport tcp\n");
  ASSERT_TRUE(a->start());
  Lines got;
  ASSERT_TRUE(rsyslog->waitForLines(1, &got, 20000)) << rsyslog->error();
  writeRecords(1, 50);
  ASSERT_TRUE(rsyslog->waitForLines(51, &got, kLongWaitMs)) << rsyslog->error();

  rsyslog->stop();
  writeRecords(51, 250);
  // The outage itself, which the agent cannot be told about.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();

  // 200 records, the lost report (internal, error) and the back notice
  // (internal, notice).
  const bool all = rsyslog->waitForLines(51 + 202, &got, kLongWaitMs);
  a->stop();
  EXPECT_TRUE(all) << got.size() << " lines";
  EXPECT_EQ(numbersIn(got, recordNumber), range(1, 250));
  const std::string where = "127.0.0.1:" + std::to_string(rsyslog->port()) + " (TCP)";
  const Lines lost = containing(got, "Lost the syslog receiver");
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].compare(0, 4, "5 3 "), 0) << lost[0];
  EXPECT_NE(lost[0].find("Lost the syslog receiver " + where + ": "), std::string::npos) << lost[0];
  // Everything the queue held when it came back: the 200 records and the
  // lost report.
  EXPECT_EQ(containing(got, "is back"),
            Lines{"5 5 The syslog receiver " + where +
                  " is back: 201 messages waited for it, 0 were dropped from the full queue."});
  EXPECT_EQ(containing(a->programLog(), "Lost the syslog receiver").size(), 1u);
  EXPECT_EQ(containing(a->programLog(), "is back").size(), 1u);
}

TEST_F(AgentStreamTest, TlsDeliversWithTheCaFileAndAClientCertificate) {
  const struct {
    const char* what;
    bool requireClientCert;
    std::string agentLines;
  } cases[] = {
      {"the CA file alone", false, tlsLines()},
      {"a client certificate for a receiver that demands one", true,
       tlsLines("TlsCertFile " + testsupport::tlsCertFile("client.pem") + "\nTlsKeyFile " +
                testsupport::tlsCertFile("client-key.pem") + "\n")},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    testsupport::RsyslogStreamOptions o;
    o.tls = true;
    o.requireClientCert = c.requireClientCert;
    auto rsyslog = receiver(o, "rsyslog" + std::to_string(round));
    if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
    ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
    auto a = agent("agent" + std::to_string(round));
    a->configure(rsyslog->port(), c.agentLines);
    ASSERT_TRUE(a->start());
    Lines got;
    ASSERT_TRUE(rsyslog->waitForLines(1, &got, 20000)) << rsyslog->log() << a->printed();
    const int first = round * 1000;
    writeRecords(first, first + 199);
    a->appendLines(first, first + 99);
    const bool all = rsyslog->waitForLines(301, &got, kLongWaitMs);
    a->stop();
    EXPECT_TRUE(all) << got.size() << " lines " << rsyslog->log();
    EXPECT_EQ(got[0], kStartupLine);
    EXPECT_EQ(numbersIn(got, recordNumber), range(first, first + 199));
    EXPECT_EQ(numbersIn(got, lineNumber), range(first, first + 99));
    EXPECT_TRUE(containing(a->programLog(), "Lost the syslog receiver").empty());
  }
}

// A receiver whose certificate does not chain to the CA file, has expired
// or names another host is refused: the agent says so once, naming the
// reason, sends nothing, and goes on trying without saying it again.
TEST_F(AgentStreamTest, TlsRefusesAWrongCaAnExpiredCertificateAndAnotherName) {
  const struct {
    const char* certificate;
    const char* reason;  // a part of the report's reason
  } cases[] = {
      {"other-server", "refused: the receiver's certificate does not chain to a certificate of the CA file"},
      {"expired", "refused: the receiver's certificate has expired"},
      {"wrong-name", "refused: the receiver's certificate is not for 127.0.0.1"},
  };
  std::vector<std::unique_ptr<testsupport::RsyslogStreamReceiver>> receivers;
  std::vector<std::unique_ptr<StreamAgent>> agents;
  for (const auto& c : cases) {
    testsupport::RsyslogStreamOptions o;
    o.tls = true;
    o.certFile = testsupport::tlsCertFile(std::string(c.certificate) + ".pem");
    o.keyFile = testsupport::tlsCertFile(std::string(c.certificate) + "-key.pem");
    receivers.push_back(receiver(o, std::string("rsyslog-") + c.certificate));
    if (!receivers.back()->available()) GTEST_SKIP() << receivers.back()->error();
    ASSERT_TRUE(receivers.back()->start()) << receivers.back()->error();
    agents.push_back(agent(std::string("agent-") + c.certificate));
    agents.back()->configure(receivers.back()->port(), tlsLines());
    ASSERT_TRUE(agents.back()->start());
  }
  // The receiver logs one closed session per refused attempt: wait until
  // each agent has tried three times (the first attempt and two more after
  // pauses of one and two seconds), so a second report would have been made.
  auto attempts = [&](std::size_t i) {
    return containing(testsupport::splitLines(receivers[i]->log()), "will be closed due to error").size();
  };
  for (std::size_t i = 0; i < agents.size(); ++i) {
    for (int k = 0; k < 3000 && attempts(i) < 3; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (std::size_t i = 0; i < agents.size(); ++i) {
    SCOPED_TRACE(cases[i].certificate);
    ASSERT_GE(attempts(i), 3u) << receivers[i]->log();
    agents[i]->stop();
    const Lines reports = containing(agents[i]->programLog(), "Lost the syslog receiver");
    ASSERT_EQ(reports.size(), 1u) << agents[i]->printed();
    EXPECT_NE(reports[0].find(" (TLS): "), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(cases[i].reason), std::string::npos) << reports[0];
    EXPECT_EQ(containing(testsupport::splitLines(agents[i]->printed()), "ERROR: Lost the syslog receiver").size(),
              1u);
    EXPECT_TRUE(receivers[i]->lines().empty());
  }
}

// rsyslog's own parser takes the RFC 5424 fields apart: APP-NAME, MSGID
// (the record's log and event number, "-" for the agent's own notices), the
// time stamp with the local offset, and the UTF-8 text.
TEST_F(AgentStreamTest, Rfc5424FieldsAsRsyslogParsesThem) {
  testsupport::RsyslogStreamOptions o;
  o.format = "%app-name% %msgid% %timereported:::date-rfc3339% %msg%";
  auto rsyslog = receiver(o);
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  auto a = agent();
  a->configure(rsyslog->port(), "Transport tcp\nMessageFormat 5424\n");
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  ASSERT_TRUE(a->start());
  Lines got;
  ASSERT_TRUE(rsyslog->waitForLines(1, &got, 20000)) << rsyslog->error();
  writeRecord("caf\xc3\xa9", "\xe4\xb8\xad");
  a->appendLines(1, 1);
  const bool all = rsyslog->waitForLines(3, &got, kLongWaitMs);
  a->stop();
  ASSERT_TRUE(all) << got.size();

  const std::regex shape("(\\S+) (\\S+) (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)([+-]\\d\\d:\\d\\d) (.*)");
  const struct {
    const char* msgId;
    const char* msg;
  } expected[] = {
      {"-", "Vormetta Syslog Message Service startup. (Foreground operation.)"},
      {"System.2", "System 2: Disk: caf\xc3\xa9 \xe4\xb8\xad "},
      {"-", "f line 1"},
  };
  // The local offset as this machine has it now.
  std::tm local{};
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &local);
  const std::string offset = agent::rfc3339Time(now, local).substr(19);
  ASSERT_EQ(got.size(), 3u);
  // The record and the line come in either order.
  if (got[1].find("f line") != std::string::npos) std::swap(got[1], got[2]);
  for (std::size_t i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[i], m, shape)) << got[i];
    EXPECT_EQ(m[1], "QX-sysmsg");
    EXPECT_EQ(m[2], expected[i].msgId);
    EXPECT_EQ(m[4], offset);
    EXPECT_EQ(m[5], expected[i].msg);
    // The time stamp is the time of sending.
    std::tm t{};
    std::sscanf(m[3].str().c_str(), "%d-%d-%dT%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    const std::int64_t sent = static_cast<std::int64_t>(std::mktime(&t));
    EXPECT_GE(sent, before - 1) << got[i];
    EXPECT_LE(sent, static_cast<std::int64_t>(std::time(nullptr)) + 1) << got[i];
  }
}

}  // namespace
