// The real QX-sysmsg with event logs: on the host it forwards the records
// that vm-eventlog writes to a loopback receiver; on both targets it starts
// with the system's (empty) event logs without errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "agent_process.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/hostroot.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class AgentEventLogProcess : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    agentDir = dir.file("agent");
    program = testsupport::copyProgram("QX-sysmsg", agentDir);
  }
  // Runs the event log tool to its end in the host world.
  void tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {testsupport::programFile("vm-eventlog")};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(0, platform::runProcess(argv, platform::ProcessOptions(), 20000));
  }
  Lines programLog() {
    Lines texts;
    for (const std::string& line : testsupport::splitLines(testsupport::readFile(agentDir + "/QX-sysmsg.log"))) {
      std::string::size_type cut = line.find(" : ");
      texts.push_back(cut == std::string::npos ? line : line.substr(cut + 3));
    }
    return texts;
  }
  std::string agentDir;
  std::string program;
};

TEST_F(AgentEventLogProcess, CheckRunWithTheSystemsEventLogs) {
  platform::setEnv(platform::kHostRootVariable, "");  // the host's bare machine; Wine's own logs on win32
  testsupport::writeFile(agentDir + "/QX-sysmsg.cnf",
                         "DestinationAddress localhost\nDestinationPort 514\n"
                         "EventLog Application\nDefaultFacility user\nDefaultSeverity auto\n"
                         "EventLog System\nDefaultFacility local1\nDefaultSeverity auto\n"
                         "EventLog Security\nDefaultFacility security\nDefaultSeverity auto\n");
  platform::ProcessOptions opts;
  opts.stdoutPath = dir.file("stdout.txt");
  ASSERT_EQ(0, platform::runProcess({program, "-check"}, opts, 60000));
  EXPECT_EQ(Lines{"Check complete."}, testsupport::splitLines(testsupport::readFile(opts.stdoutPath)));
  Lines log = programLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("System startup.", log[1]);
}

