#include "setup/destination.h"

#include <gtest/gtest.h>

#include "platform/net.h"
#include "setup_fakes.h"

namespace {

TEST(DestinationTest, TypedTextIsRefusedOrBecomesAnAddress) {
  setuptest::FakeLookup lookup;
  lookup.names["loghost"] = 0x0a090807;         // 10.9.8.7
  lookup.names["odd-answer"] = 0xfffffffe;      // 255.255.255.254
  const struct {
    const char* typed;
    bool accepted;
    const char* verified;
  } cases[] = {
      {"", false, ""},
      {"256.1.1.1", false, ""},
      {"no-such-host", false, ""},
      {"10.1.2.3", true, "10.1.2.3"},
      {"loghost", true, "10.9.8.7"},
      {"odd-answer", true, "255.255.255.254"},
      // inet_addr takes these, but they are no dotted-decimal address.
      {"1.2.3", false, ""},
      {"0x7f.0.0.1", false, ""},
  };
  for (const auto& c : cases) {
    std::string verified = "unchanged";
    EXPECT_EQ(setup::verifyDestination(lookup, c.typed, &verified), c.accepted) << c.typed;
    EXPECT_EQ(verified, c.accepted ? c.verified : "unchanged") << c.typed;
  }
}

// The system's resolver: a name it finds locally, and one it refuses
// without asking a name server (a label longer than 63 characters).
TEST(DestinationTest, SystemResolver) {
  platform::netStartup();
  std::string verified;
  EXPECT_TRUE(setup::verifyDestination(setup::systemHostLookup(), "localhost", &verified));
  EXPECT_EQ(verified, "127.0.0.1");
  EXPECT_FALSE(setup::verifyDestination(setup::systemHostLookup(), std::string(70, 'x') + ".invalid", &verified));
}

}  // namespace
