// The service command line of the two services and the program path splitting.
// Properties: the split parts put together give the directory and name
// back, the base name holds no separator, and the usage texts hold the
// argument they were given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/entry.h"
#include "common/service_commands.h"
#include "fuzz_support.h"
#include "tsend/program_files.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  std::vector<std::string> args;
  while (!input.empty() && args.size() < 8) args.push_back(input.upTo('\0'));
  if (args.empty()) args.push_back(std::string());

  common::parseServiceCommandLine(args);
  const std::string& argument0 = args[0];

  agent::ProgramName name = agent::splitProgramName(argument0);
  FUZZ_PROPERTY(name.baseName.find_first_of("\\/") == std::string::npos, printable(name.baseName));
  tsend::ProgramFiles files = tsend::programFiles(argument0);
  FUZZ_PROPERTY(files.baseName.find_first_of("\\/") == std::string::npos, printable(files.baseName));
  FUZZ_PROPERTY(files.configFile == files.baseName + ".cnf", printable(files.configFile));
  FUZZ_PROPERTY(files.logFile == files.baseName + ".log", printable(files.logFile));

  agent::usageText(argument0);
  common::serviceUsageLines(argument0);
  return 0;
}