#ifndef _WIN32
// The host event log store exists on posix only.
TEST_F(AgentEventLogProcess, ForegroundForwardsNewRecordsWithTheChosenFacilityAndSeverity) {
  platform::setEnv(platform::kHostRootVariable, dir.file("host"));
  fs::create_directories(dir.file("host"));
  tool({"register", "Application", "App"});
  tool({"register", "System", "Disk"});
  tool({"register", "Security"});
  // Written before the start: not sent, since every log is followed from
  // after its newest record (an empty log from its first record on).
  tool({"write", "System", "Disk", "1", "information", "before the start"});
  tool({"write", "Application", "App", "1", "information", "before the start"});

  testsupport::UdpReceiver receiver;
  testsupport::writeFile(agentDir + "/QX-sysmsg.cnf",
                         "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
                             "\nDeduplicate 0\n"
                             "EventLog System\nDefaultFacility local1\nDefaultSeverity auto\n"
                             "UseSeverity critical\nMatchKeyWord failed\n"
                             "UseFacility local4\nMatchKeyWord disk\n");
  platform::ChildProcess agent;
  std::string datagram;
  ASSERT_TRUE(testsupport::startForegroundAgent(agent, program, dir.file("stdout.txt"), receiver, &datagram));
  EXPECT_EQ(testsupport::kForegroundStartupDatagram, datagram);

  tool({"write", "Application", "App", "5", "information", "not followed"});
  tool({"write", "System", "Svc", "7036", "information", "Spooler", "running"});
  tool({"write", "System", "Disk", "11", "error", "disk", "failed"});
  Lines got;
  for (int i = 0; i < 2 && receiver.receive(&datagram, 20000); ++i) got.push_back(datagram);
  std::vector<std::string> extra = receiver.drain(1500);
  agent.kill();

  // local1 (17) with notice (5) for System information; the rules make the
  // second local4 (20) and critical (2).
  EXPECT_EQ((Lines{std::string("<141>System 7036: Svc: Spooler running ") + '\0',
                   std::string("<162>System 11: Disk: disk failed ") + '\0'}),
            got);
  EXPECT_TRUE(extra.empty()) << extra.front();
}
// A folder under the handed-over name is no configuration: the agent leaves
// it alone with one program-log line, its configuration stays as it was and
// the event logs are still followed.
TEST_F(AgentEventLogProcess, AFolderHandedOverChangesNothing) {
  platform::setEnv(platform::kHostRootVariable, dir.file("host"));
  fs::create_directories(dir.file("host"));
  tool({"register", "System", "Disk"});
  tool({"write", "System", "Disk", "1", "information", "before the start"});
  testsupport::UdpReceiver receiver;
  const std::string marker = dir.file("marker.txt");
  testsupport::writeFile(marker, "");
  const std::string config = "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
                             "\nDeduplicate 0\nEventLog System\nDefaultFacility local1\nDefaultSeverity info\n"
                             "LogFile " + marker + "\nLogName m\nDefaultSeverity info\n";
  testsupport::writeFile(agentDir + "/QX-sysmsg.cnf", config);
  platform::ChildProcess agent;
  std::string datagram;
  ASSERT_TRUE(testsupport::startForegroundAgent(agent, program, dir.file("stdout.txt"), receiver, &datagram));
  ASSERT_TRUE(platform::makeDirectory(agentDir + "/QX-sysmsg.cnf_new"));

  // Each record is written once a marker line has arrived after the record
  // before it: the log files are read after the event logs, so the next
  // record is read at a later pass, and a hand-over check ran in between.
  Lines got;
  for (int i = 1; i <= 3; ++i) {
    tool({"write", "System", "Disk", "2", "information", "record", std::to_string(i)});
    if (!receiver.receive(&datagram, 20000)) break;
    got.push_back(datagram);
    testsupport::appendFile(marker, "marker\n");
    if (!receiver.receive(&datagram, 20000)) break;
    EXPECT_EQ(datagram, std::string("<14>m marker") + '\0');
  }
  agent.kill();
  EXPECT_EQ((Lines{std::string("<142>System 2: Disk: record 1 ") + '\0', std::string("<142>System 2: Disk: record 2 ") + '\0',
                   std::string("<142>System 2: Disk: record 3 ") + '\0'}),
            got);
  EXPECT_EQ(testsupport::readFile(agentDir + "/QX-sysmsg.cnf"), config);
  Lines log = programLog();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "Handed-over configuration is not a regular file, left alone: QX-sysmsg.cnf_new"),
            1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Configuration file locally modified."), 0);
}
// A source registered under a non-ASCII name (UTF-8 on the command line) is
// found by the agent, which reads names in the narrow code page, so its
// message file formats the record.
TEST_F(AgentEventLogProcess, SourceWithANonAsciiNameFindsItsMessageFile) {
  platform::setEnv(platform::kHostRootVariable, dir.file("host"));
  fs::create_directories(dir.file("host"));
  const std::string source = "M\xc3\xbcller";  // "Müller" in UTF-8
  tool({"register", "System", source, testsupport::sourceDir() + "/tests/support/test_messages.mc"});
  tool({"write", "System", source, "1", "information", "before the start"});
  testsupport::UdpReceiver receiver;
  testsupport::writeFile(agentDir + "/QX-sysmsg.cnf",
                         "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
                             "\nDeduplicate 0\nEventLog System\nDefaultFacility local1\nDefaultSeverity info\n");
  platform::ChildProcess agent;
  std::string datagram;
  ASSERT_TRUE(testsupport::startForegroundAgent(agent, program, dir.file("stdout.txt"), receiver, &datagram));
  tool({"write", "System", source, "1000", "information", "Spooler", "running"});
  ASSERT_TRUE(receiver.receive(&datagram, 20000));
  agent.kill();
  EXPECT_NE(datagram.find("System 1000: M\xfcller: The Spooler service entered the running state."), std::string::npos)
      << datagram;
}

// A host root that does not exist yet is made by the tool.
TEST_F(AgentEventLogProcess, TheToolMakesAMissingHostRoot) {
  platform::setEnv(platform::kHostRootVariable, dir.file("not/there/yet"));
  tool({"register", "System", "Disk"});
  EXPECT_TRUE(platform::fileExists(dir.file("not/there/yet/eventlog/System.evt")));
}
#endif

}  // namespace
