/*
 * Checks how the program's folder, base name, configuration file and log file are derived from
 * argument zero, with either kind of slash, with no folder, and with more than one dot in the
 * name.
 */
#include "tsend/program_files.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramFiles, FromArgumentZero) {
  const struct {
    std::string argument0;
    const char* directory;
    const char* baseName;
  } cases[] = {
      {"C:\\Vormetta\\QX-tsend.exe", "C:\\Vormetta", "QX-tsend"},
      {"C:\\QX-tsend.exe", "C:\\", "QX-tsend"},
      {"/opt/vm/QX-tsend", "/opt/vm", "QX-tsend"},
      {"QX-tsend.exe", "", "QX-tsend"},
      {"dir.v2/relay.x.exe", "dir.v2", "relay.x"},
      {"/opt/.tsend", "/opt", ".tsend"},
      {std::string(255, 'd') + "/QX-tsend.exe", "", ""},  // cut at 259 characters
  };
  for (const auto& c : cases) {
    const tsend::ProgramFiles f = tsend::programFiles(c.argument0);
    // The empty base name marks the overlong row: 255 letters and the slash leave room for 3 of
    // the 259 characters, so the name ends up as "QX-".
    if (*c.baseName == '\0') {
      EXPECT_EQ(f.directory, std::string(255, 'd'));
      EXPECT_EQ(f.baseName, "QX-");
      EXPECT_EQ(f.configFile, "QX-.cnf");
      continue;
    }
    EXPECT_EQ(f.directory, c.directory) << c.argument0;
    EXPECT_EQ(f.baseName, c.baseName) << c.argument0;
    EXPECT_EQ(f.configFile, std::string(c.baseName) + ".cnf");
    EXPECT_EQ(f.logFile, std::string(c.baseName) + ".log");
  }
}

}  // namespace
