// A real rsyslog receiver for integration tests: rsyslogd started without
// root on a free loopback UDP port, with its own configuration, pid file,
// work folder and output file inside a test folder.
//
// Every datagram that reaches it becomes one line of messagesPath():
//   "<facility number> <severity number> <text after the priority>"
// as rsyslog parsed them. rsyslog escapes control characters as "#ooo"
// (a tab is "#011"), drops a trailing zero byte and line feed, and shows a
// facility outside 0..23 as "invld" (facility -1 in ReceivedMessage).
//
// Host build only: on win32, or where rsyslogd or its imudp module is
// missing, available() is false and tests skip:
//
//   testsupport::RsyslogReceiver rsyslog(dir.path());
//   if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
//   ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
//   ... send to 127.0.0.1:rsyslog.port() ...
//   std::vector<testsupport::ReceivedMessage> got;
//   ASSERT_TRUE(rsyslog.waitForMessages(2, &got)) << rsyslog.error();
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testsupport {

struct ReceivedMessage {
  int facility = -1;  // -1 when rsyslog shows "invld"
  int severity = -1;
  std::string text;   // the message after its priority, as rsyslog wrote it
  std::string line;   // the whole output line
};

// Splits one output line into its three fields; false when it has no such shape.
bool parseReceivedLine(const std::string& line, ReceivedMessage* message);

class RsyslogReceiver {
 public:
  // folder: an existing folder owned by the test (a TempDir's path); the
  // receiver's files all go there.
  explicit RsyslogReceiver(const std::string& folder);
  ~RsyslogReceiver();  // stops rsyslogd
  RsyslogReceiver(const RsyslogReceiver&) = delete;
  RsyslogReceiver& operator=(const RsyslogReceiver&) = delete;

  // rsyslogd and its imudp module are present and this is the host build;
  // when false, error() says what is missing.
  bool available();

  // Starts rsyslogd and waits (at most timeoutMs) until a probe datagram has
  // gone through it. Tries a few free ports in case one is taken between
  // choosing it and rsyslogd binding it. On failure error() says why.
  bool start(int timeoutMs = 15000);
  void stop();
  bool running();

  std::uint16_t port() const { return port_; }
  const std::string& messagesPath() const { return messagesPath_; }
  const std::string& error() const { return error_; }

  // The output lines so far (probe datagrams never appear among them).
  std::vector<std::string> lines() const;

  // Waits at most timeoutMs until at least count lines have arrived; gives
  // all lines (or messages) so far either way, true when count was reached.
  bool waitForLines(std::size_t count, std::vector<std::string>* lines, int timeoutMs = 10000);
  bool waitForMessages(std::size_t count, std::vector<ReceivedMessage>* messages, int timeoutMs = 10000);

 private:
  bool startOnPort(std::uint16_t port, int timeoutMs);

  std::string folder_;
  std::string rsyslogd_;
  std::string moduleDir_;
  std::string messagesPath_;
  std::string readyPath_;
  std::string error_;
  std::uint16_t port_ = 0;
  std::unique_ptr<platform::ChildProcess> process_;
};

}  // namespace testsupport
