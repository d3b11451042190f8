// Whole-file input and output for the cipher tools: datagrams and payloads
// hold any byte value, zero bytes and line feeds among them.
#pragma once

#include <string>

namespace ciphertools {

// Reads the whole file ("-": standard input) into *content; false when it
// cannot be read.
bool readAll(const std::string& path, std::string* content);

// Writes content to the file ("-": standard output); false on failure.
bool writeAll(const std::string& path, const std::string& content);

// A received datagram ends with one zero byte; the text is what comes before it.
std::string withoutTerminator(const std::string& datagram);

}  // namespace ciphertools
