#include "platform/files.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using testsupport::writeFile;

class FilesTest : public testsupport::TempDirTest {};

TEST_F(FilesTest, StatusRenameCopyRemove) {
  std::string a = dir.file("a.txt"), b = dir.file("b.txt"), c = dir.file("c.txt");
  writeFile(a, "12345");
  platform::FileStatus st;
  ASSERT_TRUE(platform::fileStatus(a, &st));
  EXPECT_EQ(st.size, 5);
  EXPECT_FALSE(st.isDirectory);
  EXPECT_GT(st.modifyTime, 1000000000);
  ASSERT_TRUE(platform::copyFile(a, c));
  EXPECT_EQ(testsupport::readFile(c), "12345");
  writeFile(b, "old");
  ASSERT_TRUE(platform::renameFile(a, b));  // replaces the target
  EXPECT_FALSE(platform::fileExists(a));
  EXPECT_EQ(testsupport::readFile(b), "12345");
  EXPECT_TRUE(platform::removeFile(b));
  EXPECT_FALSE(platform::removeFile(b));
  EXPECT_FALSE(platform::fileStatus(b, &st));
  ASSERT_TRUE(platform::fileStatus(dir.path(), &st));
  EXPECT_TRUE(st.isDirectory);
}

TEST_F(FilesTest, ListMatchingWildcards) {
  writeFile(dir.file("one.log"), "1");
  writeFile(dir.file("two.log"), "22");
  writeFile(dir.file("three.txt"), "333");
  ASSERT_TRUE(platform::makeDirectory(dir.file("sub.log")));
  std::vector<platform::DirectoryEntry> entries;
  ASSERT_TRUE(platform::listMatching(dir.path() + "/*.log", &entries));
  std::vector<std::string> names;
  for (auto& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.log", "sub.log", "two.log"}));
  ASSERT_TRUE(platform::listMatching(dir.path() + "/t??.log", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "two.log");
  EXPECT_EQ(entries[0].status.size, 2);
  ASSERT_TRUE(platform::listMatching(dir.path() + "/*.none", &entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(FilesTest, WorkingDirectory) {
  std::string before = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
  writeFile("here.txt", "x");
  EXPECT_TRUE(platform::fileExists(dir.file("here.txt")));
  ASSERT_TRUE(platform::setCurrentDirectory(before));
  EXPECT_FALSE(platform::setCurrentDirectory(dir.file("missing")));
}

TEST(Files, ProgramPathNamesThisTest) {
  std::string p = platform::programPath();
  EXPECT_NE(p.find("platform_tests"), std::string::npos) << p;
}

}  // namespace
