// Stream connections behind platform/stream.h: TCP over Winsock 2, TLS
// through Schannel (SSPI) with the receiver's certificate checked by the
// CryptoAPI.
//
// Schannel is asked for manual validation and the check is ours, because
// the system's own proves too little on some systems (Wine accepts any
// certificate when validation is left to it, and its chain policy passes a
// chain that stops short of a root): the chain is built with the CA file's
// certificates in an additional store, its root must be one of them, its
// error bits must be clean apart from "untrusted root" (the CA file is
// trusted here, not in the system's store, which is never written), and
// the server name is matched against the certificate's names by our own
// rules. The protocol must be TLS 1.2 or newer.
//
// Sockets are non-blocking once connected; every wait is a select() with
// the caller's bound.
#include "platform/stream.h"

#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/clock.h"
#include "platform/syserror.h"
#include "portable/cert_files.h"
#include "portable/stream_reasons.h"

namespace platform {

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

std::string systemText(unsigned long code) {
  std::string text = systemErrorDescription(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", code);
  return text.empty() ? std::string("error ") + hex : text + " (" + hex + ")";
}

// 1 ready, 0 time-out, -1 error.
int waitFor(SOCKET s, bool forWrite, std::int64_t deadline) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  const int ms = remainingMs(deadline);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  int rc = ::select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &tv);
  return rc < 0 ? -1 : (rc == 0 ? 0 : 1);
}

// 1 done, 0 time-out, -1 error (WSAGetLastError).
int sendBytes(SOCKET s, const char* data, std::size_t length, std::int64_t deadline) {
  while (length > 0) {
    const int chunk = static_cast<int>(length < 0x100000 ? length : 0x100000);
    int n = ::send(s, data, chunk, 0);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) return -1;
    int w = waitFor(s, true, deadline);
    if (w <= 0) return w;
  }
  return 1;
}

// Reads what the peer sent without waiting, into *kept when given: true
// when the connection has ended.
bool drainShowsClosed(SOCKET s, std::string* kept) {
  char buffer[4096];
  for (;;) {
    int n = ::recv(s, buffer, sizeof buffer, 0);
    if (n > 0) {
      if (kept) kept->append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return true;
    return ::WSAGetLastError() != WSAEWOULDBLOCK;
  }
}

bool makeNonBlocking(SOCKET s) {
  u_long on = 1;
  return ::ioctlsocket(s, FIONBIO, &on) == 0;
}

class TcpStream : public StreamConnection {
 public:
  TcpStream(SOCKET s, const Endpoint& to) : s_(s), to_(to) {}
  ~TcpStream() override { ::closesocket(s_); }

  bool sendAll(const void* data, std::size_t length, int timeoutMs, std::string* error) override {
    int rc = sendBytes(s_, static_cast<const char*>(data), length, systemClock().monotonicMs() + timeoutMs);
    if (rc == 1) return true;
    if (error) {
      *error = rc == 0 ? sendTimedOutText(to_, timeoutMs) : sendFailedText(to_, systemText(::WSAGetLastError()));
    }
    return false;
  }

  bool peerClosed() override { return drainShowsClosed(s_, nullptr); }

 private:
  SOCKET s_;
  Endpoint to_;
};

bool readWholeFile(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *content = s.str();
  return true;
}

// The DNS names and IPv4 addresses of a certificate's subject alternative
// names, and its subject's common name.
struct CertificateNames {
  std::vector<std::string> dns;
  std::vector<std::uint32_t> addresses;
  std::string commonName;
};

CertificateNames namesOf(PCCERT_CONTEXT cert) {
  CertificateNames names;
  PCERT_EXTENSION ext = ::CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension,
                                            cert->pCertInfo->rgExtension);
  if (ext) {
    CERT_ALT_NAME_INFO* info = nullptr;
    DWORD size = 0;
    if (::CryptDecodeObjectEx(kEncoding, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                              CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size)) {
      for (DWORD i = 0; i < info->cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY& e = info->rgAltEntry[i];
        if (e.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && e.pwszDNSName) {
          std::string name;
          bool ascii = true;
          for (const wchar_t* p = e.pwszDNSName; *p; ++p) {
            if (*p > 0x7e || *p < 0x21) ascii = false;
            name.push_back(static_cast<char>(*p));
          }
          // A name outside printable ASCII can match no host name we take.
          if (ascii) names.dns.push_back(name);
        } else if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && e.IPAddress.cbData == 4) {
          const BYTE* b = e.IPAddress.pbData;
          names.addresses.push_back((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                    (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]));
        }
      }
      ::LocalFree(info);
    }
  }
  char cn[256] = {0};
  if (::CertGetNameStringA(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), cn, sizeof cn) > 1) {
    names.commonName = cn;
  }
  return names;
}

