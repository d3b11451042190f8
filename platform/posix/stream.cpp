// Stream connections behind platform/stream.h: TCP over BSD sockets, TLS
// with OpenSSL.
//
// TLS runs OpenSSL over memory buffers and moves the bytes between them and
// the socket itself: every wait is then a poll() with the caller's bound,
// and every send goes out with MSG_NOSIGNAL, so a receiver that went away
// can never raise SIGPIPE in the sending program.
//
// libssl is opened on the first TLS connection rather than linked, for the
// reason posix/crypto.cpp gives for libcrypto: most runs of the programs
// never use it. The functions are declared by OpenSSL's own headers, so
// their types are checked at build time.
#include "platform/stream.h"

#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/syserror.h"
#include "portable/stream_reasons.h"

#ifndef VM_LIBSSL_NAME
#error "VM_LIBSSL_NAME: the file name of the libssl to open (set by platform/CMakeLists.txt)"
#endif

namespace platform {

namespace {

std::string errnoText(int code) {
  std::string text = systemErrorDescription(static_cast<unsigned long>(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : text;
}

// Waits until fd is ready for events or the deadline passes: 1 ready, 0
// time-out, -1 error.
int waitFor(int fd, short events, std::int64_t deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, remainingMs(deadline));
    if (rc < 0 && errno == EINTR) continue;
    return rc < 0 ? -1 : (rc == 0 ? 0 : 1);
  }
}

// Sends every byte within the deadline. 1 done, 0 time-out, -1 error (errno).
int sendBytes(int fd, const unsigned char* data, std::size_t length, std::int64_t deadline) {
  while (length > 0) {
    ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    int w = waitFor(fd, POLLOUT, deadline);
    if (w <= 0) return w;
  }
  return 1;
}

// Reads and drops what the peer sent, without waiting: true when the
// connection has ended (orderly close, reset or any other error).
bool drainShowsClosed(int fd, std::string* kept) {
  unsigned char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      if (kept) kept->append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

class TcpStream : public StreamConnection {
 public:
  TcpStream(Socket s, const Endpoint& to) : fd_(static_cast<int>(s)), to_(to) {}
  ~TcpStream() override { ::close(fd_); }

  bool sendAll(const void* data, std::size_t length, int timeoutMs, std::string* error) override {
    int rc = sendBytes(fd_, static_cast<const unsigned char*>(data), length, systemClock().monotonicMs() + timeoutMs);
    if (rc == 1) return true;
    if (error) *error = rc == 0 ? sendTimedOutText(to_, timeoutMs) : sendFailedText(to_, errnoText(errno));
    return false;
  }

  bool peerClosed() override { return drainShowsClosed(fd_, nullptr); }

 private:
  int fd_;
  Endpoint to_;
};

// The parts of libssl (and, through it, libcrypto) that a TLS client uses.
struct Libssl {
  decltype(&TLS_client_method) clientMethod = nullptr;
  decltype(&SSL_CTX_new) ctxNew = nullptr;
  decltype(&SSL_CTX_free) ctxFree = nullptr;
  decltype(&SSL_CTX_ctrl) ctxCtrl = nullptr;
  decltype(&SSL_CTX_set_verify) ctxSetVerify = nullptr;
  decltype(&SSL_CTX_load_verify_locations) ctxLoadVerify = nullptr;
  decltype(&SSL_CTX_use_certificate_chain_file) ctxUseChain = nullptr;
  decltype(&SSL_CTX_use_PrivateKey_file) ctxUseKey = nullptr;
  decltype(&SSL_CTX_check_private_key) ctxCheckKey = nullptr;
  decltype(&SSL_new) sslNew = nullptr;
  decltype(&SSL_free) sslFree = nullptr;
  decltype(&SSL_set_bio) setBio = nullptr;
  decltype(&SSL_set_connect_state) setConnectState = nullptr;
  decltype(&SSL_do_handshake) handshake = nullptr;
  decltype(&SSL_read) read = nullptr;
  decltype(&SSL_write) write = nullptr;
  decltype(&SSL_shutdown) shutdown = nullptr;
  decltype(&SSL_get_error) getError = nullptr;
  decltype(&SSL_ctrl) ctrl = nullptr;
  decltype(&SSL_get_verify_result) verifyResult = nullptr;
  decltype(&SSL_get1_peer_certificate) peerCertificate = nullptr;
  decltype(&SSL_version) version = nullptr;
  decltype(&BIO_new) bioNew = nullptr;
  decltype(&BIO_s_mem) bioMem = nullptr;
  decltype(&BIO_read) bioRead = nullptr;
  decltype(&BIO_write) bioWrite = nullptr;
  decltype(&BIO_ctrl) bioCtrl = nullptr;
  decltype(&X509_check_host) checkHost = nullptr;
  decltype(&X509_check_ip_asc) checkIp = nullptr;
  decltype(&X509_free) x509Free = nullptr;
  decltype(&X509_verify_cert_error_string) verifyErrorString = nullptr;
  decltype(&ERR_get_error) errGet = nullptr;
  decltype(&ERR_error_string_n) errString = nullptr;
  decltype(&ERR_clear_error) errClear = nullptr;
  bool loaded = false;
};

template <typename F>
bool resolve(void* library, const char* name, F* function) {
  *function = reinterpret_cast<F>(::dlsym(library, name));
  return *function != nullptr;
}

// Opened once, on first use, and kept for the life of the process.
const Libssl& libssl() {
  static const Libssl library = [] {
    Libssl l;
    void* h = ::dlopen(VM_LIBSSL_NAME, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return l;
    l.loaded = resolve(h, "TLS_client_method", &l.clientMethod) && resolve(h, "SSL_CTX_new", &l.ctxNew) &&
               resolve(h, "SSL_CTX_free", &l.ctxFree) && resolve(h, "SSL_CTX_ctrl", &l.ctxCtrl) &&
               resolve(h, "SSL_CTX_set_verify", &l.ctxSetVerify) &&
               resolve(h, "SSL_CTX_load_verify_locations", &l.ctxLoadVerify) &&
               resolve(h, "SSL_CTX_use_certificate_chain_file", &l.ctxUseChain) &&
               resolve(h, "SSL_CTX_use_PrivateKey_file", &l.ctxUseKey) &&
               resolve(h, "SSL_CTX_check_private_key", &l.ctxCheckKey) && resolve(h, "SSL_new", &l.sslNew) &&
               resolve(h, "SSL_free", &l.sslFree) && resolve(h, "SSL_set_bio", &l.setBio) &&
               resolve(h, "SSL_set_connect_state", &l.setConnectState) &&
               resolve(h, "SSL_do_handshake", &l.handshake) && resolve(h, "SSL_read", &l.read) &&
               resolve(h, "SSL_write", &l.write) && resolve(h, "SSL_shutdown", &l.shutdown) &&
               resolve(h, "SSL_get_error", &l.getError) && resolve(h, "SSL_ctrl", &l.ctrl) &&
               resolve(h, "SSL_get_verify_result", &l.verifyResult) &&
               resolve(h, "SSL_get1_peer_certificate", &l.peerCertificate) &&
               resolve(h, "SSL_version", &l.version) && resolve(h, "BIO_new", &l.bioNew) &&
               resolve(h, "BIO_s_mem", &l.bioMem) && resolve(h, "BIO_read", &l.bioRead) &&
               resolve(h, "BIO_write", &l.bioWrite) && resolve(h, "BIO_ctrl", &l.bioCtrl) &&
               resolve(h, "X509_check_host", &l.checkHost) && resolve(h, "X509_check_ip_asc", &l.checkIp) &&
               resolve(h, "X509_free", &l.x509Free) &&
               resolve(h, "X509_verify_cert_error_string", &l.verifyErrorString) &&
               resolve(h, "ERR_get_error", &l.errGet) && resolve(h, "ERR_error_string_n", &l.errString) &&
               resolve(h, "ERR_clear_error", &l.errClear);
    return l;
  }();
  return library;
}

// OpenSSL's queued error texts, oldest first, joined by "; "; the oldest
// error's code in *first when asked.
std::string opensslErrors(const Libssl& l, unsigned long* first = nullptr) {
  std::string text;
  if (first) *first = 0;
  while (unsigned long e = l.errGet()) {
    if (first && *first == 0) *first = e;
    char buffer[256];
    l.errString(e, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text;
}

std::string protocolName(int version) {
  switch (version) {
    case SSL3_VERSION: return "SSL 3.0";
    case TLS1_VERSION: return "TLS 1.0";
    case TLS1_1_VERSION: return "TLS 1.1";
    case TLS1_2_VERSION: return "TLS 1.2";
    case TLS1_3_VERSION: return "TLS 1.3";
    default: return "protocol " + std::to_string(version);
  }
}

// The chain verdict of OpenSSL in this system's words.
CertificateRefusal refusalOf(long verifyResult) {
  switch (verifyResult) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return CertificateRefusal::Untrusted;
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return CertificateRefusal::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return CertificateRefusal::NotYetValid;
    default:
      return CertificateRefusal::Other;
  }
}

class TlsStream : public StreamConnection {
 public:
  TlsStream(const Libssl& l, int fd, const Endpoint& to) : l_(l), fd_(fd), to_(to) {}
  ~TlsStream() override {
    if (ssl_) {
      // A close_notify if it goes out at once; the receiver learns of the
      // end from the closed socket either way.
      if (established_) {
        l_.shutdown(ssl_);
        flush(systemClock().monotonicMs());
      }
      l_.sslFree(ssl_);  // frees both memory buffers with it
    }
    if (ctx_) l_.ctxFree(ctx_);
    ::close(fd_);
  }

  // Sets up the context and runs the handshake and every check; false with
  // the reason in *error.
  bool open(const TlsSettings& tls, std::int64_t deadline, int timeoutMs, std::string* error) {
    const std::string name = effectiveServerName(to_, tls.serverName);
    l_.errClear();
    ctx_ = l_.ctxNew(l_.clientMethod());
    if (!ctx_) return fail(error, handshakeFailedText(to_, "cannot set up TLS: " + opensslErrors(l_)));
    l_.ctxCtrl(ctx_, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    l_.ctxSetVerify(ctx_, SSL_VERIFY_PEER, nullptr);
    // Only the CA file: the system's default trust store is never loaded.
    if (l_.ctxLoadVerify(ctx_, tls.caFile.c_str(), nullptr) != 1) {
      return fail(error, "cannot use the CA file " + tls.caFile + ": " + opensslErrors(l_));
    }
    if (!tls.certFile.empty() || !tls.keyFile.empty()) {
      const std::string& keyFile = tls.keyFile.empty() ? tls.certFile : tls.keyFile;
      if (l_.ctxUseChain(ctx_, tls.certFile.c_str()) != 1 ||
          l_.ctxUseKey(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || l_.ctxCheckKey(ctx_) != 1) {
        return fail(error, "cannot use the client certificate " + tls.certFile + " with the key " + keyFile + ": " +
                               opensslErrors(l_));
      }
    }
    ssl_ = l_.sslNew(ctx_);
    BIO* in = l_.bioNew(l_.bioMem());
    BIO* out = l_.bioNew(l_.bioMem());
    if (!ssl_ || !in || !out) return fail(error, handshakeFailedText(to_, "out of memory"));
    l_.setBio(ssl_, in, out);
    in_ = in;
    out_ = out;
    l_.setConnectState(ssl_);
    std::uint32_t address = 0;
    const bool isAddress = parseDottedQuad(name, &address);
    // The name a receiver with several certificates picks by; an address
    // is never sent there.
    if (!isAddress) {
      l_.ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(name.c_str()));
    }

    for (;;) {
      int rc = l_.handshake(ssl_);
      if (!flush(deadline)) return fail(error, sendError_.empty() ? timedOutText(to_, timeoutMs) : sendError_);
      if (rc == 1) break;
      int e = l_.getError(ssl_, rc);
      if (e == SSL_ERROR_WANT_READ) {
        int got = receive(deadline);
        if (got == 0) return fail(error, timedOutText(to_, timeoutMs));
        if (got < 0) return fail(error, handshakeFailed());
        continue;
      }
      return fail(error, handshakeFailed());
    }
    const int version = l_.version(ssl_);
    if (version < TLS1_2_VERSION) return fail(error, oldProtocolText(to_, protocolName(version)));
    if (l_.verifyResult(ssl_) != X509_V_OK) return fail(error, handshakeFailed());

    X509* peer = l_.peerCertificate(ssl_);
    if (!peer) return fail(error, handshakeFailedText(to_, "the receiver showed no certificate"));
    int match = isAddress ? l_.checkIp(peer, name.c_str(), 0)
                          : l_.checkHost(peer, name.c_str(), name.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
    l_.x509Free(peer);
    if (match != 1) return fail(error, certificateRefusedText(to_, CertificateRefusal::WrongName, name));
    established_ = true;
    return true;
  }

  bool sendAll(const void* data, std::size_t length, int timeoutMs, std::string* error) override {
    const std::int64_t deadline = systemClock().monotonicMs() + timeoutMs;
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
      // At most 16 KiB a record; a retried write must offer the same bytes.
      const int chunk = static_cast<int>(length < 16384 ? length : 16384);
      l_.errClear();
      int rc = l_.write(ssl_, p, chunk);
      if (!flush(deadline)) return fail(error, sendError_.empty() ? sendTimedOutText(to_, timeoutMs) : sendError_);
      if (rc > 0) {
        p += rc;
        length -= static_cast<std::size_t>(rc);
        continue;
      }
      int e = l_.getError(ssl_, rc);
      if (e == SSL_ERROR_WANT_READ) {
        int got = receive(deadline);
        if (got == 0) return fail(error, sendTimedOutText(to_, timeoutMs));
        if (got < 0) return fail(error, sendFailedText(to_, "the receiver closed the connection"));
        continue;
      }
      return fail(error, sendFailedText(to_, opensslErrors(l_)));
    }
    return true;
  }

  bool peerClosed() override {
    if (closed_) return true;
    std::string bytes;
    bool ended = drainShowsClosed(fd_, &bytes);
    if (!bytes.empty()) l_.bioWrite(in_, bytes.data(), static_cast<int>(bytes.size()));
    // Whatever arrived (tickets, alerts, data) goes through OpenSSL: a
    // close_notify or a fatal alert ends the connection too.
    unsigned char buffer[4096];
    for (;;) {
      l_.errClear();
      int rc = l_.read(ssl_, buffer, sizeof buffer);
      if (rc > 0) continue;
      int e = l_.getError(ssl_, rc);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) closed_ = true;
      break;
    }
    flush(systemClock().monotonicMs());
    if (ended) closed_ = true;
    return closed_;
  }

 private:
  bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
  }

  // The handshake's reason: the certificate check's verdict when there is
  // one, else OpenSSL's own texts.
  std::string handshakeFailed() {
    long verify = l_.verifyResult(ssl_);
    if (verify != X509_V_OK) {
      CertificateRefusal r = refusalOf(verify);
      l_.errClear();
      return certificateRefusedText(to_, r, std::string(),
                                    r == CertificateRefusal::Other ? l_.verifyErrorString(verify) : "");
    }
    unsigned long first = 0;
    std::string detail = opensslErrors(l_, &first);
    // The protocol versions did not meet: this side offers TLS 1.2 and newer only.
    const int reason = ERR_GET_REASON(first);
    if (first != 0 && ERR_GET_LIB(first) == ERR_LIB_SSL &&
        (reason == SSL_R_UNSUPPORTED_PROTOCOL || reason == SSL_R_TLSV1_ALERT_PROTOCOL_VERSION ||
         reason == SSL_R_WRONG_VERSION_NUMBER)) {
      return noModernProtocolText(to_, detail);
    }
    if (!receiveError_.empty()) detail = detail.empty() ? receiveError_ : detail + "; " + receiveError_;
    return handshakeFailedText(to_, detail.empty() ? "the receiver ended the handshake" : detail);
  }

  // Moves what OpenSSL wrote into its buffer to the socket; false on a
  // time-out or error (sendError_ then says which error).
  bool flush(std::int64_t deadline) {
    unsigned char buffer[16384 + 512];
    for (;;) {
      int n = l_.bioRead(out_, buffer, sizeof buffer);
      if (n <= 0) return true;
      int rc = sendBytes(fd_, buffer, static_cast<std::size_t>(n), deadline);
      if (rc == 1) continue;
      if (rc < 0) sendError_ = sendFailedText(to_, errnoText(errno));
      return false;
    }
  }

  // Waits for bytes from the socket and hands them to OpenSSL: 1 got some,
  // 0 time-out, -1 closed or failed.
  int receive(std::int64_t deadline) {
    int w = waitFor(fd_, POLLIN, deadline);
    if (w <= 0) return w;
    unsigned char buffer[16384];
    ssize_t n;
    do {
      n = ::recv(fd_, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      receiveError_ = n == 0 || errno == ECONNRESET ? handshakeEndedByReceiverText() : errnoText(errno);
      return -1;
    }
    l_.bioWrite(in_, buffer, static_cast<int>(n));
    return 1;
  }

  const Libssl& l_;
  int fd_;
  Endpoint to_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  BIO* in_ = nullptr;   // owned by ssl_
  BIO* out_ = nullptr;  // owned by ssl_
  bool established_ = false;
  bool closed_ = false;
  std::string sendError_;
  std::string receiveError_;
};

}  // namespace

std::unique_ptr<StreamConnection> connectTcpStream(const Endpoint& to, int timeoutMs, std::string* error) {
  Socket s = tcpConnect(to, timeoutMs);
  if (s == kInvalidSocket) {
    if (error) *error = connectFailedText(to, errnoText(errno));
    return nullptr;
  }
  return std::make_unique<TcpStream>(s, to);
}

std::unique_ptr<StreamConnection> connectTlsStream(const Endpoint& to, const TlsSettings& tls, int timeoutMs,
                                                   std::string* error) {
  const Libssl& l = libssl();
  if (!l.loaded) {
    if (error) *error = handshakeFailedText(to, std::string("cannot load ") + VM_LIBSSL_NAME);
    return nullptr;
  }
  if (tls.caFile.empty()) {
    if (error) *error = handshakeFailedText(to, "no CA file to check the receiver against");
    return nullptr;
  }
  const std::int64_t deadline = systemClock().monotonicMs() + timeoutMs;
  Socket s = tcpConnect(to, timeoutMs);
  if (s == kInvalidSocket) {
    if (error) *error = connectFailedText(to, errnoText(errno));
    return nullptr;
  }
  auto stream = std::make_unique<TlsStream>(l, static_cast<int>(s), to);
  if (!stream->open(tls, deadline, timeoutMs, error)) return nullptr;
  return stream;
}

}  // namespace platform
