/*
 * Checks how the agent splits its program argument into directory and base name, how it derives
 * the names of its working files from a base name, and how the usage text uses both the base name
 * and the argument as it was given.
 */
#include "agent/entry.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramName, DirectoryAndBaseName) {
  // Both slashes separate, and the last one of either kind counts. Only the final .exe is dropped,
  // so agent.v2.exe gives agent.v2. A leading separator stays as the directory, and a base name of
  // 300 characters is cut to 260.
  const struct {
    std::string argument;
    std::string directory;
    std::string baseName;
  } cases[] = {
      {"C:\\Agent\\QX-sysmsg.exe", "C:\\Agent", "QX-sysmsg"},
      {"QX-sysmsg", "", "QX-sysmsg"},
      {"QX-sysmsg.exe", "", "QX-sysmsg"},
      {"/opt/vm/QX-sysmsg", "/opt/vm", "QX-sysmsg"},
      {"C:/mixed\\dirs/agent.v2.exe", "C:/mixed\\dirs", "agent.v2"},
      {"dir.d\\prog", "dir.d", "prog"},
      {".hidden", "", ".hidden"},
      {"\\QX-sysmsg.exe", "\\", "QX-sysmsg"},
      {std::string(300, 'a'), "", std::string(260, 'a')},
  };
  for (const auto& c : cases) {
    agent::ProgramName p = agent::splitProgramName(c.argument);
    EXPECT_EQ(p.directory, c.directory) << c.argument;
    EXPECT_EQ(p.baseName, c.baseName) << c.argument;
  }
  agent::AgentFiles f = agent::agentFiles("QX-sysmsg");
  EXPECT_EQ(f.configFile, "QX-sysmsg.cnf");
  EXPECT_EQ(f.programLog, "QX-sysmsg.log");
  EXPECT_EQ(f.descriptionFile, "QX-sysmsg.dat");
  EXPECT_EQ(f.keyFile, "QX-sysmsg.key");
  EXPECT_EQ(f.handoverWorkingCopy, "QX-sysmsg.cnf_tmp");
  EXPECT_EQ(f.handoverLock, "QX-sysmsg.cnf_lck");
  EXPECT_EQ(f.handedOverFile, "QX-sysmsg.cnf_new");
}

TEST(Usage, Text) {
  const std::string text = agent::usageText("C:\\A\\QX-sysmsg.exe");
  const std::string head = "\nQX-sysmsg, Vormetta Syslog Message Service.\nBuild Date: ";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The build date changes from build to build, so the text is compared before and after it. The
  // search starts behind the head, and the blank line it finds ends the date line.
  const std::string::size_type body = text.find("\n\n", head.size());
  ASSERT_NE(body, std::string::npos);
  EXPECT_GT(body, head.size());  // a build date is there
  EXPECT_EQ(text.substr(body + 2),
            "C:\\A\\QX-sysmsg.exe -install\n"
            "C:\\A\\QX-sysmsg.exe -remove\n"
            "C:\\A\\QX-sysmsg.exe -start\n"
            "C:\\A\\QX-sysmsg.exe -stop\n"
            "C:\\A\\QX-sysmsg.exe -mode auto | manual | disable\n"
            "C:\\A\\QX-sysmsg.exe -permit\n"
            "C:\\A\\QX-sysmsg.exe -foreground\n"
            "C:\\A\\QX-sysmsg.exe -check\n");
}

}  // namespace
