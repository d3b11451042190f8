/*
 * Maps the first argument to a command by trying the option words in turn, and builds the usage
 * text with one line for each option.
 */
#include "tsend/command_line.h"

#include "common/text.h"

namespace tsend {

Command parseCommandLine(const std::vector<std::string>& args) {
  if (args.size() < 2) return Command::Service;
  const std::string& first = args[1];
  if (first.empty() || (first[0] != '-' && first[0] != '/')) return Command::Usage;
  const std::string word = first.substr(1);
  if (common::equalsNoCase(word, "install")) return Command::Install;
  if (common::equalsNoCase(word, "remove")) return Command::Remove;
  // The count includes the program and the word itself, so "-mode auto" has size 3; the value is
  // not checked here.
  if (common::equalsNoCase(word, "mode")) return args.size() == 3 ? Command::Mode : Command::Usage;
  if (common::equalsNoCase(word, "start")) return Command::Start;
  if (common::equalsNoCase(word, "stop")) return Command::Stop;
  if (common::equalsNoCase(word, "permit")) return Command::Permit;
  // A prefix test, unlike the whole words above: "-fore" and "/FOREGROUND" both give Foreground,
  // while "-for" falls through to Usage.
  if (common::startsWithNoCase(word, "fore")) return Command::Foreground;
  // -check included: the tunnel sender has no configuration check.
  return Command::Usage;
}

std::string usageLines(const std::string& argument0) {
  std::string text;
  for (const char* option : {"-install", "-remove", "-start", "-stop", "-mode auto | manual | disable", "-permit",
                             "-foreground", "-check"}) {
    text += argument0 + " " + option + "\n";
  }
  return text;
}

}  // namespace tsend
