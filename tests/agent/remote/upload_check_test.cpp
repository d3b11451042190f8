#include "agent/remote/upload_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "agent/remote/remote_protocol.h"

namespace {

agent::AgentConfig runningAgent(bool unicode) {
  agent::AgentConfig config;
  config.settings.destinationAddress = "10.1.2.3";
  config.settings.destinationPort = 514;
  config.settings.listenPort = 4444;
  config.settings.listenAuthMode = 3;
  config.settings.listenPassKey = "Secret";
  config.settings.unicode = unicode;
  return config;
}

// An upload body as the agent stores it: its byte filter applied.
std::string stored(const std::string& body, bool unicode) {
  std::string out;
  for (char c : body) {
    if (agent::keepUploadedByte(static_cast<unsigned char>(c), unicode)) out.push_back(c);
  }
  return out;
}

TEST(UploadCheck, TheReaderMustReadTheRewrittenTextWhole) {
  const agent::AgentConfig running = runningAgent(false);
  const struct {
    const char* text;
    bool whole;
  } cases[] = {
      {"DestinationAddress  10.1.2.3\nDestinationPort     514\nEventLog System\nDefaultSeverity info\n", true},
      {"EventLog System\nDefaultSeverity bogus\nDestinationAddress  10.1.2.3\nDestinationPort     514\n", false},
      {"DestinationAddress  10.1.2.3\nDestinationPort     514\nEventLog System\nDefaultFacility nowhere\n", false},
      {"DestinationAddress  10.1.2.3\nDestinationPort     0\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(agent::rewrittenUploadReadsWhole(c.text, running), c.whole) << c.text;
}

// Uploads made of the pieces that move the reader's idea of a line away
// from the writer's: every white-space character, names of the protected
// directives in any case, values and runs of characters around the 48-,
// 254- and 490-character limits, Unicode lines and comments.
TEST(UploadCheck, PropertyAnyUploadKeepsTheProtectedDirectives) {
  const std::vector<std::string> pieces = {
      "DestinationAddress", "DestinationPort", "ListenPort", "ListenAuthMode", "ListenPassKey", "destinationport",
      "LISTENAUTHMODE", "listenpasskey", "MessagePrefix", "Unicode", "#", "EventLog", "LogFile", "DefaultSeverity",
      "info", "bogus", " ", " ", "\t", "\v", "\f", "\r", "\n", "\n", "\r\n", "0", "1", "9.9.9.9", "x", "X"};
  const std::size_t runs[] = {1, 47, 48, 49, 240, 253, 254, 255, 489, 490, 491};
  std::mt19937 random(20261221);
  for (int i = 0; i < 20000; ++i) {
    std::string body;
    int n = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < n; ++k) {
      if (random() % 6 == 0) {
        body += std::string(runs[random() % (sizeof runs / sizeof runs[0])], static_cast<char>('a' + random() % 3));
      } else {
        body += pieces[random() % pieces.size()];
      }
    }
    // Most bodies carry the two lines the writer needs, so that most are
    // accepted and the reader's view of them is checked.
    if (random() % 4 != 0) body = "DestinationAddress 1.1.1.1\nDestinationPort 9\n" + body;
    const bool unicode = random() % 2 == 0;
    const std::string upload = stored(body, unicode);
    ASSERT_EQ(agent::protectedDirectivesViolation(upload, runningAgent(unicode)), "")
        << "unicode " << unicode << ", upload: " << ::testing::PrintToString(upload);
  }
}

}  // namespace
