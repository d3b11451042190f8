/*
 * Runs the platform's file functions against real files in a temporary directory and compares what
 * is left on disk with what the calls reported. Most tests prepare their files with the support
 * helpers, so the function under test does not also set up its own input. The two tests of
 * FileReader share readAllFrom, which turns a failed open into a marker text that can be compared
 * like any content. The replacing writer is also driven through injected write failures, where the
 * old file has to survive.
 */
#include "platform/files.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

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
  EXPECT_TRUE(st.isRegularFile);
  EXPECT_GT(st.modifyTime, 1000000000);
  // The copy comes before the rename, which takes a.txt away.
  ASSERT_TRUE(platform::copyFile(a, c));
  EXPECT_EQ(testsupport::readFile(c), "12345");
  writeFile(b, "old");
  ASSERT_TRUE(platform::renameFile(a, b));  // replaces the target
  EXPECT_FALSE(platform::fileExists(a));
  EXPECT_EQ(testsupport::readFile(b), "12345");
  EXPECT_TRUE(platform::removeFile(b));
  // Removing a file that is already gone reports failure, and so does asking for its status.
  EXPECT_FALSE(platform::removeFile(b));
  EXPECT_FALSE(platform::fileStatus(b, &st));
  ASSERT_TRUE(platform::fileStatus(dir.path(), &st));
  EXPECT_TRUE(st.isDirectory);
  EXPECT_FALSE(st.isRegularFile);
}

TEST_F(FilesTest, ReplacingFileWriterReplacesWholeOrNotAtAll) {
  const std::string target = dir.file("live.cnf");
  const std::string text(100000, 'n');  // more than one stdio buffer
  const struct {
    const char* what;
    // The pieces are 30000, 30000, 30000 and 10000 bytes, so a limit of 70000 is hit inside the
    // third. With size - 1 the failure comes as late as it can.
    std::size_t allowedBytes;  // before the writes fail
    bool replaced;
  } cases[] = {
      {"every write succeeds", text.size(), true},
      {"the first write fails", 0, false},
      {"a write fails midway", 70000, false},
      {"only the last byte fails", text.size() - 1, false},
  };
  for (const auto& c : cases) {
    writeFile(target, "old text\n");
    // Declared outside the block because the checks must run after the writer and the fault are
    // gone. The fault is declared first and so destroyed last, which keeps it in force while the
    // writer cleans up.
    bool committed;
    {
      testsupport::FailingWrites fault(c.allowedBytes);
      platform::ReplacingFileWriter out;
      ASSERT_TRUE(out.open(target, false)) << c.what;
      // Written in pieces, as a copy loop does.
      for (std::size_t at = 0; at < text.size(); at += 30000) out.write(text.data() + at, std::min<std::size_t>(30000, text.size() - at));
      // The results of the single writes are not looked at: commit has to report a failure of an
      // earlier one.
      committed = out.commit();
    }
    EXPECT_EQ(committed, c.replaced) << c.what;
    EXPECT_EQ(testsupport::readFile(target), c.replaced ? text : std::string("old text\n")) << c.what;
    EXPECT_FALSE(platform::fileExists(target + "_part")) << c.what;
  }
  // Abandoned, or never committed: the target stays.
  {
    // The target still holds the old text here because the last case of the table fails and leaves
    // it in place.
    platform::ReplacingFileWriter out;
    ASSERT_TRUE(out.open(target, false));
    out.write("new", 3);
  }
  EXPECT_EQ(testsupport::readFile(target), "old text\n");
  EXPECT_FALSE(platform::fileExists(target + "_part"));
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
  // Sorted so that the test does not depend on the order in which the entries are listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.log", "sub.log", "two.log"}));
  ASSERT_TRUE(platform::listMatching(dir.path() + "/t??.log", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "two.log");
  EXPECT_EQ(entries[0].status.size, 2);
  // No match is a success with an empty list, not a failure.
  ASSERT_TRUE(platform::listMatching(dir.path() + "/*.none", &entries));
  EXPECT_TRUE(entries.empty());
}

std::string readAllFrom(const std::string& path, std::int64_t offset) {
  // Reads until read returns 0, which marks the end of the file.
  platform::FileReader r;
  if (!r.open(path, offset)) return "<cannot open>";
  std::string out;
  char buf[3];  // small, so that reads are repeated
  while (std::size_t n = r.read(buf, sizeof buf)) out.append(buf, n);
  return out;
}

TEST_F(FilesTest, FileReaderFromOffset) {
  std::string a = dir.file("a.txt");
  writeFile(a, "line1\r\nline2\n\x1a\xff\n");  // bytes as they stand, no text mode
  const struct {
    std::int64_t offset;
    std::string content;
  } cases[] = {{0, "line1\r\nline2\n\x1a\xff\n"}, {7, "line2\n\x1a\xff\n"}, {16, ""}, {1000, ""}};
  // The content is 16 bytes long: 7 for the first line, 6 for the second and 3 more. Offset 7
  // starts the second line, 16 is the exact end, and an offset beyond the end still opens and
  // gives nothing.
  for (const auto& c : cases) EXPECT_EQ(readAllFrom(a, c.offset), c.content) << c.offset;
  EXPECT_EQ(readAllFrom(a, -1), "<cannot open>");
  EXPECT_EQ(readAllFrom(dir.file("none.txt"), 0), "<cannot open>");
  EXPECT_EQ(readAllFrom(dir.path(), 0), "<cannot open>");  // a directory
  platform::FileReader closed;
  char c;
  EXPECT_EQ(closed.read(&c, 1), 0u);
}

TEST_F(FilesTest, FileReaderBeyondFourGigabytes) {
  // A sparse file: its size costs no disk space.
  std::string big = dir.file("big.bin");
  writeFile(big, "");
  // 5 GiB + 3 is 5368709123. Cut to 32 bits it would be 1073741827, so a narrowed size or offset
  // fails the checks below.
  const std::int64_t size = (std::int64_t{5} << 30) + 3;
  std::error_code ec;
  std::filesystem::resize_file(big, static_cast<std::uintmax_t>(size), ec);
  if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
  platform::FileStatus st;
  ASSERT_TRUE(platform::fileStatus(big, &st));
  EXPECT_EQ(st.size, size);
  EXPECT_EQ(readAllFrom(big, size - 2), std::string(2, '\0'));
}

TEST_F(FilesTest, SetFileTimes) {
  std::string a = dir.file("a.txt");
  writeFile(a, "x");
  // Access and modify time differ so that swapping them would show.
  ASSERT_TRUE(platform::setFileTimes(a, 1300000100, 1300000200));
  platform::FileStatus st;
  ASSERT_TRUE(platform::fileStatus(a, &st));
  EXPECT_EQ(st.accessTime, 1300000100);
  EXPECT_EQ(st.modifyTime, 1300000200);
  EXPECT_FALSE(platform::setFileTimes(dir.file("none.txt"), 1, 1));
}

TEST_F(FilesTest, WorkingDirectory) {
  std::string before = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
  writeFile("here.txt", "x");
  EXPECT_TRUE(platform::fileExists(dir.file("here.txt")));
  // The working directory belongs to the whole process, so it is put back before the temporary
  // directory is removed and later tests run.
  ASSERT_TRUE(platform::setCurrentDirectory(before));
  EXPECT_FALSE(platform::setCurrentDirectory(dir.file("missing")));
}

TEST(Files, ProgramPathNamesThisTest) {
  std::string p = platform::programPath();
  // Only a part of the name is compared, since the folder and a suffix such as .exe depend on the
  // system.
  EXPECT_NE(p.find("platform_tests"), std::string::npos) << p;
}

}  // namespace
