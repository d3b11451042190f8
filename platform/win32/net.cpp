// Winsock 2 behind platform/net.h.
#include "platform/net.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>

namespace platform {

namespace {

// Provides IPv4 UDP and TCP sockets and name lookup over Winsock. netStartup has to succeed before
// the socket calls work. Endpoints hold address and port in host byte order; toSockaddr and
// fromSockaddr swap them on the way to and from the system. Failed socket calls return
// kInvalidSocket, -1, false or, for localPort, 0, and leave the reason in the thread's Winsock
// error, where lastNetError finds it.
sockaddr_in toSockaddr(const Endpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(e.address);
  sa.sin_port = htons(e.port);
  return sa;
}

Endpoint fromSockaddr(const sockaddr_in& sa) {
  return Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

Socket wrap(SOCKET s) { return s == INVALID_SOCKET ? kInvalidSocket : static_cast<Socket>(s); }
SOCKET raw(Socket s) { return static_cast<SOCKET>(s); }

// closesocket can overwrite the thread's error, and the caller should see why the earlier step
// failed.
void closeKeepingError(SOCKET s) {
  int saved = WSAGetLastError();
  ::closesocket(s);
  WSASetLastError(saved);
}

// Creates and binds in one step, and closes the socket itself if binding fails. Port 0 lets the
// system choose one, which localPort can then report.
Socket bound(int type, int protocol, std::uint32_t address, std::uint16_t port) {
  SOCKET s = ::socket(AF_INET, type, protocol);
  if (s == INVALID_SOCKET) return kInvalidSocket;
  sockaddr_in sa = toSockaddr(Endpoint{address, port});
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    closeKeepingError(s);
    return kInvalidSocket;
  }
  return wrap(s);
}

}  // namespace

// Asks for the newest version first and stops at the first one accepted. The result has the major
// version in its low byte, so 2.2 is 0x0202, or 514; 0 means that no version could be started.
int netStartup() {
  static const WORD versions[] = {MAKEWORD(2, 2), MAKEWORD(2, 1), MAKEWORD(2, 0), MAKEWORD(1, 1)};
  WSADATA data;
  for (WORD v : versions) {
    if (::WSAStartup(v, &data) == 0) return data.wVersion;
  }
  return 0;
}

int lastNetError() { return ::WSAGetLastError(); }

bool lastNetErrorWasReset() {
  int e = ::WSAGetLastError();
  return e == WSAECONNRESET || e == WSAECONNABORTED;
}

bool inetAddr(const std::string& text, std::uint32_t* address) {
  unsigned long a = ::inet_addr(text.c_str());
  if (a == INADDR_NONE) return false;
  *address = ntohl(a);
  return true;
}

bool lookupHost(const std::string& name, std::uint32_t* address) {
  // An installed resolver replaces the system lookup entirely: if it fails, gethostbyname is not
  // tried.
  if (NameResolver* resolver = nameResolver()) return resolver->lookupHost(name, address);
  hostent* h = ::gethostbyname(name.c_str());
  if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) return false;
  in_addr a;
  // Only the first address is used. It is copied because h points to storage owned by Winsock,
  // reached through a plain char pointer.
  std::memcpy(&a, h->h_addr_list[0], sizeof a);
  *address = ntohl(a.s_addr);
  return true;
}

std::string hostName() {
  if (NameResolver* resolver = nameResolver()) return resolver->hostName();
  char buf[256] = {0};
  // The last byte is held back, so the zeroed buffer stays terminated.
  if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
  return buf;
}

Socket udpOpen() { return wrap(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); }

Socket udpBind(std::uint32_t address, std::uint16_t port) {
  return bound(SOCK_DGRAM, IPPROTO_UDP, address, port);
}

