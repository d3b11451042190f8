// The agent setup's configuration steps over any configuration file: the
// destination rewrite of a template or present file and the outdated test.
// Property: the rewrite copies every line byte for byte, line end included,
// except the lines whose first word is DestinationAddress, which become
// "DestinationAddress  " and the destination entered, with their line end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "fuzz_support.h"
#include "setup/config_files.h"

using fuzzsupport::printable;

namespace {

// What the rewrite must make of one line (its line feed, if any, not included).
// Words are separated by blanks and tabs; a carriage return ends the line
// only right before its line feed.
std::string expectedLine(std::string line, const std::string& destination) {
  const bool carriageReturn = !line.empty() && line.back() == '\r';
  const std::string body = carriageReturn ? line.substr(0, line.size() - 1) : line;
  const std::size_t start = body.find_first_not_of(" \t");
  const std::size_t end = start == std::string::npos ? start : body.find_first_of(" \t", start);
  const std::string word = start == std::string::npos ? std::string() : body.substr(start, end - start);
  if (common::equalsNoCase(word, "DestinationAddress")) {
    line = "DestinationAddress  " + destination + (carriageReturn ? "\r" : "");
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::string destination = input.line();
  const std::string text = input.rest();
  fuzzsupport::writeFile("QX-sysmsg.cnf", text);

  setup::configurationOutdated("QX-sysmsg.cnf");
  setup::RewriteResult r = setup::rewriteDestination("QX-sysmsg.cnf", "QX-sysmsg.tmp", destination);
  FUZZ_PROPERTY(r == setup::RewriteResult::Done, "the rewrite of a readable file into a writable one");
  const std::string written = fuzzsupport::readFile("QX-sysmsg.tmp");

  std::string expected;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    expected += expectedLine(line, destination) + "\n";
  }
  FUZZ_PROPERTY(written == expected, "'" + printable(text) + "' rewritten as '" + printable(written) + "'");
  return 0;
}