// The rules of OpenSSL's host check: an address matches only an IP
// address name; a host name matches the DNS names, or the common name
// when the certificate has no DNS name at all.
bool certificateNames(PCCERT_CONTEXT cert, const std::string& serverName) {
  const CertificateNames names = namesOf(cert);
  std::uint32_t address = 0;
  if (parseDottedQuad(serverName, &address)) {
    for (std::uint32_t a : names.addresses) {
      if (a == address) return true;
    }
    return false;
  }
  for (const std::string& pattern : names.dns) {
    if (dnsNameMatches(pattern, serverName)) return true;
  }
  return names.dns.empty() && !names.commonName.empty() && dnsNameMatches(names.commonName, serverName);
}

// A certificate with its private key from PEM files, for a receiver that
// asks for one. Schannel takes the key from a key container of the
// cryptographic provider, so the key is imported into a container of its
// own, made for this connection and deleted with it; no certificate store
// is written.
class ClientCertificate {
 public:
  ~ClientCertificate() {
    if (cert_) ::CertFreeCertificateContext(cert_);
    closeProvider();
    if (!container_.empty()) {
      HCRYPTPROV gone = 0;
      ::CryptAcquireContextA(&gone, container_.c_str(), MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, CRYPT_DELETEKEYSET);
    }
  }

  bool load(const std::string& certFile, const std::string& keyFile, std::string* why) {
    std::string text;
    if (!readWholeFile(certFile, &text)) return fail(why, "cannot read " + certFile);
    std::vector<std::string> certs = pemBlocks(text, {"CERTIFICATE"});
    if (certs.empty()) return fail(why, "no certificate in " + certFile);
    // X.509 alone: Wine's Schannel refuses a certificate context that also
    // names the PKCS #7 encoding.
    cert_ = ::CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(certs[0].data()),
                                           static_cast<DWORD>(certs[0].size()));
    if (!cert_) return fail(why, certFile + ": " + systemText(::GetLastError()));

    if (!readWholeFile(keyFile, &text)) return fail(why, "cannot read " + keyFile);
    std::string rsaKey;
    std::vector<std::string> keys = pemBlocks(text, {"PRIVATE KEY"});
    if (!keys.empty()) {
      if (!rsaKeyFromPkcs8(keys[0], &rsaKey)) return fail(why, keyFile + " holds no RSA key");
    } else {
      keys = pemBlocks(text, {"RSA PRIVATE KEY"});
      if (keys.empty()) return fail(why, "no unencrypted private key in " + keyFile);
      rsaKey = keys[0];
    }
    BYTE* blob = nullptr;
    DWORD blobSize = 0;
    if (!::CryptDecodeObjectEx(kEncoding, PKCS_RSA_PRIVATE_KEY, reinterpret_cast<const BYTE*>(rsaKey.data()),
                               static_cast<DWORD>(rsaKey.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob,
                               &blobSize)) {
      return fail(why, keyFile + ": " + systemText(::GetLastError()));
    }
    static LONG serial = 0;
    container_ = "vormetta-tls-client-" + std::to_string(::GetCurrentProcessId()) + "-" +
                 std::to_string(::InterlockedIncrement(&serial));
    bool ok = ::CryptAcquireContextA(&provider_, container_.c_str(), MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES,
                                     CRYPT_NEWKEYSET);
    if (!ok) container_.clear();
    // Exportable, because some Schannel implementations take the key out of
    // the provider to hand it to their TLS code.
    ok = ok && ::CryptImportKey(provider_, blob, blobSize, 0, CRYPT_EXPORTABLE, &key_);
    DWORD code = ::GetLastError();
    ::LocalFree(blob);
    if (!ok) return fail(why, keyFile + ": " + systemText(code));
    if (!keyFitsCertificate()) return fail(why, "the key is not the certificate's");
    // Closed now: some providers write the container's keys where Schannel
    // reads them only when the last handle to it goes.
    closeProvider();

    CRYPT_KEY_PROV_INFO info{};
    std::wstring container(container_.begin(), container_.end());
    std::string providerName = MS_ENH_RSA_AES_PROV_A;
    std::wstring provider(providerName.begin(), providerName.end());
    info.pwszContainerName = &container[0];
    info.pwszProvName = &provider[0];
    info.dwProvType = PROV_RSA_AES;
    info.dwKeySpec = AT_KEYEXCHANGE;
    if (!::CertSetCertificateContextProperty(cert_, CERT_KEY_PROV_INFO_PROP_ID, 0, &info)) {
      return fail(why, systemText(::GetLastError()));
    }
    return true;
  }

