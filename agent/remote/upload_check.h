// The last check of a remote configuration upload before it replaces the
// configuration, and the upload's promise as a property check.
#pragma once

#include <string>

#include "agent/config/config.h"

namespace agent {

// True when the agent's own reader, run over `text` (the rewritten upload
// as the configuration file will hold it) on a copy of the running
// settings, as the reload will run it, reads it whole. An upload that the
// reader stops on would leave the reload with the built-in destination
// address and lock the uploading server out; it is refused. Nothing is
// reported or printed.
bool rewrittenUploadReadsWhole(const std::string& text, const AgentConfig& running);

// The upload's promise as a property: the configuration writer turns
// `upload` (a body as stored after the agent's byte filter) into the text
// that replaces the configuration, unless it or the reader check above
// refuses it; then every line that the reader takes as DestinationAddress,
// DestinationPort, ListenPort, ListenAuthMode or ListenPassKey carries the
// agent's value (ListenPort the fixed upload port), and the settings read
// are the agent's. Returns an empty text when the promise holds, else what
// the reader took instead. A running DestinationAddress of 127.0.0.1 makes
// the reader look up this machine's own address; give a dotted address
// other than that to run it without lookups.
std::string protectedDirectivesViolation(const std::string& upload, const AgentConfig& running);

}  // namespace agent
