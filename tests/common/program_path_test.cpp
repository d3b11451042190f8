#include "common/program_path.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramPath, ArgumentZeroTexts) {
  const struct {
    std::string argument0;
    const char* directory;
    const char* baseName;
  } cases[] = {
      {"C:\\Vormetta\\QX-sysmsg.exe", "C:\\Vormetta", "QX-sysmsg"},
      {"C:\\QX-x.exe", "C:\\", "QX-x"},  // the drive's root, not its current directory
      {"c:/QX-x.exe", "c:/", "QX-x"},
      {"\\QX-sysmsg.exe", "\\", "QX-sysmsg"},
      {"/QX-tsend", "/", "QX-tsend"},
      {"C:QX-x.exe", "", "C:QX-x"},  // no separator: no directory
      {"D:\\a:\\b.exe", "D:\\a:", "b"},
      {"\\\\server\\share\\QX-tsend.exe", "\\\\server\\share", "QX-tsend"},
      {"/opt/vm/QX-tsend", "/opt/vm", "QX-tsend"},
      {"C:/mixed\\dirs/agent.v2.exe", "C:/mixed\\dirs", "agent.v2"},
      {"dir.d\\prog", "dir.d", "prog"},
      {"QX-sysmsg", "", "QX-sysmsg"},
      {".hidden", "", ".hidden"},
      {"/opt/.tsend", "/opt", ".tsend"},
      {"C:\\dir\\", "C:\\dir", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const common::ProgramPath p = common::splitProgramPath(c.argument0, 260);
    EXPECT_EQ(p.directory, c.directory) << c.argument0;
    EXPECT_EQ(p.baseName, c.baseName) << c.argument0;
  }
}

TEST(ProgramPath, OnlyTheFirstCharactersCount) {
  const std::string longDir(255, 'd');
  const struct {
    std::size_t maxLength;
    const char* baseName;
  } cases[] = {{259, "QX-"}, {260, "QX-t"}, {300, "QX-tsend"}};
  for (const auto& c : cases) {
    const common::ProgramPath p = common::splitProgramPath(longDir + "/QX-tsend.exe", c.maxLength);
    EXPECT_EQ(p.directory, longDir) << c.maxLength;
    EXPECT_EQ(p.baseName, c.baseName) << c.maxLength;
  }
}

}  // namespace
