// The syslog port check and the HTTP port proposal and check, against
// ports a fake holds and against real sockets on this machine.
#include "setup/server_ports.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/net.h"
#include "setup/setup_startup.h"
#include "setup_fakes.h"

namespace {

using testsupport::writeFile;

// Checks the syslog UDP port check and the choice and checking of an HTTP port. The syslog check
// returns an empty string when it passes and a complete message when it does not, so the tests
// compare its result directly. The fake probe records each bind and connect it is asked for, which
// shows whether a bad value was turned away before a socket was tried. Two tests use the system's
// own probe against real loopback sockets. Expected messages go through the same wrapper as the
// real ones, so what is pinned here is their wording.
std::string message(const std::string& lines) { return setup::setupStartupMessage(lines); }

const std::string kInvalid = message(
    "Invalid \"system/syslog.cnf\" file.\nCannot determine Syslog UDP Port Number.\n"
    "Installation may be corrupt. Re-install if needed.\n");

class ServerPortsTest : public setuptest::InFolderTest {
 protected:
  setuptest::FakePorts ports;
};

TEST_F(ServerPortsTest, SyslogPortCheckReadsTheServersSettings) {
  EXPECT_EQ(setup::syslogPortCheck(ports), "");  // no syslog.cnf: nothing to check
  // Without the file the check ends before it asks for a bind.
  EXPECT_TRUE(ports.udpBinds.empty());
  // The valid rows show that the key ignores letter case, that a tab may separate it from the
  // value and that the last line needs no line end. The invalid ones include 0 and 65536, just
  // outside the range 1 to 65535.
  const struct {
    const char* content;
    bool valid;
  } cases[] = {
      {"udp_port_number 514\n", true},
      {"UDP_Port_Number\t65535\nother 1\n", true},
      {"udp_port_number 1", true},
      {"udp_port_number 0\n", false},
      {"udp_port_number 65536\n", false},
      {"udp_port_number -5\n", false},
      {"udp_port_number 514x\n", false},
      {"udp_port_number\n", false},
      {"tcp_port_number 514\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    writeFile("syslog.cnf", c.content);
    EXPECT_EQ(setup::syslogPortCheck(ports), c.valid ? "" : kInvalid) << c.content;
  }
  // One bind for each valid row, in table order; the invalid rows never got as far as the probe.
  EXPECT_EQ(ports.udpBinds, (std::vector<int>{514, 65535, 1}));
}

TEST_F(ServerPortsTest, SyslogPortInUseOrNoSocket) {
  writeFile("syslog.cnf", "udp_port_number 5514\n");
  ports.udpTaken.insert(5514);
  EXPECT_EQ(setup::syslogPortCheck(ports),
            message("Cannot listen at Syslog UDP Port 5514\nCheck that another local copy of Vormetta is not running.\n"
                    "Verify that no other local process is using this UDP port.\n"
                    "Also, verify local virus protection and firewalls.\n"));
  // Port 5514 is still marked as taken, so this also shows that a missing socket is reported ahead
  // of a port in use.
  ports.noSocket = true;
  EXPECT_EQ(setup::syslogPortCheck(ports),
            message("Cannot create Syslog UDP socket.\nVerify that network services are operational.\n"
                    "Also, check local virus protection and firewalls.\n"));
  // A settings file that cannot be read (here a folder of that name).
  platform::removeFile("syslog.cnf");
  // A folder exists under the name but cannot be read as a file, which gives a message of its own:
  // an absent file passes and an empty one is invalid.
  ASSERT_TRUE(platform::makeDirectory("syslog.cnf"));
  ports.noSocket = false;
  EXPECT_EQ(setup::syslogPortCheck(ports),
            message("Cannot open the \"system/syslog.cnf\" file.\nVerify system permissions to read files.\n"
                    "Also, check local virus protection and firewalls.\n"));
}

TEST_F(ServerPortsTest, SyslogPortTakenByARealReceiver) {
  platform::netStartup();
  platform::Socket receiver = platform::udpBind(0x7f000001u, 0);
  ASSERT_NE(receiver, platform::kInvalidSocket);
  const int port = platform::localPort(receiver);
  writeFile("syslog.cnf", "udp_port_number " + std::to_string(port) + "\n");
  const std::string taken = setup::syslogPortCheck(setup::systemPortProbe());
  EXPECT_NE(taken.find("Cannot listen at Syslog UDP Port " + std::to_string(port) + "\n"), std::string::npos) << taken;
  platform::closeSocket(receiver);
  // The check closes its own socket: it passes twice in a row.
  EXPECT_EQ(setup::syslogPortCheck(setup::systemPortProbe()), "");
  EXPECT_EQ(setup::syslogPortCheck(setup::systemPortProbe()), "");
}

TEST_F(ServerPortsTest, ProposalWithEveryPortTakenIs80AndRefused) {
  ports.everyPortTaken = true;
  EXPECT_EQ(setup::proposedHttpPort(ports), "80");
  // This is the order of preference. After all seven are refused the proposal falls back to 80, so
  // a proposed port is not proof of a free one.
  EXPECT_EQ(ports.connects, (std::vector<int>{80, 88, 888, 8888, 880, 8880, 8080}));
  EXPECT_FALSE(setup::httpPortAccepted(ports, "80"));
}

TEST_F(ServerPortsTest, ProposalIsTheFirstFreePort) {
  ports.listening = {80, 88, 888};
  EXPECT_EQ(setup::proposedHttpPort(ports), "8888");
  ports.listening.clear();
  EXPECT_EQ(setup::proposedHttpPort(ports), "80");
  ports.noSocket = true;  // no socket refuses every port
  EXPECT_EQ(setup::proposedHttpPort(ports), "80");
  EXPECT_FALSE(setup::httpPortAccepted(ports, "80"));
}

TEST_F(ServerPortsTest, PortTextMustBeANumberInRange) {
  for (const char* text : {"", "0", "65536", "-80", "80x", " 80", "abc", "999999"}) {
    // Cleared for each text, so that an empty list means this very text was refused without a
    // connect.
    ports.connects.clear();
    EXPECT_FALSE(setup::httpPortAccepted(ports, text)) << text;
    EXPECT_TRUE(ports.connects.empty()) << text;
  }
  for (const char* text : {"1", "8888", "65535"}) EXPECT_TRUE(setup::httpPortAccepted(ports, text)) << text;
}

TEST_F(ServerPortsTest, PortCheckAgainstARealListener) {
  platform::netStartup();
  platform::Socket listener = platform::tcpListen(0x7f000001u, 0, 4);
  ASSERT_NE(listener, platform::kInvalidSocket);
  const std::string port = std::to_string(platform::localPort(listener));
  EXPECT_FALSE(setup::httpPortAccepted(setup::systemPortProbe(), port));
  platform::closeSocket(listener);
  // The same number is accepted once nothing listens on it, so the refusal above came from the
  // listener.
  EXPECT_TRUE(setup::httpPortAccepted(setup::systemPortProbe(), port));
}

}  // namespace
