// Message modules: the files named by an event source's EventMessageFile.
// win32: a DLL with a message table, loaded as a data file and read with
// FormatMessageA. posix: a message file in the message compiler's .mc text
// format, read directly and formatted with the same insertion rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A loaded module: a pointer to a type of its own, so that an event log
// handle or a registry key cannot be passed for it. nullptr is "none".
struct MessageModuleObject;
using MessageModule = MessageModuleObject*;

// LoadLibraryExA(path, LOAD_LIBRARY_AS_DATAFILE); nullptr on failure.
MessageModule loadMessageModule(const std::string& path);

// FormatMessageA from the module with the full 32-bit message identifier,
// the default language and the strings as argument array, into a buffer of
// bufferChars characters. False when the module has no such message or the
// result does not fit. Insertions beyond the strings given insert nothing.
bool formatModuleMessage(MessageModule module, std::uint32_t messageId, const std::vector<std::string>& strings,
                         std::size_t bufferChars, std::string* text);

// The same in UTF-8: the strings are UTF-8 and so is the text, so that no
// character is lost to the narrow code page (win32: FormatMessageW; posix:
// the message file's text is taken as UTF-8 and formatted as above).
// bufferChars counts UTF-16 units on win32 and bytes on posix.
bool formatModuleMessageUtf8(MessageModule module, std::uint32_t messageId, const std::vector<std::string>& strings,
                             std::size_t bufferChars, std::string* text);

void freeMessageModule(MessageModule module);

}  // namespace platform
