// The agent's send operation with the key file cipher: the scrambled form
// when EncryptData is on, the encrypted payload while a key is loaded.
#include "agent/output/key_file_cipher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/output/output_channel.h"
#include "common/payload.h"
#include "common/scramble.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::splitLines;
using testsupport::writeFile;

class QuietConsole : public common::Console {
 public:
  void print(const std::string&) override {}
};

const char kKeyDate[] = "4d2b1a00";  // 2011/01/10 14:38:56 UTC
const char kKeyText[] = "agent key text";

class AgentCipher : public testsupport::TempDirTest {
 protected:
  AgentCipher() : channel(settings, clock, console, dir.file("QX-sysmsg.log")) {
    // The channel is already built when these are filled in, so it has to read the settings later.
    // The tests rely on that too when they change a setting before start().
    settings.destinationAddress = "127.0.0.1";
    settings.destinationPort = receiver.port();
  }
  // Loads the cipher from a key file (none when withKey is false) and opens the channel.
  void start(bool withKey) {
    if (withKey) {
      std::string content;
      ASSERT_TRUE(common::keyFileText(kKeyDate, kKeyText, 5, &content));
      writeFile(dir.file("QX-sysmsg.key"), content);
    }
    cipher = agent::loadCipherKey(dir.file("QX-sysmsg.key"), channel, clock);
    // A missing key file still gives a cipher object, just one without a key. A failed ASSERT
    // leaves only start(); the calling test runs on.
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(cipher->keyLoaded(), withKey);
    channel.setCipher(cipher.get());
    ASSERT_EQ(channel.openSocket(), 0);
  }
  std::string sendOne(const std::string& text) {
    channel.send("user", "info", text);
    std::vector<std::string> got = receiver.drain(200);
    return got.size() == 1 ? got[0] : std::string("(" + std::to_string(got.size()) + " datagrams)");
  }
  std::vector<std::string> logTexts() {
    std::vector<std::string> texts;
    for (const std::string& line : splitLines(readFile(dir.file("QX-sysmsg.log")))) {
      std::string::size_type cut = line.find(" : ");
      texts.push_back(cut == std::string::npos ? line : line.substr(cut + 3));
    }
    return texts;
  }

  testsupport::UdpReceiver receiver;
  agent::AgentSettings settings;
  testsupport::FakeClock clock;
  QuietConsole console;
  agent::OutputChannel channel;
  std::unique_ptr<agent::DatagramCipher> cipher;
};

TEST_F(AgentCipher, PayloadHasItsExactLengthAndOneZeroByte) {
  start(true);
  // Blocks count the whole datagram text, priority included, in units of 16 bytes. Twelve
  // characters and "<14>" make exactly 16 and need one block, so a full block gets no extra
  // padding block; thirteen make 17 and need two. The 3000 characters are first cut to 1023, which
  // gives 64.
  const struct {
    std::string text;
    std::size_t blocks;
  } cases[] = {{"abc", 1}, {"123456789012", 1}, {"1234567890123", 2}, {std::string(3000, 'x'), 64}};
  for (const auto& c : cases) {
    std::string datagram = sendOne(c.text);
    const std::string plain = agent::datagramText(14, "", c.text);
    EXPECT_EQ(datagram.size(), 7 + 8 + 16 * c.blocks + 1) << plain.size();
    EXPECT_EQ(datagram.compare(0, 15, std::string("cdat://") + kKeyDate), 0);
    EXPECT_EQ(datagram.back(), '\0');
    std::string back;
    ASSERT_TRUE(common::decryptPayload(datagram, kKeyDate, kKeyText, &back));
    EXPECT_EQ(back, plain);
    clock.advance(10);  // past any duplicate window
  }
}

TEST_F(AgentCipher, ScrambledWhenEncryptDataIsOn) {
  settings.encryptData = true;
  start(false);
  std::string datagram = sendOne("abc");
  ASSERT_EQ(datagram.size(), 19 + 7 + 1u);
  EXPECT_EQ(datagram.compare(0, 7, "data://"), 0);
  EXPECT_EQ(datagram.back(), '\0');
  EXPECT_EQ(common::descrambleText(datagram.substr(0, datagram.size() - 1)), "<14>abc");
}

TEST_F(AgentCipher, ScrambledThenEncryptedWithBoth) {
  settings.encryptData = true;
  start(true);
  std::string datagram = sendOne("abc");
  std::string scrambled;
  // Decryption yields the 26 scrambled characters, not the plain text, which shows the order:
  // scramble first, then encrypt.
  ASSERT_TRUE(common::decryptPayload(datagram, kKeyDate, kKeyText, &scrambled));
  EXPECT_EQ(scrambled.size(), 19 + 7u);
  EXPECT_EQ(common::descrambleText(scrambled), "<14>abc");
}

TEST_F(AgentCipher, UnicodeModeTurnsEncryptionOff) {
  settings.unicode = true;
  start(true);
  // The key is loaded, as start() checked, so the unicode setting alone causes the plain form. The
  // length 8 keeps the zero byte in the expected string.
  EXPECT_EQ(sendOne("abc"), std::string("<14>abc\0", 8));
}

TEST_F(AgentCipher, NoKeyFileNoEncryption) {
  start(false);
  EXPECT_EQ(sendOne("abc"), std::string("<14>abc\0", 8));
  EXPECT_EQ(cipher->keyDateText(), "");
}

// The program log holds the datagram text before it is scrambled, and the
// encrypted payload after it when a key is loaded.
TEST_F(AgentCipher, LogLocalWritesPlainAndEncryptedLines) {
  const struct {
    bool encryptData;
    bool withKey;
  } cases[] = {{false, true}, {true, false}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("encrypt data ") + (c.encryptData ? "on" : "off") + ", key " +
                 (c.withKey ? "loaded" : "absent"));
    testsupport::TempDir folder;
    settings.logLocal = true;
    settings.encryptData = c.encryptData;
    // Each case has its own folder and channel, so no log or key file is left over and the
    // repeated "abc" has no earlier message to duplicate.
    agent::OutputChannel out(settings, clock, console, folder.file("QX-sysmsg.log"));
    std::string content;
    if (c.withKey) {
      ASSERT_TRUE(common::keyFileText(kKeyDate, kKeyText, 5, &content));
      writeFile(folder.file("QX-sysmsg.key"), content);
    }
    std::unique_ptr<agent::DatagramCipher> keys = agent::loadCipherKey(folder.file("QX-sysmsg.key"), out, clock);
    ASSERT_NE(keys, nullptr);
    out.setCipher(keys.get());
    ASSERT_EQ(out.openSocket(), 0);
    out.send("user", "info", "abc");
    ASSERT_EQ(receiver.drain(200).size(), 1u);
    std::vector<std::string> log;
    for (const std::string& line : splitLines(readFile(folder.file("QX-sysmsg.log")))) {
      // The colons within the time stamp have no blanks around them, so the first " : " is the
      // separator, three characters long.
      std::string::size_type cut = line.find(" : ");
      log.push_back(cut == std::string::npos ? line : line.substr(cut + 3));
    }
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0], "<14>abc");
    if (c.withKey) {
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log[1].compare(0, 15, std::string("cdat://") + kKeyDate), 0);
    } else {
      // One line even with EncryptData on: the scrambled form does not get a line of its own.
      EXPECT_EQ(log.size(), 1u);
    }
  }
}

TEST_F(AgentCipher, KeyDateTextForTheStartUpMessage) {
  start(true);
  EXPECT_EQ(cipher->keyDateText(), "AES-256 Key Generation Date: 2011/01/10 14:38:56");
}

}  // namespace
