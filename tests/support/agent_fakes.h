// Stand-ins for the agent tests: a console and a message sink that record
// what they are given.
#pragma once

#include <string>
#include <vector>

#include "recording_console.h"
#include "recording_sink.h"

namespace agenttest {

using testsupport::RecordingConsole;
using testsupport::RecordingSink;
using testsupport::SentMessage;

}  // namespace agenttest
