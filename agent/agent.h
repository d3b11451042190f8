// The running agent: its files, configuration and output channel, the
// parts that the main loop polls, the main-loop pass with its marker check,
// and the configuration reload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/config/config.h"
#include "agent/config/config_reader.h"
#include "agent/output/datagram_cipher.h"
#include "agent/output/output_channel.h"
#include "agent/position_file.h"
#include "common/console.h"
#include "platform/clock.h"

namespace agent {

// The files of one agent, all named from the program's base name and used
// relative to the program's directory (the working directory).
struct AgentFiles {
  std::string baseName;         // "QX-sysmsg"
  std::string configFile;       // base + ".cnf"
  std::string programLog;       // base + ".log"
  std::string descriptionFile;  // base + ".dat"
  std::string keyFile;          // base + ".key"
  std::string positionFile;     // base + ".pos" (KeepPosition)
  std::string handoverWorkingCopy;  // configuration file + "_tmp"
  std::string handoverLock;       // configuration file + "_lck"
  std::string handedOverFile;        // configuration file + "_new"
};

AgentFiles agentFiles(const std::string& baseName);

// A source of messages that the main loop polls: the event log monitor and
// the log file monitor. Sources are polled in the order they were added.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // At start-up, after the configuration was read and the output socket
  // made (the event logs are opened, the log file table is built).
  virtual void open() = 0;
  // Once per main-loop pass.
  virtual void pass() = 0;
  // In the configuration reload, after the file was read again (the event
  // logs are closed and opened again, the log file table is rebuilt).
  virtual void reload() = 0;
  // At shutdown.
  virtual void close() = 0;
  // True when the last pass stopped at its limit with messages still
  // waiting; with a message rate the main loop then goes on without its
  // pause.
  virtual bool backlog() const { return false; }
  // KeepPosition: the kept positions, handed over before open(); and where
  // the source is now, added to *positions after a pass.
  virtual void resumeFrom(const KeptPositions& kept) { (void)kept; }
  virtual void addPositions(KeptPositions* positions) const { (void)positions; }
};

// The local configuration hand-over, checked once per pass.
class HandoverCheck {
 public:
  virtual ~HandoverCheck() = default;
  // True when a handed-over configuration was installed: the agent then runs
  // the configuration reload.
  virtual bool installHandedOverConfiguration() = 0;
  // Called after the reload that followed an installed configuration.
  virtual void configurationReloaded() {}
};

// The remote administration port, served once per pass without waiting.
class RemotePort {
 public:
  virtual ~RemotePort() = default;
  virtual void serveOnce() = 0;
};

class Agent {
 public:
  Agent(AgentFiles files, platform::Clock& clock, common::Console& console);
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  const AgentFiles& files() const { return files_; }
  AgentConfig& config() { return config_; }
  AgentSettings& settings() { return config_.settings; }
  OutputChannel& output() { return output_; }
  platform::Clock& clock() { return clock_; }
  common::Console& console() { return console_; }

  void addSource(std::unique_ptr<MessageSource> source) { sources_.push_back(std::move(source)); }
  void setHandoverCheck(std::unique_ptr<HandoverCheck> check) { handover_ = std::move(check); }
  void setRemotePort(std::unique_ptr<RemotePort> port) { remote_ = std::move(port); }
  void setCipher(std::unique_ptr<DatagramCipher> cipher);
  DatagramCipher* cipher() { return cipher_.get(); }

  // Reads the configuration file. When it cannot be opened the process must
  // end with exit code 1: exitRequested() is then set.
  ConfigReadResult readConfiguration();

  // What the service, foreground and check runs do before their first
  // pass: read the configuration, make the output socket, open the
  // sources. False when the configuration file cannot be opened.
  bool startUp();

  enum class PassOrder {
    Service,     // sources, hand-over check, then pause, remote port, marker
    Foreground,  // pause, remote port, marker, then sources, hand-over check
  };
  void pass(PassOrder order);

  // Sends the marker message when marker minutes have passed since the
  // first check of the process (the first check sends at once).
  void markerCheck();

  // Empties the directive list, reads the file again over the current
  // settings and reloads the sources. The output socket and the duplicate
  // filter stay as they are.
  void reloadConfiguration();

  // Closes every source (the stop control's shutdown).
  void closeSources();

  // KeepPosition: writes the sources' positions to the position file when
  // they moved since the last write. Records are sent before their position
  // is written, so a crash repeats at most the last pass's records.
  void savePositions();

  bool exitRequested() const { return exitRequested_; }
  int exitCode() const { return exitCode_; }

  static constexpr int kPassPauseMs = 1000;
  static constexpr std::size_t kMarkerTextMax = 1000;

 private:
  void sourcesAndHandover();
  void pauseRemoteAndMarker();
  // The main loop's pause: one second, or none while a source is behind
  // and a message rate paces the sending.
  int pauseMs() const;
  // KeepPosition at start-up: reads the position file (a damaged or
  // foreign one is reported and ignored) and hands it to the sources.
  void loadPositions();

  AgentFiles files_;
  platform::Clock& clock_;
  common::Console& console_;
  AgentConfig config_;
  OutputChannel output_;
  std::unique_ptr<DatagramCipher> cipher_;
  std::vector<std::unique_ptr<MessageSource>> sources_;
  std::unique_ptr<HandoverCheck> handover_;
  std::unique_ptr<RemotePort> remote_;

  bool markerStarted_ = false;
  std::int64_t markerBaseTime_ = 0;
  bool markerSent_ = false;
  std::int64_t markerSentTime_ = 0;

  KeptPositions written_;  // what the position file holds
  bool positionFileCurrent_ = false;  // written_ is known to be the file's content
  bool writeFailureReported_ = false;

  bool exitRequested_ = false;
  int exitCode_ = 0;
};

}  // namespace agent
