// Small text files read whole, as the configuration and the description
// file are: the bytes in one piece, then the text-mode line ends undone.
#pragma once

#include <string>

namespace common {

// Reads the file's bytes into *content (cleared first). False when the file
// cannot be opened or a read fails; *content then holds what could be read.
bool readWholeFile(const std::string& path, std::string* content);

// The text as a text-mode read gives it: a carriage return directly before
// a line feed is dropped; every other byte, a lone carriage return
// included, stays.
std::string dropCarriageReturnsBeforeLineFeeds(const std::string& raw);

}  // namespace common
