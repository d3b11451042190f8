// The cipher tools run as programs, the way operators and the process tests use them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/key_file.h"
#include "common/payload.h"
#include "common/scramble.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using testsupport::programFile;
using testsupport::readFile;
using testsupport::writeFile;

// Runs the key file, decrypt and descramble tools as child processes and checks exit codes and
// printed text against the common library linked into the test. Each side produces what the other
// consumes: a tool writes the key file that the library loads, and the library makes the payloads
// and datagrams that the tools read from files. Every call shares one out.txt, so run() reads it
// back before returning.
class CipherTools : public testsupport::TempDirTest {
 protected:
  // Runs a tool; its standard output lands in *out.
  int run(std::vector<std::string> argv, std::string* out = nullptr) {
    argv[0] = programFile(argv[0]);
    platform::ProcessOptions options;
    options.stdoutPath = dir.file("out.txt");
    // Keeps error messages out of the text compared through out.
    options.stderrToStdout = false;
    int code = platform::runProcess(argv, options, 20000);
    if (out) {
      // The tools end their text with a line end (CR LF on win32).
      *out = readFile(options.stdoutPath);
      // The order matters: CR is last only once LF is gone. One line end at most is removed, and
      // empty output stays empty.
      if (!out->empty() && out->back() == '\n') out->pop_back();
      if (!out->empty() && out->back() == '\r') out->pop_back();
    }
    return code;
  }
};

TEST_F(CipherTools, KeyFileWriterAndDecryptAgree) {
  const std::string keyFile = dir.file("QX-sysmsg.key");
  ASSERT_EQ(run({"vm-keyfile", "6759a2c4", "tool key text", keyFile}), 0);
  common::CipherKey key = common::loadKeyFile(keyFile);
  EXPECT_EQ(key.date, "6759a2c4");
  EXPECT_EQ(key.text, "tool key text");

  std::string payload;
  ASSERT_TRUE(common::encryptPayload(key.date, key.text, "<14>host1 abc", &payload));
  // The payload carries a trailing NUL here, which must not show up in the decrypted text.
  writeFile(dir.file("payload.bin"), payload + std::string(1, '\0'));
  std::string out;
  EXPECT_EQ(run({"vm-decrypt", keyFile, dir.file("payload.bin")}, &out), 0);
  EXPECT_EQ(out, "<14>host1 abc");

  // A payload of another key generation is refused.
  ASSERT_TRUE(common::encryptPayload("6759a2c5", key.text, "<14>x", &payload));
  // Only the last digit of the date differs; the key text is the same.
  writeFile(dir.file("other.bin"), payload);
  EXPECT_EQ(run({"vm-decrypt", keyFile, dir.file("other.bin")}), 1);
}

TEST_F(CipherTools, KeyFileWriterRefusesKeysThatDoNotFit) {
  const struct {
    const char* date;
    // An empty text, a date with a space in it, and a text of 40 characters.
    const char* text;
  } cases[] = {{"6759a2c4", ""}, {"67 59", "k"}, {"6759a2c4", "0123456789012345678901234567890123456789"}};
  for (const auto& c : cases) EXPECT_EQ(run({"vm-keyfile", c.date, c.text, dir.file("k.key")}), 1) << c.date;
  // Missing arguments exit with 2, unlike a refused key's 1.
  EXPECT_EQ(run({"vm-keyfile", "now"}), 2);
  EXPECT_EQ(run({"vm-decrypt", dir.file("missing.key"), dir.file("missing.bin")}), 1);
}

TEST_F(CipherTools, DescrambleTool) {
  testsupport::FakeClock clock;
  std::string datagram = common::scrambleText("<14>plain text", clock) + std::string(1, '\0');
  writeFile(dir.file("datagram.bin"), datagram);
  std::string out;
  EXPECT_EQ(run({"vm-descramble", dir.file("datagram.bin")}, &out), 0);
  EXPECT_EQ(out, "<14>plain text");
  EXPECT_EQ(run({"vm-descramble", "-t", "not scrambled"}, &out), 0);
  EXPECT_EQ(out, "not scrambled");
  EXPECT_EQ(run({"vm-descramble", "-t", "data://12 with another key"}, &out), 1);
  EXPECT_EQ(out, common::kDescrambleFailureText);
}

}  // namespace
