#include "msgpost/arguments.h"

#include <gtest/gtest.h>

namespace {

using msgpost::Command;

TEST(DecodeArguments, CountAndBannerSwitch) {
  const struct {
    std::vector<std::string> args;
    Command command;
  } cases[] = {
      {{}, Command::Usage},
      {{"-v"}, Command::Banner},
      {{"/V"}, Command::Banner},
      {{"-version"}, Command::Banner},
      {{"-x"}, Command::Usage},
      {{"v"}, Command::Usage},
      {{"-"}, Command::Usage},
      {{"host", "msg"}, Command::Send},
      {{"host", "msg", "3", "16"}, Command::Send},
      {{"host", "msg", "3", "16", "x"}, Command::WrongNumber},
      {{"-v", "msg"}, Command::Send},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(msgpost::decodeArguments(c.args).command, c.command) << shown;
  }
}

TEST(DecodeArguments, HostPortSeverityFacilityByAtoiRules) {
  const struct {
    std::vector<std::string> args;
    const char* host;
    int port;
    int severity;
    int facility;
  } cases[] = {
      {{"10.0.0.5", "disk full"}, "10.0.0.5", 514, 7, 1},
      {{"10.0.0.5:1514", "x", "3", "16"}, "10.0.0.5", 1514, 3, 16},
      {{"loghost:abc", "x"}, "loghost", 0, 7, 1},
      {{"loghost:1514:9", "x"}, "loghost", 1514, 7, 1},  // the port is what follows the first colon
      {{"loghost:", "x"}, "loghost", 0, 7, 1},
      {{":99", "x", " +5", "-2"}, "", 99, 5, -2},
      {{"h", "x", "3abc", "abc"}, "h", 514, 3, 0},
  };
  for (const auto& c : cases) {
    msgpost::Arguments a = msgpost::decodeArguments(c.args);
    EXPECT_EQ(a.hostArgument, c.args[0]);
    EXPECT_EQ(a.host, c.host) << c.args[0];
    EXPECT_EQ(a.port, c.port) << c.args[0];
    EXPECT_EQ(a.severity, c.severity) << c.args[0];
    EXPECT_EQ(a.facility, c.facility) << c.args[0];
    EXPECT_EQ(a.message, c.args[1]);
  }
}

TEST(DecodeArguments, DashSSelectsStandardInput) {
  for (const char* m : {"-stdin", "-Status", "-S", "-sx"}) EXPECT_TRUE(msgpost::selectsStandardInput(m)) << m;
  for (const char* m : {"-", "s", "stdin", "/stdin", " -stdin", ""}) EXPECT_FALSE(msgpost::selectsStandardInput(m)) << m;
}

}  // namespace
