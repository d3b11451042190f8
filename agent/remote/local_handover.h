// The local configuration hand-over: the configuration tool on this
// machine drops a new configuration beside the live one, and the agent,
// which looks once per main-loop pass, copies it over its configuration
// and applies it. A lock file keeps the agent from taking a file that is
// still being written.
#pragma once

#include <string>

#include "agent/agent.h"
#include "agent/output/message_sink.h"

namespace agent {

class LocalHandover : public HandoverCheck {
 public:
  LocalHandover(std::string configFile, MessageSink& sink);

  // Takes the handed-over file when it is there and its lock is not: copies
  // it over the configuration file and removes it and the lock. True when
  // the configuration was replaced; the agent then runs its reload.
  bool installHandedOverConfiguration() override;
  // After the reload: the reconfiguration message and the program-log line.
  void configurationReloaded() override;

 private:
  std::string configFile_;
  std::string lockFile_;
  std::string newFile_;
  MessageSink& sink_;
  bool notRegularReported_ = false;  // the handed-over name is no plain file and was logged
};

}  // namespace agent
