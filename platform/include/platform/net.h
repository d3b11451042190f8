// Sockets: UDP datagrams, TCP client and server, readiness waits and host
// name lookup. Winsock 2 on win32, BSD sockets on posix.
//
// One error convention: a function that fails returns kInvalidSocket, -1 or
// false, and lastNetError() gives the system's error code for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Socket = std::intptr_t;
constexpr Socket kInvalidSocket = -1;

// Starts the socket library. On win32 asks for version 2.2, then 2.1, 2.0
// and 1.1; the outcome of the last attempt is not examined (returns the
// version word that was granted, 0 if none). Does nothing on posix.
int netStartup();

int lastNetError();
// True when the last failed socket call failed because the peer reset or
// aborted the connection (a listener closed with the connection still
// queued resets it).
bool lastNetErrorWasReset();

// An IPv4 address with its port, both in host byte order.
struct Endpoint {
  std::uint32_t address = 0;  // host byte order: 127.0.0.1 is 0x7f000001
  std::uint16_t port = 0;
};

// inet_addr() as the system has it (it also takes "1.2.3", "0x7f.0.0.1" and
// the like). Returns false for text it refuses and for 255.255.255.255,
// which inet_addr cannot tell from its error value.
bool inetAddr(const std::string& text, std::uint32_t* address);

// Dotted text of a host-order address: 0x7f000001 -> "127.0.0.1".
std::string dottedAddress(std::uint32_t address);

// gethostbyname(): the first IPv4 address of a name.
bool lookupHost(const std::string& name, std::uint32_t* address);

// This machine's host name (gethostname), empty when it cannot be had.
std::string hostName();

// A stand-in for the system's resolver, for programs that must not send a
// name query at all whatever text they are given (the fuzz targets):
// lookupHost and hostName ask it instead of the system while it is set.
class NameResolver {
 public:
  virtual ~NameResolver() = default;
  virtual bool lookupHost(const std::string& name, std::uint32_t* address) = 0;
  virtual std::string hostName() = 0;
};
// Null gives the system's resolver back. Set it before any lookup, from
// the thread that makes them.
void setNameResolver(NameResolver* resolver);
NameResolver* nameResolver();

// The first IPv4 address of this machine's host name.
bool ownAddress(std::uint32_t* address);

// UDP. udpOpen makes an unbound socket (the system picks the source port
// at the first send); udpBind binds to address:port (address 0 = any).
Socket udpOpen();
Socket udpBind(std::uint32_t address, std::uint16_t port);
// Returns the number of bytes sent, or -1.
int udpSendTo(Socket s, const Endpoint& to, const void* data, std::size_t length);
// Returns the number of bytes received (0 for an empty datagram), or -1.
int udpReceive(Socket s, void* buffer, std::size_t capacity, Endpoint* from);

// TCP. tcpListen binds and listens (address 0 = any; SO_REUSEADDR on posix
// so tests can rebind at once). tcpAccept returns the peer in *peer.
Socket tcpListen(std::uint32_t address, std::uint16_t port, int backlog);
Socket tcpAccept(Socket listener, Endpoint* peer);
// The same listener in two steps, for callers that report a failed socket
// and a failed bind apart: tcpOpen makes the socket; tcpBindListen allows
// address reuse (SO_REUSEADDR on every target), binds and listens. On
// failure tcpBindListen leaves the socket open for the caller to close.
Socket tcpOpen();
bool tcpBindListen(Socket s, std::uint32_t address, std::uint16_t port, int backlog);
// A TCP socket bound to address:port (port 0: the system chooses) that does
// not listen: while it is open nobody else can take the port, and
// connections to it are refused. Child processes do not inherit it, so the
// port is free again once it is closed.
Socket tcpBindOnly(std::uint32_t address, std::uint16_t port);
// Connects with a bound on the wait (milliseconds, < 0 waits as long as the
// system does).
Socket tcpConnect(const Endpoint& to, int timeoutMs);
// The same from a chosen local address (host byte order; 0 lets the system
// choose), so a client can come from 127.0.0.5 rather than 127.0.0.1.
Socket tcpConnectFrom(std::uint32_t sourceAddress, const Endpoint& to, int timeoutMs);
// Sends or receives once; returns bytes moved, 0 on an orderly close (receive), -1 on error.
int tcpSend(Socket s, const void* data, std::size_t length);
int tcpReceive(Socket s, void* buffer, std::size_t capacity);

// Bounds every later blocking send on the socket to timeoutMs: a send that
// cannot go on for that long fails (or returns what it moved) instead of
// waiting for a peer that does not read.
bool setSendTimeout(Socket s, int timeoutMs);

// The local port a socket is bound to (0 when unknown): lets tests bind port 0.
std::uint16_t localPort(Socket s);

// Waits until one of the sockets is readable or the time-out passes
// (milliseconds; 0 polls). Returns the readable ones in *ready; returns the
// count, 0 on time-out, -1 on error.
int waitReadable(const std::vector<Socket>& sockets, int timeoutMs, std::vector<Socket>* ready);

void closeSocket(Socket s);

}  // namespace platform
