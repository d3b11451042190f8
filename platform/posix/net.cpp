// BSD sockets behind platform/net.h.
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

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

// Opens and binds in one step for udpBind, tcpListen and tcpBindOnly. On failure no descriptor is
// left open, and errno still tells why.
Socket bound(int type, std::uint32_t address, std::uint16_t port, bool reuse) {
  int fd = ::socket(AF_INET, type, 0);
  if (fd < 0) return kInvalidSocket;
  if (reuse) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in sa = toSockaddr(Endpoint{address, port});
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    // close may overwrite errno, which lastNetError reads afterwards, so the bind error is carried
    // across it.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return kInvalidSocket;
  }
  return fd;
}

}  // namespace

int netStartup() { return 0x0202; }

// Reads the thread's errno, so it must be called straight after the failing call, before another
// library call changes it.
int lastNetError() { return errno; }

bool lastNetErrorWasReset() { return errno == ECONNRESET || errno == EPIPE || errno == ECONNABORTED; }

bool inetAddr(const std::string& text, std::uint32_t* address) {
  in_addr_t a = ::inet_addr(text.c_str());
  if (a == INADDR_NONE) return false;
  *address = ntohl(a);
  return true;
}

bool lookupHost(const std::string& name, std::uint32_t* address) {
  // A resolver that has been set answers in place of the system, here and in hostName.
  if (NameResolver* resolver = nameResolver()) return resolver->lookupHost(name, address);
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. Only the
  // first result is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
  *address = ntohl(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(res);
  return true;
}

std::string hostName() {
  if (NameResolver* resolver = nameResolver()) return resolver->hostName();
  // The buffer starts zeroed and gethostname is told it is one byte shorter, so the name is
  // terminated even if it was cut off.
  char buf[256] = {0};
  if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
  return buf;
}

Socket udpOpen() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  return fd < 0 ? kInvalidSocket : fd;
}

Socket udpBind(std::uint32_t address, std::uint16_t port) {
  return bound(SOCK_DGRAM, address, port, false);
}

int udpSendTo(Socket s, const Endpoint& to, const void* data, std::size_t length) {
  sockaddr_in sa = toSockaddr(to);
  ssize_t n = ::sendto(static_cast<int>(s), data, length, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  return n < 0 ? -1 : static_cast<int>(n);
}

// An empty datagram gives 0, which is not an error; failure is -1 and leaves from untouched.
int udpReceive(Socket s, void* buffer, std::size_t capacity, Endpoint* from) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ssize_t n = ::recvfrom(static_cast<int>(s), buffer, capacity, 0, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) return -1;
  if (from) *from = fromSockaddr(sa);
  return static_cast<int>(n);
}

Socket tcpListen(std::uint32_t address, std::uint16_t port, int backlog) {
  // Address reuse lets a restarted server take its port again while old connections still linger
  // in TIME_WAIT.
  Socket s = bound(SOCK_STREAM, address, port, true);
  if (s == kInvalidSocket) return s;
  if (::listen(static_cast<int>(s), backlog) != 0) {
    int saved = errno;
    ::close(static_cast<int>(s));
    errno = saved;
    return kInvalidSocket;
  }
  return s;
}

Socket tcpOpen() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  return fd < 0 ? kInvalidSocket : fd;
}

// Works on a socket the caller already owns, such as one from tcpOpen. On failure the socket stays
// open and closing it remains the caller's task.
bool tcpBindListen(Socket s, std::uint32_t address, std::uint16_t port, int backlog) {
  int one = 1;
  ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = toSockaddr(Endpoint{address, port});
  if (::bind(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return false;
  return ::listen(static_cast<int>(s), backlog) == 0;
}

// Takes the port without listening and without address reuse. Close-on-exec keeps a spawned
// program from inheriting the socket and holding the port longer than this process does.
Socket tcpBindOnly(std::uint32_t address, std::uint16_t port) {
  return bound(SOCK_STREAM | SOCK_CLOEXEC, address, port, false);
}

Socket tcpAccept(Socket listener, Endpoint* peer) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int fd = ::accept(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&sa), &len);
  if (fd < 0) return kInvalidSocket;
  if (peer) *peer = fromSockaddr(sa);
  return fd;
}