  PCCERT_CONTEXT context() const { return cert_; }

 private:
  static bool fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
  }

  void closeProvider() {
    if (key_) ::CryptDestroyKey(key_);
    if (provider_) ::CryptReleaseContext(provider_, 0);
    key_ = 0;
    provider_ = 0;
  }

  bool keyFitsCertificate() {
    DWORD size = 0;
    if (!::CryptExportPublicKeyInfo(provider_, AT_KEYEXCHANGE, kEncoding, nullptr, &size)) return false;
    std::vector<BYTE> buffer(size);
    auto* info = reinterpret_cast<CERT_PUBLIC_KEY_INFO*>(buffer.data());
    if (!::CryptExportPublicKeyInfo(provider_, AT_KEYEXCHANGE, kEncoding, info, &size)) return false;
    return ::CertComparePublicKeyInfo(kEncoding, &cert_->pCertInfo->SubjectPublicKeyInfo, info) != FALSE;
  }

  PCCERT_CONTEXT cert_ = nullptr;
  HCRYPTPROV provider_ = 0;
  HCRYPTKEY key_ = 0;
  std::string container_;
};

std::string protocolName(DWORD protocol) {
  if (protocol & SP_PROT_TLS1_3_CLIENT) return "TLS 1.3";
  if (protocol & SP_PROT_TLS1_2_CLIENT) return "TLS 1.2";
  if (protocol & SP_PROT_TLS1_1_CLIENT) return "TLS 1.1";
  if (protocol & SP_PROT_TLS1_0_CLIENT) return "TLS 1.0";
  if (protocol & SP_PROT_SSL3_CLIENT) return "SSL 3.0";
  if (protocol & SP_PROT_SSL2_CLIENT) return "SSL 2.0";
  char hex[32];
  std::snprintf(hex, sizeof hex, "protocol 0x%lX", static_cast<unsigned long>(protocol));
  return hex;
}

class TlsStream : public StreamConnection {
 public:
  TlsStream(SOCKET s, const Endpoint& to) : s_(s), to_(to) {}

  ~TlsStream() override {
    if (haveContext_) {
      if (established_) sendCloseNotify();
      ::DeleteSecurityContext(&context_);
    }
    if (haveCredentials_) ::FreeCredentialsHandle(&credentials_);
    if (caStore_) ::CertCloseStore(caStore_, 0);
    ::closesocket(s_);
  }

