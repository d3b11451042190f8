// The agent as the Windows service "Vormetta Message": its body in the
// shared service run (start-up, pass, shutdown and error report), and the
// six service commands with the agent's identity.
#pragma once

#include <functional>
#include <string>

#include "agent/agent.h"
#include "common/service_commands.h"
#include "common/service_run.h"
#include "platform/service.h"

namespace agent {

class AgentService : private common::ServiceBody {
 public:
  // exitProcess ends the process with an exit code and does not return (a
  // test's may return; the service main then returns as well).
  explicit AgentService(Agent& agent, platform::ServiceFrame& frame = platform::systemServiceFrame(),
                        std::function<void(int)> exitProcess = std::function<void(int)>());

  // No argument: the banner, then the process goes to the dispatcher.
  // Returns the exit code, 0 also when the dispatcher cannot be reached.
  int run() { return run_.run(); }
  // What the manager runs on its service thread.
  void serviceMain() { run_.serviceMain(); }
  // The control handler (dispatcher's thread).
  void control(unsigned long code) { run_.control(code); }
  bool stopFlag() const { return run_.stopFlag(); }

 private:
  bool startService(int* exitCode) override;
  void beginMainLoop() override;
  bool pass(int* exitCode) override;
  void shutdown() override;
  void programLog(const std::string& line) override;
  void frameError(const std::string& text) override;
  unsigned long lastErrorCode() override;

  Agent& agent_;
  common::ServiceRun run_;
};

// One service command; the agent writes no program-log lines of its own
// around them, and every command ends the process with exit code 0,
// whatever it printed.
int serviceCommand(Agent& agent, common::ServiceCommand command, const std::string& modeValue);

}  // namespace agent
