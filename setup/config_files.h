// The configuration steps of the agent installation: the destination
// rewrite, the outdated-configuration rule and the steps for QX-sysmsg.cnf,
// QX-fmon.cnf and QX-tsend.cnf. All paths are relative to the working
// directory. Each step returns an empty text on success, else the message
// of its error box.
#pragma once

#include <string>

namespace setup {

// More MatchKeyword security lines than this make a configuration outdated.
constexpr int kOutdatedSecurityLines = 12;
// How much of each line the outdated test looks at.
constexpr std::size_t kOutdatedLineLook = 998;

// Copies source into target line by line; every line whose first word is
// "DestinationAddress" (any case) becomes "DestinationAddress  <destination>".
enum class RewriteResult { Done, SourceNotOpened, TargetNotWritten };
RewriteResult rewriteDestination(const std::string& source, const std::string& target,
                                 const std::string& destination);

// True when the file cannot be opened or holds 13 or more lines that begin
// with the words "MatchKeyword" and "security" (any case).
bool configurationOutdated(const std::string& path);

std::string updateAgentConfiguration(const std::string& destination);
std::string updateFileMonitorConfiguration(const std::string& destination);
std::string updateTunnelSenderConfiguration(const std::string& destination);

}  // namespace setup