  bool open(const TlsSettings& tls, std::int64_t deadline, int timeoutMs, std::string* error) {
    const std::string name = effectiveServerName(to_, tls.serverName);
    std::string why;
    if (!loadCaFile(tls.caFile, &why)) return fail(error, why);
    if (!tls.certFile.empty() || !tls.keyFile.empty()) {
      const std::string& keyFile = tls.keyFile.empty() ? tls.certFile : tls.keyFile;
      if (!client_.load(tls.certFile, keyFile, &why)) {
        return fail(error, "cannot use the client certificate " + tls.certFile + " with the key " + keyFile + ": " +
                               why);
      }
    }
    if (!acquireCredentials(&why)) {
      if (client_.context()) {
        return fail(error, "cannot use the client certificate " + tls.certFile + ": " + why);
      }
      return fail(error, handshakeFailedText(to_, why));
    }
    std::uint32_t address = 0;
    const bool isAddress = parseDottedQuad(name, &address);
    // The name a receiver with several certificates picks by; an address
    // is never sent there.
    int rc = handshake(isAddress ? std::string() : name, deadline, &why);
    if (rc == 0) return fail(error, timedOutText(to_, timeoutMs));
    if (rc < 0) {
      // Schannel does not always say that the versions did not meet (Wine
      // gives an internal error): the receiver's first record does.
      std::string chosen;
      if (receiverRefusedModernProtocol(firstReceived_, &chosen)) {
        return fail(error, chosen.empty() ? noModernProtocolText(to_, why) : oldProtocolText(to_, chosen));
      }
      return fail(error, handshakeFailedText(to_, why));
    }

    SecPkgContext_ConnectionInfo info{};
    SECURITY_STATUS st = ::QueryContextAttributesA(&context_, SECPKG_ATTR_CONNECTION_INFO, &info);
    if (st != SEC_E_OK) return fail(error, handshakeFailedText(to_, "no connection details: " + systemText(st)));
    if (!(info.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT))) {
      return fail(error, oldProtocolText(to_, protocolName(info.dwProtocol)));
    }
    if (!checkReceiver(name, error)) return false;
    st = ::QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
    if (st != SEC_E_OK) return fail(error, handshakeFailedText(to_, "no record sizes: " + systemText(st)));
    established_ = true;
    return true;
  }

  bool sendAll(const void* data, std::size_t length, int timeoutMs, std::string* error) override {
    const std::int64_t deadline = systemClock().monotonicMs() + timeoutMs;
    const char* p = static_cast<const char*>(data);
    std::vector<char> record(sizes_.cbHeader + sizes_.cbMaximumMessage + sizes_.cbTrailer);
    while (length > 0) {
      const std::size_t n = length < sizes_.cbMaximumMessage ? length : sizes_.cbMaximumMessage;
      std::memcpy(record.data() + sizes_.cbHeader, p, n);
      SecBuffer b[4];
      b[0] = {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()};
      b[1] = {static_cast<unsigned long>(n), SECBUFFER_DATA, record.data() + sizes_.cbHeader};
      b[2] = {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + n};
      b[3] = {0, SECBUFFER_EMPTY, nullptr};
      SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
      SECURITY_STATUS st = ::EncryptMessage(&context_, 0, &desc, 0);
      if (st != SEC_E_OK) return fail(error, sendFailedText(to_, systemText(st)));
      const std::size_t total = b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer;
      int rc = sendBytes(s_, record.data(), total, deadline);
      if (rc == 0) return fail(error, sendTimedOutText(to_, timeoutMs));
      if (rc < 0) return fail(error, sendFailedText(to_, systemText(::WSAGetLastError())));
      p += n;
      length -= n;
    }
    return true;
  }

  bool peerClosed() override {
    if (closed_) return true;
    const bool ended = drainShowsClosed(s_, &incoming_);
    // What arrived goes through Schannel: a close_notify or an alert ends
    // the connection as surely as a closed socket.
    while (!incoming_.empty()) {
      SecBuffer b[4];
      b[0] = {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, &incoming_[0]};
      b[1] = b[2] = b[3] = {0, SECBUFFER_EMPTY, nullptr};
      SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
      SECURITY_STATUS st = ::DecryptMessage(&context_, &desc, 0, nullptr);
      if (st == SEC_E_INCOMPLETE_MESSAGE) break;
      // A renegotiation is not taken part in: the connection is given up
      // and made again.
      if (st != SEC_E_OK) {
        closed_ = true;
        break;
      }
      std::string extra;
      for (const SecBuffer& x : b) {
        if (x.BufferType == SECBUFFER_EXTRA && x.cbBuffer > 0) {
          extra.assign(static_cast<const char*>(x.pvBuffer), x.cbBuffer);
        }
      }
      incoming_.swap(extra);
    }
    if (ended) closed_ = true;
    return closed_;
  }

 private:
  static bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
  }

  bool loadCaFile(const std::string& path, std::string* why) {
    std::string text;
    if (!readWholeFile(path, &text)) {
      *why = "cannot use the CA file " + path + ": it cannot be read";
      return false;
    }
    caCertificates_ = pemBlocks(text, {"CERTIFICATE", "TRUSTED CERTIFICATE", "X509 CERTIFICATE"});
    if (caCertificates_.empty()) {
      *why = "cannot use the CA file " + path + ": it holds no certificate";
      return false;
    }
    caStore_ = ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    if (!caStore_) {
      *why = "cannot use the CA file " + path + ": " + systemText(::GetLastError());
      return false;
    }
    for (const std::string& der : caCertificates_) {
      if (!::CertAddEncodedCertificateToStore(caStore_, kEncoding, reinterpret_cast<const BYTE*>(der.data()),
                                              static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS, nullptr)) {
        *why = "cannot use the CA file " + path + ": " + systemText(::GetLastError());
        return false;
      }
    }
    return true;
  }

  bool acquireCredentials(std::string* why) {
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    PCCERT_CONTEXT certs[1] = {client_.context()};
    if (certs[0]) {
      cred.cCreds = 1;
      cred.paCred = certs;
    }
    TimeStamp expiry;
    SECURITY_STATUS st = ::AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND,
                                                     nullptr, &cred, nullptr, nullptr, &credentials_, &expiry);
    if (st != SEC_E_OK) {
      *why = "Schannel refused the credentials: " + systemText(st);
      return false;
    }
    haveCredentials_ = true;
    return true;
  }

  // Sends a token Schannel made and frees it; false when it did not go out.
  bool sendToken(SecBuffer* token, std::int64_t deadline, std::string* why) {
    bool ok = true;
    if (token->pvBuffer && token->cbBuffer > 0) {
      int rc = sendBytes(s_, static_cast<const char*>(token->pvBuffer), token->cbBuffer, deadline);
      if (rc <= 0) {
        *why = rc == 0 ? "the receiver took no bytes" : systemText(::WSAGetLastError());
        ok = false;
      }
    }
    if (token->pvBuffer) ::FreeContextBuffer(token->pvBuffer);
    token->pvBuffer = nullptr;
    return ok;
  }

  // Waits for bytes from the receiver: 1 got some, 0 time-out, -1 closed
  // or failed (*why says which).
  int receive(std::int64_t deadline, std::string* why) {
    for (;;) {
      char buffer[16384];
      int n = ::recv(s_, buffer, sizeof buffer, 0);
      if (n > 0) {
        incoming_.append(buffer, static_cast<std::size_t>(n));
        if (firstReceived_.size() < kFirstBytesKept) {
          const std::size_t room = kFirstBytesKept - firstReceived_.size();
          firstReceived_.append(buffer, std::min(static_cast<std::size_t>(n), room));
        }
        return 1;
      }
      const int code = n == 0 ? 0 : ::WSAGetLastError();
      if (n == 0 || code == WSAECONNRESET) {
        *why = handshakeEndedByReceiverText();
        return -1;
      }
      if (code != WSAEWOULDBLOCK) {
        *why = systemText(code);
        return -1;
      }
      int w = waitFor(s_, false, deadline);
      if (w <= 0) return w;
    }
  }

  // The client's side of the handshake: 1 done, 0 time-out, -1 failed.
  int handshake(const std::string& target, std::int64_t deadline, std::string* why) {
    const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                         ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                         ISC_REQ_MANUAL_CRED_VALIDATION;
    char* targetName = target.empty() ? nullptr : const_cast<char*>(target.c_str());
    DWORD granted = 0;
    TimeStamp expiry;
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
    SECURITY_STATUS st = ::InitializeSecurityContextA(&credentials_, nullptr, targetName, wanted, 0, 0, nullptr, 0,
                                                      &context_, &outDesc, &granted, &expiry);
    if (st != SEC_I_CONTINUE_NEEDED) {
      if (out.pvBuffer) ::FreeContextBuffer(out.pvBuffer);
      *why = "Schannel could not begin: " + systemText(st);
      return -1;
    }
    haveContext_ = true;
    if (!sendToken(&out, deadline, why)) return systemClock().monotonicMs() >= deadline ? 0 : -1;

    bool needBytes = true;
    // Each round either takes bytes or ends; the bound only guards against
    // a provider that keeps asking without progress.
    for (int round = 0; round < 1000; ++round) {
      if (needBytes) {
        int got = receive(deadline, why);
        if (got <= 0) return got;
      }
      SecBuffer in[2];
      in[0] = {static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, &incoming_[0]};
      in[1] = {0, SECBUFFER_EMPTY, nullptr};
      SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
      out = {0, SECBUFFER_TOKEN, nullptr};
      st = ::InitializeSecurityContextA(&credentials_, &context_, targetName, wanted, 0, 0, &inDesc, 0, nullptr,
                                        &outDesc, &granted, &expiry);
      if (st == SEC_E_INCOMPLETE_MESSAGE) {
        if (out.pvBuffer) ::FreeContextBuffer(out.pvBuffer);
        needBytes = true;
        continue;
      }
      // Tokens go out on failure too: they carry the alert that tells the
      // receiver why.
      std::string sendWhy;
      bool sent = sendToken(&out, deadline, &sendWhy);
      if (FAILED(st)) {
        *why = "Schannel: " + systemText(st);
        return -1;
      }
      if (!sent) {
        *why = sendWhy;
        return systemClock().monotonicMs() >= deadline ? 0 : -1;
      }
      if (st == SEC_I_INCOMPLETE_CREDENTIALS) {
        // The receiver asked for a client certificate and none was given:
        // go on without one and let the receiver decide.
        needBytes = false;
        continue;
      }
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
      } else {
        incoming_.clear();
      }
      if (st == SEC_E_OK) return 1;
      if (st != SEC_I_CONTINUE_NEEDED) {
        *why = "Schannel: " + systemText(st);
        return -1;
      }
      needBytes = incoming_.empty();
    }
    *why = "the handshake did not end";
    return -1;
  }

  // The receiver's certificate against the CA file and the server name.
  bool checkReceiver(const std::string& name, std::string* error) {
    PCCERT_CONTEXT server = nullptr;
    SECURITY_STATUS st = ::QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &server);
    if (st != SEC_E_OK || !server) return fail(error, handshakeFailedText(to_, "the receiver showed no certificate"));
    // The chain may use the certificates the receiver sent along with its own.
    HCERTSTORE extra = ::CertDuplicateStore(caStore_);
    if (server->hCertStore) {
      PCCERT_CONTEXT c = nullptr;
      while ((c = ::CertEnumCertificatesInStore(server->hCertStore, c)) != nullptr) {
        ::CertAddCertificateContextToStore(extra, c, CERT_STORE_ADD_USE_EXISTING, nullptr);
      }
    }
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // Only what is at hand: no issuer or revocation list is fetched.
    BOOL built = ::CertGetCertificateChain(nullptr, server, nullptr, extra, &para, CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL,
                                           nullptr, &chain);
    DWORD code = ::GetLastError();
    bool ok = false;
    if (!built || !chain || chain->cChain == 0) {
      fail(error, certificateRefusedText(to_, CertificateRefusal::Other, name, "no chain: " + systemText(code)));
    } else {
      ok = judgeChain(chain, name, error) &&
           (certificateNames(server, name) ||
            fail(error, certificateRefusedText(to_, CertificateRefusal::WrongName, name)));
    }
    if (chain) ::CertFreeCertificateChain(chain);
    ::CertCloseStore(extra, 0);
    ::CertFreeCertificateContext(server);
    return ok;
  }

  bool judgeChain(PCCERT_CHAIN_CONTEXT chain, const std::string& name, std::string* error) {
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    bool rootFromCaFile = false;
    for (const std::string& der : caCertificates_) {
      rootFromCaFile = rootFromCaFile || (der.size() == root->cbCertEncoded &&
                                          std::memcmp(der.data(), root->pbCertEncoded, der.size()) == 0);
    }
    // The CA file is trusted here, not by the system: its root is
    // "untrusted" to the chain engine and that bit alone is allowed.
    const DWORD faults = chain->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
    const DWORD untrusted = CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC |
                            CERT_TRUST_INVALID_BASIC_CONSTRAINTS;
    if (!rootFromCaFile || (faults & untrusted)) {
      return fail(error, certificateRefusedText(to_, CertificateRefusal::Untrusted, name));
    }
    if (faults & CERT_TRUST_IS_NOT_TIME_VALID) {
      CertificateRefusal r = CertificateRefusal::Expired;
      for (DWORD i = 0; i < simple->cElement; ++i) {
        LONG v = ::CertVerifyTimeValidity(nullptr, simple->rgpElement[i]->pCertContext->pCertInfo);
        if (v != 0) {
          r = v < 0 ? CertificateRefusal::NotYetValid : CertificateRefusal::Expired;
          break;
        }
      }
      return fail(error, certificateRefusedText(to_, r, name));
    }
    if (faults != 0) {
      char hex[48];
      std::snprintf(hex, sizeof hex, "chain status 0x%08lX", static_cast<unsigned long>(faults));
      return fail(error, certificateRefusedText(to_, CertificateRefusal::Other, name, hex));
    }
    return true;
  }

  // Best effort and without waiting: the closed socket tells the receiver
  // as well.
  void sendCloseNotify() {
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer in{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &in};
    if (::ApplyControlToken(&context_, &inDesc) != SEC_E_OK) return;
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
    DWORD granted = 0;
    TimeStamp expiry;
    ::InitializeSecurityContextA(&credentials_, &context_, nullptr,
                                 ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                     ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM,
                                 0, 0, nullptr, 0, nullptr, &outDesc, &granted, &expiry);
    std::string ignored;
    sendToken(&out, systemClock().monotonicMs(), &ignored);
  }

  SOCKET s_;
  Endpoint to_;
  std::vector<std::string> caCertificates_;
  HCERTSTORE caStore_ = nullptr;
  ClientCertificate client_;
  CredHandle credentials_{};
  CtxtHandle context_{};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  bool established_ = false;
  bool closed_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::string incoming_;  // received and not yet taken by Schannel
  static constexpr std::size_t kFirstBytesKept = 16;
  std::string firstReceived_;  // the start of what the receiver sent, for the refusal's reason
};

}  // namespace