int udpSendTo(Socket s, const Endpoint& to, const void* data, std::size_t length) {
  sockaddr_in sa = toSockaddr(to);
  int n = ::sendto(raw(s), static_cast<const char*>(data), static_cast<int>(length), 0,
                   reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  return n == SOCKET_ERROR ? -1 : n;
}

int udpReceive(Socket s, void* buffer, std::size_t capacity, Endpoint* from) {
  sockaddr_in sa{};
  int len = sizeof sa;
  int n = ::recvfrom(raw(s), static_cast<char*>(buffer), static_cast<int>(capacity), 0,
                     reinterpret_cast<sockaddr*>(&sa), &len);
  if (n == SOCKET_ERROR) {
    // A datagram larger than the buffer arrives cut, as on posix.
    if (::WSAGetLastError() != WSAEMSGSIZE) return -1;
    // The buffer is full at this point and the rest of the datagram is lost: 1500 bytes sent into
    // a buffer of 512 return 512.
    n = static_cast<int>(capacity);
  }
  if (from) *from = fromSockaddr(sa);
  return n;
}

Socket tcpListen(std::uint32_t address, std::uint16_t port, int backlog) {
  Socket s = bound(SOCK_STREAM, IPPROTO_TCP, address, port);
  if (s == kInvalidSocket) return s;
  if (::listen(raw(s), backlog) != 0) {
    closeKeepingError(raw(s));
    return kInvalidSocket;
  }
  return s;
}

Socket tcpOpen() { return wrap(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }

// Works on a socket the caller already has, such as one from tcpOpen. Unlike tcpListen it leaves
// the socket open on failure, so closing it remains the caller's job.
bool tcpBindListen(Socket s, std::uint32_t address, std::uint16_t port, int backlog) {
  BOOL one = TRUE;
  ::setsockopt(raw(s), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in sa = toSockaddr(Endpoint{address, port});
  if (::bind(raw(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return false;
  return ::listen(raw(s), backlog) == 0;
}

Socket tcpBindOnly(std::uint32_t address, std::uint16_t port) {
  Socket s = bound(SOCK_STREAM, IPPROTO_TCP, address, port);
  // Keeps child processes from inheriting the socket, which would hold the port after this process
  // closes it.
  if (s != kInvalidSocket) ::SetHandleInformation(reinterpret_cast<HANDLE>(raw(s)), HANDLE_FLAG_INHERIT, 0);
  return s;
}

Socket tcpAccept(Socket listener, Endpoint* peer) {
  sockaddr_in sa{};
  int len = sizeof sa;
  SOCKET c = ::accept(raw(listener), reinterpret_cast<sockaddr*>(&sa), &len);
  if (c == INVALID_SOCKET) return kInvalidSocket;
  if (peer) *peer = fromSockaddr(sa);
  return wrap(c);
}

Socket tcpConnect(const Endpoint& to, int timeoutMs) { return tcpConnectFrom(0, to, timeoutMs); }

// A negative timeout means a plain blocking connect, and a source address of 0 leaves the choice
// of local address to the system. On every failure the socket is closed here.
Socket tcpConnectFrom(std::uint32_t sourceAddress, const Endpoint& to, int timeoutMs) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kInvalidSocket;
  if (sourceAddress != 0) {
    // Port 0 fixes the local address only; the system picks the port.
    sockaddr_in local = toSockaddr(Endpoint{sourceAddress, 0});
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      closeKeepingError(s);
      return kInvalidSocket;
    }
  }
  sockaddr_in sa = toSockaddr(to);
  if (timeoutMs < 0) {
    if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      closeKeepingError(s);
      return kInvalidSocket;
    }
    return wrap(s);
  }
  // In non-blocking mode connect returns at once with WSAEWOULDBLOCK, so that select below can
  // limit the wait.
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
  int rc = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (rc != 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set w, e;
    FD_ZERO(&w);
    FD_ZERO(&e);
    FD_SET(s, &w);
    // Winsock reports a failed connect in the exception set, not the write set. Without it a
    // refusal would look like a timeout.
    FD_SET(s, &e);
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    rc = ::select(0, nullptr, &w, &e, &tv);
    if (rc == 1 && FD_ISSET(s, &w)) {
      rc = 0;
    } else {
      int err = 0;
      int len = sizeof err;
      ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
      ::WSASetLastError(rc == 0 ? WSAETIMEDOUT : (err ? err : WSAECONNREFUSED));
      // Sends timeout and refusal into the common failure branch, where closeKeepingError
      // preserves the error just set.
      rc = -1;
    }
  }
  if (rc != 0) {
    closeKeepingError(s);
    return kInvalidSocket;
  }
  // Callers get a blocking socket, whichever way it was connected.
  u_long off = 0;
  ::ioctlsocket(s, FIONBIO, &off);
  return wrap(s);
}

// The count can be smaller than length, so the caller has to send the remainder itself.
int tcpSend(Socket s, const void* data, std::size_t length) {
  int n = ::send(raw(s), static_cast<const char*>(data), static_cast<int>(length), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

// A result of 0 for a non-empty buffer means the peer has closed its side in order; -1 is an
// error.
int tcpReceive(Socket s, void* buffer, std::size_t capacity) {
  int n = ::recv(raw(s), static_cast<char*>(buffer), static_cast<int>(capacity), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool setSendTimeout(Socket s, int timeoutMs) {
  // Winsock takes 0 as no timeout at all, so zero and negative values become 1 ms.
  DWORD ms = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 1;
  return ::setsockopt(raw(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms) == 0;
}

std::uint16_t localPort(Socket s) {
  sockaddr_in sa{};
  int len = sizeof sa;
  if (::getsockname(raw(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

// A negative timeout waits without limit, and 0 only polls. An empty list gives -1, because
// Winsock rejects a select with no sockets.
int waitReadable(const std::vector<Socket>& sockets, int timeoutMs, std::vector<Socket>* ready) {
  fd_set r;
  FD_ZERO(&r);
  for (Socket s : sockets) FD_SET(raw(s), &r);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  if (ready) ready->clear();
  int rc = ::select(0, &r, nullptr, nullptr, timeoutMs < 0 ? nullptr : &tv);
  if (rc == SOCKET_ERROR) return -1;
  if (rc == 0) return 0;
  int count = 0;
  // select has reduced r to the readable sockets. Walking the caller's list keeps its order in
  // ready; a socket listed twice is also counted twice.
  for (Socket s : sockets) {
    if (FD_ISSET(raw(s), &r)) {
      if (ready) ready->push_back(s);
      ++count;
    }
  }
  return count;
}

void closeSocket(Socket s) {
  if (s != kInvalidSocket) ::closesocket(raw(s));
}

}  // namespace platform
