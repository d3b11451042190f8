#include "agent/entry.h"

#include "agent/cipher_key.h"
#include "agent/parts.h"
#include "agent/service_entry.h"
#include "common/program_path.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/net.h"

#ifndef VM_BUILD_DATE
#define VM_BUILD_DATE "unknown"
#endif

namespace agent {

namespace {

const char* const kBuildDate = VM_BUILD_DATE;

}  // namespace

ProgramName splitProgramName(const std::string& argument0) {
  return common::splitProgramPath(argument0, kProgramArgumentMax);
}

AgentCommand parseCommandLine(const std::vector<std::string>& args) {
  if (args.size() < 2) return AgentCommand::Service;
  const std::string& first = args[1];
  if (first.empty() || (first[0] != '-' && first[0] != '/')) return AgentCommand::Usage;
  const std::string word = first.substr(1);
  if (common::equalsNoCase(word, "install")) return AgentCommand::Install;
  if (common::equalsNoCase(word, "remove")) return AgentCommand::Remove;
  if (common::equalsNoCase(word, "mode")) return args.size() == 3 ? AgentCommand::Mode : AgentCommand::Usage;
  if (common::equalsNoCase(word, "start")) return AgentCommand::Start;
  if (common::equalsNoCase(word, "stop")) return AgentCommand::Stop;
  if (common::equalsNoCase(word, "permit")) return AgentCommand::Permit;
  if (common::startsWithNoCase(word, "fore")) return AgentCommand::Foreground;
  if (common::startsWithNoCase(word, "chec")) return AgentCommand::Check;
  return AgentCommand::Usage;
}

std::string usageText(const std::string& argument0) {
  std::string text = "\nQX-sysmsg, Vormetta Syslog Message Service.\n";
  text += "Build Date: " + std::string(kBuildDate) + "\n\n";
  for (const char* command : {" -install\n", " -remove\n", " -start\n", " -stop\n",
                              " -mode auto | manual | disable\n", " -permit\n", " -foreground\n", " -check\n"}) {
    text += argument0 + command;
  }
  return text;
}

int foregroundRun(Agent& agent) {
  agent.output().setEcho(true);
  if (!agent.startUp()) return agent.exitCode();
  agent.console().print("Ctrl+C to end program....\n");
  agent.output().send("internal", "info", "Vormetta Syslog Message Service startup. (Foreground operation.)");
  // Runs until the process is interrupted, or until a reload finds the
  // configuration file gone.
  while (!agent.exitRequested()) agent.pass(Agent::PassOrder::Foreground);
  return agent.exitCode();
}

int checkRun(Agent& agent) {
  agent.output().setEcho(true);
  agent.settings().checkMode = true;
  if (!agent.startUp()) return agent.exitCode();
  const AgentSettings& s = agent.settings();
  if (s.destinationAddress.empty()) {
    agent.console().print("ERROR: No 'DestinationAddress' specified in config file.\n");
  }
  if (s.destinationPort <= 0) {
    agent.console().print("ERROR: No 'DestinationPort' specified in config file.\n");
  }
  agent.console().print("Check complete.\n");
  return 0;
}

int agentMain(const std::vector<std::string>& args, platform::Clock& clock, Console& console) {
  platform::netStartup();  // the outcome is not examined

  const std::string argument0 = args.empty() ? std::string() : args[0];
  const ProgramName program = splitProgramName(argument0);
  // When the directory cannot be entered the agent works where it is.
  if (!program.directory.empty()) platform::setCurrentDirectory(program.directory);

  Agent agent(agentFiles(program.baseName), clock, console);
  agent.setCipher(loadCipherKey(agent.files().keyFile, agent.output(), clock));
  installAgentParts(agent);

  // Missing files are no error.
  platform::removeFile(agent.files().programLog);
  platform::removeFile(agent.files().handoffTemporary);
  platform::removeFile(agent.files().handoffLock);
  platform::removeFile(agent.files().handoffNew);
  agent.output().programLog(std::string("QX-Sysmsg - Build Date: ") + kBuildDate);
  agent.output().programLog("System startup.");

  switch (parseCommandLine(args)) {
    case AgentCommand::Service:
      return serviceRun(agent);
    case AgentCommand::Install:
      return serviceInstall(agent);
    case AgentCommand::Remove:
      return serviceRemove(agent);
    case AgentCommand::Mode:
      return serviceMode(agent, args[2]);
    case AgentCommand::Start:
      return serviceStart(agent);
    case AgentCommand::Stop:
      return serviceStop(agent);
    case AgentCommand::Permit:
      return servicePermit(agent);
    case AgentCommand::Foreground:
      return foregroundRun(agent);
    case AgentCommand::Check:
      return checkRun(agent);
    case AgentCommand::Usage:
      break;
  }
  console.print(usageText(argument0));
  return 0;
}

}  // namespace agent