std::unique_ptr<StreamConnection> connectTcpStream(const Endpoint& to, int timeoutMs, std::string* error) {
  Socket s = tcpConnect(to, timeoutMs);
  if (s == kInvalidSocket || !makeNonBlocking(static_cast<SOCKET>(s))) {
    if (error) *error = connectFailedText(to, systemText(::WSAGetLastError()));
    if (s != kInvalidSocket) closeSocket(s);
    return nullptr;
  }
  return std::make_unique<TcpStream>(static_cast<SOCKET>(s), to);
}

std::unique_ptr<StreamConnection> connectTlsStream(const Endpoint& to, const TlsSettings& tls, int timeoutMs,
                                                   std::string* error) {
  if (tls.caFile.empty()) {
    if (error) *error = handshakeFailedText(to, "no CA file to check the receiver against");
    return nullptr;
  }
  const std::int64_t deadline = systemClock().monotonicMs() + timeoutMs;
  Socket s = tcpConnect(to, timeoutMs);
  if (s == kInvalidSocket || !makeNonBlocking(static_cast<SOCKET>(s))) {
    if (error) *error = connectFailedText(to, systemText(::WSAGetLastError()));
    if (s != kInvalidSocket) closeSocket(s);
    return nullptr;
  }
  auto stream = std::make_unique<TlsStream>(static_cast<SOCKET>(s), to);
  if (!stream->open(tls, deadline, timeoutMs, error)) return nullptr;
  return stream;
}

}  // namespace platform
