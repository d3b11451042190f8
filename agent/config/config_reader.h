// The reader of QX-sysmsg.cnf: directive lines, the section rules with
// their warnings, the value checks with their six errors, and the
// destination address rules.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "agent/config/config.h"
#include "agent/output/message_sink.h"
#include "common/console.h"
#include "common/text_mode_reader.h"

namespace agent {

// Reads (name, value) pairs from a configuration file opened in binary
// mode, read as text (common::TextModeReader): a carriage return before a
// line feed is dropped, every other byte is content, and only the end of
// the file ends the reading.
//
// A name longer than 48 characters loses its 49th character and the rest is
// read as the start of the value; a value longer than 254 characters loses
// its 255th and the rest of the line is read as a new directive line. Lines
// with a name and no value are passed over. `unicode` is looked at for
// every character, so a Unicode line narrows the white-space set for the
// lines after it.
class DirectiveReader {
 public:
  DirectiveReader(std::FILE* in, const bool& unicode) : in_(in), unicode_(unicode) {}
  // The same reading over a text in memory (its bytes as the file holds them).
  DirectiveReader(const std::string& text, const bool& unicode) : in_(text), unicode_(unicode) {}
  // False at the end of the file.
  bool next(std::string* name, std::string* value);
  // Byte offsets of the directive line that next() returned last: its first
  // character, and just past the byte that ended it (its line feed, the
  // dropped 255th character of its value, or the end of the input).
  std::size_t directiveStart() const { return start_; }
  std::size_t directiveEnd() const { return static_cast<std::size_t>(in_.offset()); }

 private:
  bool isSpace(int c) const;

  common::TextModeReader in_;
  const bool& unicode_;
  std::size_t start_ = 0;
};

enum class ConfigReadResult {
  Whole,       // the whole file was read (0)
  Stopped,     // an invalid value stopped the reading (-1); what came before it stays
  CannotOpen,  // the file cannot be opened: the caller ends the process with exit code 1
};

// Reads the file over the current settings and appends the block
// directives to the directive list. Warnings go to the console (those of
// the facility and severity directives always, the others only in check
// mode); errors go to the sink's error report.
ConfigReadResult readConfiguration(const std::string& path, AgentConfig* config, MessageSink& sink,
                                   common::Console& console);
// The same over a text in memory, as a file holding exactly these bytes.
ConfigReadResult readConfigurationText(const std::string& text, AgentConfig* config, MessageSink& sink,
                                       common::Console& console);

// Turns a DestinationAddress value into the dotted text that is stored:
// "127.0.0.1" becomes this machine's first IPv4 address (or stays when that
// cannot be had), a strict dotted quad is kept, anything inet_addr takes
// that is not one is refused, and any other value is a host name, looked up
// once. False when the value is refused or the lookup fails.
bool resolveDestinationAddress(const std::string& value, std::string* dotted);

}  // namespace agent
