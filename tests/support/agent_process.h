// The real QX-sysmsg as the process tests run it: its start-up texts, and
// a foreground start that waits for its first datagram.
#pragma once

#include <string>

#include "platform/process.h"
#include "test_support.h"

namespace testsupport {

// What the agent sends first, service and foreground run.
inline const std::string kServiceStartupText = "Vormetta Syslog Message Service startup.";
inline const std::string kForegroundStartupText = kServiceStartupText + " (Foreground operation.)";
// A datagram of the agent as it arrives: "<priority>text" and a zero byte.
inline std::string agentDatagram(int priority, const std::string& text) {
  return "<" + std::to_string(priority) + ">" + text + '\0';
}
inline const std::string kForegroundStartupDatagram = agentDatagram(46, kForegroundStartupText);

// Starts `program -foreground`, its standard output into stdoutPath, and
// waits up to 20 seconds for its first datagram at receiver (the start-up
// message), into *first. False when it did not start or nothing came.
inline bool startForegroundAgent(platform::ChildProcess& agent, const std::string& program,
                                 const std::string& stdoutPath, UdpReceiver& receiver, std::string* first) {
  platform::ProcessOptions options;
  options.stdoutPath = stdoutPath;
  return agent.start({program, "-foreground"}, options) && receiver.receive(first, 20000);
}

}  // namespace testsupport