Socket tcpConnect(const Endpoint& to, int timeoutMs) { return tcpConnectFrom(0, to, timeoutMs); }

// A source address of 0 leaves the choice to the system. A negative timeout blocks in connect; any
// other value connects in non-blocking mode and waits at most that many milliseconds. The socket
// returned is back in its original mode, and a failure closes it with errno kept.
Socket tcpConnectFrom(std::uint32_t sourceAddress, const Endpoint& to, int timeoutMs) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return kInvalidSocket;
  if (sourceAddress != 0) {
    // Port 0 lets the system pick a free local port; only the address is fixed.
    sockaddr_in local = toSockaddr(Endpoint{sourceAddress, 0});
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      return kInvalidSocket;
    }
  }
  sockaddr_in sa = toSockaddr(to);
  if (timeoutMs < 0) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      return kInvalidSocket;
    }
    return fd;
  }
  int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  // EINPROGRESS means the connection is still being made. Any other error skips the wait and goes
  // to the common clean-up below, while an immediate success needs no wait.
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = ::poll(&p, 1, timeoutMs);
    if (rc == 1) {
      // Becoming writable only says that the attempt is over, not that it succeeded. The outcome
      // is in SO_ERROR, which is copied to errno so that a refused connection is reported as such.
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      rc = err == 0 ? 0 : -1;
      if (err) errno = err;
    } else {
      // poll returns 0 on a timeout without setting errno, so the reason is supplied here.
      if (rc == 0) errno = ETIMEDOUT;
      rc = -1;
    }
  }
  if (rc != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return kInvalidSocket;
  }
  ::fcntl(fd, F_SETFL, flags);
  return fd;
}

int tcpSend(Socket s, const void* data, std::size_t length) {
  // With MSG_NOSIGNAL a connection closed by the peer gives EPIPE, which lastNetErrorWasReset
  // recognises, instead of a SIGPIPE that would end the process. The count returned may be less
  // than length.
  ssize_t n = ::send(static_cast<int>(s), data, length, MSG_NOSIGNAL);
  return n < 0 ? -1 : static_cast<int>(n);
}

int tcpReceive(Socket s, void* buffer, std::size_t capacity) {
  // A result of 0 for a non-empty buffer means that the peer has closed its sending side.
  ssize_t n = ::recv(static_cast<int>(s), buffer, capacity, 0);
  return n < 0 ? -1 : static_cast<int>(n);
}

bool setSendTimeout(Socket s, int timeoutMs) {
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. Zero means
  // no timeout at all.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// Tells which port the system chose after a bind to port 0. A result of 0 means the query failed.
std::uint16_t localPort(Socket s) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

// Returns how many sockets are ready, 0 on timeout and -1 on error. ready may be null when the
// count is enough; otherwise it is emptied even on timeout or error, so no earlier result
// survives.
int waitReadable(const std::vector<Socket>& sockets, int timeoutMs, std::vector<Socket>* ready) {
  // A wait on a few sockets, as the programs make it once per datagram,
  // needs no allocation.
  constexpr std::size_t kOnStack = 8;
  pollfd onStack[kOnStack];
  std::vector<pollfd> onHeap;
  pollfd* fds = onStack;
  if (sockets.size() > kOnStack) {
    onHeap.resize(sockets.size());
    fds = onHeap.data();
  }
  for (std::size_t i = 0; i < sockets.size(); ++i) fds[i] = pollfd{static_cast<int>(sockets[i]), POLLIN, 0};
  int rc = ::poll(fds, sockets.size(), timeoutMs);
  if (ready) ready->clear();
  if (rc <= 0) return rc < 0 ? -1 : 0;
  int count = 0;
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    const pollfd& p = fds[i];
    // Errors and hang-ups count as readable, since the next receive will not block and reports
    // them to the caller.
    if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
      if (ready) ready->push_back(p.fd);
      ++count;
    }
  }
  return count;
}

void closeSocket(Socket s) {
  if (s != kInvalidSocket) ::close(static_cast<int>(s));
}

}  // namespace platform
