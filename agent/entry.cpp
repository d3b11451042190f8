/*
 * Takes one start of the program from its argument list to an exit code. agentMain() prepares the
 * network, working directory, agent and leftover files, then the parsed command line picks one
 * branch. The foreground and check runs share the Agent built there and begin alike: echo on, then
 * startUp(), whose failure ends them with the agent's exit code.
 */
#include "agent/entry.h"

#include "agent/output/key_file_cipher.h"
#include "agent/parts.h"
#include "agent/service/agent_service.h"
#include "common/build_date.h"
#include "common/program_path.h"
#include "common/service_commands.h"
#include "platform/files.h"
#include "platform/net.h"


namespace agent {

namespace {


}  // namespace

ProgramName splitProgramName(const std::string& argument0) {
  return common::splitProgramPath(argument0, kProgramArgumentMax);
}

std::string usageText(const std::string& argument0) {
  std::string text = "\nQX-sysmsg, Vormetta Syslog Message Service.\n";
  text += "Build Date: " + std::string(common::kBuildDate) + "\n\n";
  return text + common::serviceUsageLines(argument0);
}

int foregroundRun(Agent& agent) {
  // Echo goes on before startUp(), so messages sent during start-up are echoed too.
  agent.output().setEcho(true);
  if (!agent.startUp()) return agent.exitCode();
  agent.console().print("Ctrl+C to end program....\n");
  agent.output().sendOwn(OwnFacility::Internal, OwnSeverity::Info,
                         "Vormetta Syslog Message Service startup. (Foreground operation.)");
  // Runs until the process is interrupted, or until a reload finds the
  // configuration file gone.
  while (!agent.exitRequested()) agent.pass(Agent::PassOrder::Foreground);
  return agent.exitCode();
}

int checkRun(Agent& agent) {
  agent.output().setEcho(true);
  // Must precede startUp(): outside check mode the configuration reader prints only the facility
  // and severity warnings.
  agent.settings().checkMode = true;
  if (!agent.startUp()) return agent.exitCode();
  const AgentSettings& s = agent.settings();
  if (s.destinationAddress.empty()) {
    agent.console().print("ERROR: No 'DestinationAddress' specified in config file.\n");
  }
  // Zero and negative ports both count as missing. This test runs even after a missing address, so
  // one check can report both.
  if (s.destinationPort <= 0) {
    agent.console().print("ERROR: No 'DestinationPort' specified in config file.\n");
  }
  agent.console().print("Check complete.\n");
  return 0;
}

int agentMain(const std::vector<std::string>& args, platform::Clock& clock, common::Console& console) {
  platform::netStartup();  // the outcome is not examined

  const std::string argument0 = args.empty() ? std::string() : args[0];
  const ProgramName program = splitProgramName(argument0);
  // When the directory cannot be entered the agent works where it is.
  if (!program.directory.empty()) platform::setCurrentDirectory(program.directory);

  // Only the base name is passed on, so the directory has to be entered before this.
  Agent agent(agentFiles(program.baseName), clock, console);
  agent.setCipher(loadCipherKey(agent.files().keyFile, agent.output(), clock));
  installAgentParts(agent);

  // Missing files are no error.
  platform::removeFile(agent.files().programLog);
  platform::removeFile(agent.files().handoverWorkingCopy);
  platform::removeFile(agent.files().handoverLock);
  platform::removeFile(agent.files().handedOverFile);
  // The old log was removed above, so each start begins a new one, even a start that only prints
  // the usage.
  agent.output().programLog(std::string("QX-Sysmsg - Build Date: ") + common::kBuildDate);
  agent.output().programLog("System startup.");

  const common::ServiceCommandLine line = common::parseServiceCommandLine(args);
  switch (line.run) {
    // The braces end the scope of service here; without them the later case labels would jump past
    // its initialization, which C++ forbids.
    case common::ServiceCommandLine::Run::Service: {
      AgentService service(agent);
      return service.run();
    }
    case common::ServiceCommandLine::Run::Command:
      return serviceCommand(agent, line.command, line.modeValue);
    case common::ServiceCommandLine::Run::Foreground:
      return foregroundRun(agent);
    case common::ServiceCommandLine::Run::Check:
      return checkRun(agent);
    case common::ServiceCommandLine::Run::Usage:
      break;
  }
  console.print(usageText(argument0));
  return 0;
}

}  // namespace agent
