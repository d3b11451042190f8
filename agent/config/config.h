// The agent configuration: the settings read from QX-sysmsg.cnf and the
// directive list (the block directives in file order) from which the
// EventLog and LogFile blocks are read by the sources and the dump.
//
// This header is shared by every part of the agent; the reader that fills
// it lives in config_reader.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace agent {

// Field limits of the configuration file.
constexpr std::size_t kDirectiveNameMax = 48;
constexpr std::size_t kDirectiveValueMax = 254;
constexpr std::size_t kPassKeyMax = 79;
constexpr std::size_t kMessagePrefixMax = 79;
constexpr std::size_t kMarkerMessageMax = 254;
constexpr int kListenReadTimeoutMaxSecs = 600;
constexpr int kTransportQueueMin = 10000;
constexpr int kTransportQueueMax = 1000000;

// One block directive as written: the name (at most 48 characters) and the
// value (at most 254, after the reader's changes such as normalised
// facility and severity names).
struct Directive {
  std::string name;
  std::string value;
};

// How the agent sends (Transport): one UDP datagram a message, or an
// octet-counted stream over one TCP or TLS connection.
enum class Transport { Udp, Tcp, Tls };

// The message form (MessageFormat): the system's "<P>text" form, or RFC 5424.
enum class MessageFormat { Rfc3164, Rfc5424 };

struct AgentSettings {
  std::string destinationAddress = "127.0.0.1";  // dotted IPv4 text
  int destinationPort = 0;                       // 0: not set
  int listenPort = 0;                            // 0: remote administration off
  int listenAuthMode = 3;
  std::string listenPassKey;
  // ListenReadTimeout: how long one read from a remote administration
  // client may wait, in seconds (1 to 600). A read that waits longer ends
  // the connection, so a silent client cannot hold the main loop.
  int listenReadTimeoutSecs = 5;
  std::string messagePrefix;
  int msgDelayMsecs = 10;  // 10 to 5000
  // MessageRate: datagrams a second (1 to 100000) let through by a rate
  // limiter in place of the message delay, and the event log pass then
  // reads as many records per log as that rate sends in a second instead of
  // 99. 0: the message delay and the 99-record pass.
  int messageRate = 0;
  std::string markerMessage;
  int markerMinutes = 0;  // 0 or less: off
  int deduplicate = 3;    // seconds, 0 to 5; 0: off
  bool logLocal = false;
  bool encryptData = false;
  // KeepPosition: where every followed event log and log file was left is
  // kept in the position file, and starts, reloads and resets go on from
  // there instead of from the newest record or the file's tail.
  bool keepPosition = false;
  bool unicode = false;    // once on, stays on for the process
  bool checkMode = false;  // set from the command line; makes the reader print warnings
  // Where the event log monitor's "too large" and "corrupt" messages send
  // the operator for help (SupportContact); empty: the built-in text.
  std::string supportContact;
  // Transport and its TLS settings: the PEM file of the certificates trusted
  // for the receiver (TlsCaFile), the name its certificate must carry
  // (TlsServerName; empty: the destination address) and an optional client
  // certificate and key (TlsCertFile, TlsKeyFile). Taken once, when the
  // output is opened, like the destination.
  Transport transport = Transport::Udp;
  std::string tlsCaFile;
  std::string tlsServerName;
  std::string tlsCertFile;
  std::string tlsKeyFile;
  // TransportQueueSize: how many messages wait for a TCP or TLS receiver
  // that is away before the oldest are dropped.
  int transportQueueSize = 10000;
  MessageFormat messageFormat = MessageFormat::Rfc3164;

  // With RFC 5424 messages event texts are rendered in UTF-8 from the wide
  // form of the records (no hex escapes); the records are read wide for
  // that as in Unicode mode.
  bool utf8EventTexts() const { return messageFormat == MessageFormat::Rfc5424; }
  bool wideEventRecords() const { return unicode || utf8EventTexts(); }
};

struct AgentConfig {
  AgentSettings settings;
  std::vector<Directive> directives;

  // Lookups in the EventLog blocks of a log name (compared without regard
  // to case): the first DefaultFacility / DefaultSeverity value, or empty;
  // the first Encoding value, or "default".
  std::string eventLogDefaultFacility(const std::string& logName) const;
  std::string eventLogDefaultSeverity(const std::string& logName) const;
  std::string eventLogEncoding(const std::string& logName) const;
};

// True when a directive's name is `name`, compared without regard to case.
bool isDirective(const Directive& d, const char* name);

}  // namespace agent
