/*
 * Exercises the socket layer over the loopback address, with both ends of every connection in a
 * single thread. Listeners and receivers are bound to port 0, the system picks a free port, and
 * localPort tells the sender where to go, so no fixed port can clash. Waits and connects carry
 * time limits, so that a lost datagram or a missing peer does not hang the run. Addresses are
 * numbers with the first octet on top, as in 0x7f000001 for 127.0.0.1.
 */
#include "platform/net.h"

#include <gtest/gtest.h>

#include "test_support.h"

#include <cstring>

namespace {

using platform::Endpoint;

class NetTest : public ::testing::Test {
 protected:
  // Windows requires its socket library to be started before other socket calls. This runs before
  // each test, so the call has to bear repetition.
  void SetUp() override { platform::netStartup(); }
};

TEST_F(NetTest, InetAddrTakesTheSystemsForms) {
  std::uint32_t a = 0;
  ASSERT_TRUE(platform::inetAddr("10.1.2.3", &a));
  EXPECT_EQ(a, 0x0a010203u);
  // The last part fills all the bytes that remain: 1.2.3 becomes 1.2.0.3.
  ASSERT_TRUE(platform::inetAddr("1.2.3", &a));  // inet_addr's short form
  EXPECT_EQ(a, 0x01020003u);
  ASSERT_TRUE(platform::inetAddr("0x7f.0.0.1", &a));
  EXPECT_EQ(a, 0x7f000001u);
  EXPECT_FALSE(platform::inetAddr("host.example", &a));
  EXPECT_EQ(platform::dottedAddress(0x7f000001u), "127.0.0.1");
}

TEST_F(NetTest, LookupOfLocalhostAndOwnAddress) {
  std::uint32_t a = 0;
  ASSERT_TRUE(platform::lookupHost("localhost", &a));
  EXPECT_EQ(a >> 24, 127u);
  EXPECT_FALSE(platform::hostName().empty());
  EXPECT_FALSE(platform::lookupHost(testsupport::kUnresolvableHost, &a));
  EXPECT_FALSE(platform::lookupHost(testsupport::kShortUnresolvableHost, &a));
}

TEST_F(NetTest, UdpDatagramKeepsItsBytes) {
  platform::Socket rx = platform::udpBind(0x7f000001, 0);
  ASSERT_NE(rx, platform::kInvalidSocket);
  std::uint16_t port = platform::localPort(rx);
  ASSERT_NE(port, 0);
  platform::Socket tx = platform::udpOpen();
  ASSERT_NE(tx, platform::kInvalidSocket);
  const char msg[] = "<14>hello\0";
  // Ten bytes are the nine visible characters and the zero written in the literal. Its arrival
  // shows that the length counts, not the end of a string.
  ASSERT_EQ(platform::udpSendTo(tx, Endpoint{0x7f000001, port}, msg, 10), 10);
  std::vector<platform::Socket> ready;
  // Waiting first keeps the receive below from blocking if the datagram does not come.
  ASSERT_EQ(platform::waitReadable({rx}, 5000, &ready), 1);
  char buf[64];
  Endpoint from;
  ASSERT_EQ(platform::udpReceive(rx, buf, sizeof buf, &from), 10);
  EXPECT_EQ(std::memcmp(buf, msg, 10), 0);
  EXPECT_EQ(from.address, 0x7f000001u);
  platform::closeSocket(tx);
  platform::closeSocket(rx);
}

TEST_F(NetTest, WaitReadableTimesOut) {
  platform::Socket rx = platform::udpBind(0x7f000001, 0);
  std::vector<platform::Socket> ready;
  // A limit of 0 only polls and returns at once.
  EXPECT_EQ(platform::waitReadable({rx}, 0, &ready), 0);
  EXPECT_TRUE(ready.empty());
  platform::closeSocket(rx);
}

TEST_F(NetTest, TcpConnectSendReceiveClose) {
  platform::Socket l = platform::tcpListen(0x7f000001, 0, 4);
  ASSERT_NE(l, platform::kInvalidSocket);
  std::uint16_t port = platform::localPort(l);
  // Connecting before the accept works in one thread because the system completes the connection
  // in the listener's queue.
  platform::Socket c = platform::tcpConnect(Endpoint{0x7f000001, port}, 5000);
  ASSERT_NE(c, platform::kInvalidSocket);
  Endpoint peer;
  platform::Socket s = platform::tcpAccept(l, &peer);
  ASSERT_NE(s, platform::kInvalidSocket);
  EXPECT_EQ(peer.address, 0x7f000001u);
  ASSERT_EQ(platform::tcpSend(c, "abc", 3), 3);
  char buf[8];
  ASSERT_EQ(platform::tcpReceive(s, buf, sizeof buf), 3);
  platform::closeSocket(c);
  // After the peer has closed, 0 marks the end of the stream.
  EXPECT_EQ(platform::tcpReceive(s, buf, sizeof buf), 0);  // orderly close
  platform::closeSocket(s);
  platform::closeSocket(l);
}

TEST_F(NetTest, SendTimeOutEndsASendToAPeerThatDoesNotRead) {
  platform::Socket l = platform::tcpListen(0x7f000001, 0, 1);
  ASSERT_NE(l, platform::kInvalidSocket);
  platform::Socket c = platform::tcpConnect(Endpoint{0x7f000001, platform::localPort(l)}, 5000);
  ASSERT_NE(c, platform::kInvalidSocket);
  platform::Socket s = platform::tcpAccept(l, nullptr);  // never reads
  ASSERT_NE(s, platform::kInvalidSocket);
  ASSERT_TRUE(platform::setSendTimeout(c, 200));
  // Without the time-out one of these sends would block for ever once the
  // connection's buffers are full; with it a send fails or comes back short.
  std::vector<char> block(1 << 20, 'x');
  bool ended = false;
  // The bound of 512 blocks of 1 MiB ends the test even if every send succeeds.
  for (int i = 0; i < 512 && !ended; ++i) {
    // An error and a short count both differ from the block size, so one comparison covers the
    // two.
    ended = platform::tcpSend(c, block.data(), block.size()) != static_cast<int>(block.size());
  }
  EXPECT_TRUE(ended);
  platform::closeSocket(s);
  platform::closeSocket(c);
  platform::closeSocket(l);
}

TEST_F(NetTest, TcpConnectToClosedPortFails) {
  // The port stays held by a socket that does not listen, so nothing else
  // can take it while the test connects.
  platform::Socket held = platform::tcpBindOnly(0x7f000001, 0);
  ASSERT_NE(held, platform::kInvalidSocket);
  std::uint16_t port = platform::localPort(held);
  ASSERT_NE(port, 0);
  EXPECT_EQ(platform::tcpConnect(Endpoint{0x7f000001, port}, 2000), platform::kInvalidSocket);
  // Asked right after the failed connect, before another network call can change the error.
  EXPECT_NE(platform::lastNetError(), 0);
  // Held without listening, the port cannot be listened on by another socket.
  EXPECT_EQ(platform::tcpListen(0x7f000001, port, 1), platform::kInvalidSocket);
  platform::closeSocket(held);
}

}  // namespace
