// A real rsyslog receiver over TCP or TLS for integration tests: Debian's
// rsyslogd, unprivileged, listening on 127.0.0.1 with imtcp (octet-counted
// and line-framed frames) and, for TLS, the `ossl` stream driver of
// rsyslog-openssl with a CA, a certificate and a key.
//
// Every message that reaches it becomes one line of lines(), formatted by a
// template in rsyslog's property replacer syntax, so a test can ask for the
// fields rsyslog parsed:
//
//   testsupport::RsyslogStreamOptions o;
//   o.tls = true;                       // test certificates by default
//   o.format = "%app-name% %msgid% %timereported:::date-rfc3339% %msg%";
//   testsupport::RsyslogStreamReceiver rsyslog(dir.path(), o);
//   if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
//   ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
//   ... connect to 127.0.0.1:rsyslog.port() ...
//   ASSERT_TRUE(rsyslog.waitForLines(1, &lines)) << rsyslog.error();
//
// The receiver is started by tests/support/rsyslog-stream. On the host the
// fixture runs that script itself. A Windows test program under Wine cannot
// start a host program, so there the fixture asks tests/support/with-rsyslog-streams
// (the wrapper that runs the test program, see tests/platform/CMakeLists.txt)
// through request files in the folder the wrapper names in the environment;
// without the wrapper available() is false and tests skip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testsupport {

// The certificates of scripts/make-tls-certs, made once for the build
// (build/<preset>/tls-certs): "ca.pem", "server.pem", "server-key.pem",
// "client.pem", "expired.pem", "other-ca.pem", "other-server.pem",
// "wrong-name.pem" and the keys beside them. The server certificates name
// "localhost" and 127.0.0.1; wrong-name.pem names other-host.example and
// 127.0.0.2. Gives the path as this program opens it (Z:\... under Wine).
std::string tlsCertFile(const std::string& name);

struct RsyslogStreamOptions {
  bool tls = false;
  // The receiver's certificate and key and the CA it trusts for clients;
  // empty: the test certificates server.pem, server-key.pem and ca.pem.
  std::string certFile;
  std::string keyFile;
  std::string caFile;
  // TLS only: refuse a client without a certificate from caFile.
  bool requireClientCert = false;
  // TLS only: OpenSSL configuration commands for the receiver's side, e.g.
  // {"MaxProtocol=TLSv1.1", "CipherString=DEFAULT@SECLEVEL=0"} for a
  // receiver of an older protocol.
  std::vector<std::string> opensslCommands;
  // The line written per message; empty:
  // "%syslogfacility% %syslogseverity% %rawmsg-after-pri%".
  std::string format;
};

class RsyslogStreamReceiver {
 public:
  // folder: an existing folder owned by the test; on the host the
  // receiver's files go there (under Wine into the wrapper's folder).
  RsyslogStreamReceiver(const std::string& folder, const RsyslogStreamOptions& options = RsyslogStreamOptions());
  ~RsyslogStreamReceiver();  // stops rsyslogd
  RsyslogStreamReceiver(const RsyslogStreamReceiver&) = delete;
  RsyslogStreamReceiver& operator=(const RsyslogStreamReceiver&) = delete;

  // rsyslogd, imtcp and (for TLS) the ossl driver can be had; when false,
  // error() says what is missing.
  bool available();

  // Starts rsyslogd and waits at most timeoutMs until it listens. The first
  // start takes a port the system chooses; a start after stop() listens on
  // the same port again, so a client can come back to it. Lines received
  // before a restart stay. On failure error() says why.
  bool start(int timeoutMs = 15000);
  void stop();
  bool running();

  std::uint16_t port() const { return port_; }
  const std::string& error() const { return error_; }
  // What rsyslogd printed since its last start (its complaints about
  // refused peers, for example).
  std::string log() const;

  // The whole lines received so far.
  std::vector<std::string> lines() const;
  // Waits at most timeoutMs until at least count lines have arrived; gives
  // every line so far either way, true when count was reached.
  bool waitForLines(std::size_t count, std::vector<std::string>* lines, int timeoutMs = 10000);

 private:
  std::vector<std::string> scriptArguments() const;
  bool startHere(int timeoutMs);
  bool startThroughWrapper(int timeoutMs);
  bool waitForPort(int timeoutMs);
  std::string folderFile(const std::string& name) const;

  std::string folder_;      // the receiver's own folder, as this program opens it
  std::string hostFolder_;  // the same, as rsyslogd sees it
  RsyslogStreamOptions options_;
  std::string error_;
  std::uint16_t port_ = 0;
  bool wrapped_ = false;
  bool started_ = false;
  std::unique_ptr<platform::ChildProcess> process_;
};

}  // namespace testsupport
