// Wiring the remote administration port into the running agent.
#include "agent/remote/remote_port.h"

#include "agent/output/key_file_cipher.h"

namespace agent {

namespace {

// Copies only the configuration and key paths; dumpFile keeps its default from RemoteFiles,
// "dump.tmp".
RemoteFiles remoteFiles(const AgentFiles& f) {
  RemoteFiles r;
  r.configFile = f.configFile;
  r.keyFile = f.keyFile;
  return r;
}

}  // namespace

// Members initialize in declaration order, so eventLogs_ must stay declared before dump_, which
// takes its raw pointer (null without a monitor). The hooks hold agent by reference, so it must
// outlive this port.
AgentRemotePort::AgentRemotePort(Agent& agent, EventLogMonitor* eventLogs, const LogFileMonitorTable* logFiles,
                                 platform::EventLogApi& api)
    : eventLogs_(eventLogs ? std::make_unique<MonitorEventLogs>(*eventLogs, agent.config(), api) : nullptr),
      dump_(agent.config(), agent.output(), agent.clock(), eventLogs_.get(), logFiles),
      admin_(agent.config(), agent.output(), agent.clock(), remoteFiles(agent.files()),
             RemoteHooks{[&agent] { agent.reloadConfiguration(); },
                         [&agent] {
                           // Runs after the uploaded key has been renamed into place, so this load
                           // reads the new file.
                           agent.setCipher(loadCipherKey(agent.files().keyFile, agent.output(), agent.clock()));
                         },
                         [this](long offset, const std::string& agentTime, const std::string& resultFile) {
                           // Capturing this before admin_ is built works because the hook first
                           // runs from a poll.
                           dump_.collect(offset, agentTime, resultFile, admin_.ownAddress());
                         }}) {}

}  // namespace agent
