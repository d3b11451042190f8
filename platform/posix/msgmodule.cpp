// Message modules on the host behind platform/msgmodule.h: the message
// compiler's .mc text read directly (the posix host has no DLLs), and
// formatted with FormatMessage's insertion rules.
//
// What is read of the .mc format: SeverityNames and FacilityNames lists
// (the defaults Success/Informational/Warning/Error and System/Application
// otherwise), and per message MessageId (a number, "+n", or empty for the
// last one + 1), Severity, Facility (each staying as last given), Language
// and the text lines up to a line holding only ".". The first language
// given for a message is its text. Each text line ends in "\r\n", as the
// message compiler stores it.
#include "platform/msgmodule.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/stdio_file.h"

namespace platform {

// A parsed message file: its messages by their full identifiers.
struct MessageModuleObject {
  std::map<std::uint32_t, std::string> messages;
};

namespace {

using McModule = MessageModuleObject;

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string s) {
  for (char& c : s) c = fold(c);
  return s;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool parseNumber(const std::string& text, unsigned long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtoul(text.c_str(), &end, 0);
  return end && *end == '\0';
}

// "(Name=0x1:Symbol Other=2)" into name -> number.
void parseNameList(const std::string& list, std::map<std::string, unsigned long>* names) {
  std::string body = list;
  std::size_t open = body.find('(');
  std::size_t close = body.rfind(')');
  if (open == std::string::npos) return;
  body = body.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  // Take away the blanks around '=' so that every pair is one word.
  std::string words;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == ' ') {
      std::size_t j = body.find_first_not_of(" \t\r\n", i);
      if ((j != std::string::npos && body[j] == '=') || (!words.empty() && words.back() == '=')) continue;
    }
    words += c;
  }
  std::size_t pos = 0;
  while (pos < words.size()) {
    std::size_t end = words.find(' ', pos);
    std::string word = words.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? words.size() : end + 1;
    std::size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::string value = word.substr(eq + 1);
    std::size_t colon = value.find(':');
    if (colon != std::string::npos) value.resize(colon);
    unsigned long number = 0;
    if (parseNumber(value, &number)) (*names)[folded(word.substr(0, eq))] = number;
  }
}

bool readLine(std::FILE* f, std::string* line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c != '\r') line->push_back(static_cast<char>(c));
  }
  return any;
}

McModule* parseMcFile(const std::string& path) {
  StdioFile f(path, "rb");
  if (!f) return nullptr;
  std::map<std::string, unsigned long> severities = {
      {"success", 0}, {"informational", 1}, {"warning", 2}, {"error", 3}};
  std::map<std::string, unsigned long> facilities = {{"system", 0x0ff}, {"application", 0xfff}};
  McModule* module = new McModule;
  unsigned long lastId = 0;
  bool anyId = false;
  unsigned long severity = 0, facility = 0;
  unsigned long code = 0;
  bool inMessage = false;  // a MessageId was seen and its text not yet read
  bool haveText = false;   // the current message already has its first language
  std::string line;
  std::string pendingList;  // a name list that runs over several lines
  std::string pendingKey;
  while (readLine(f.get(), &line)) {
    if (!pendingKey.empty()) {
      pendingList += " " + line;
      if (line.find(')') != std::string::npos) {
        parseNameList(pendingList, pendingKey == "severitynames" ? &severities : &facilities);
        pendingKey.clear();
      }
      continue;
    }
    std::string t = trim(line);
    if (t.empty() || t[0] == ';') continue;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = folded(trim(t.substr(0, eq)));
    std::string value = trim(t.substr(eq + 1));
    if (key == "severitynames" || key == "facilitynames") {
      if (value.find(')') == std::string::npos) {
        pendingKey = key;
        pendingList = value;
      } else {
        parseNameList(value, key == "severitynames" ? &severities : &facilities);
      }
    } else if (key == "messageid") {
      unsigned long n = 0;
      if (value.empty()) {
        code = anyId ? lastId + 1 : 0;
      } else if (value[0] == '+' && parseNumber(value.substr(1), &n)) {
        code = lastId + n;
      } else if (parseNumber(value, &n)) {
        code = n;
      }
      lastId = code;
      anyId = true;
      inMessage = true;
      haveText = false;
    } else if (key == "severity") {
      auto it = severities.find(folded(value));
      if (it != severities.end()) severity = it->second;
    } else if (key == "facility") {
      auto it = facilities.find(folded(value));
      if (it != facilities.end()) facility = it->second;
    } else if (key == "language") {
      // The text follows up to a line holding only a full stop.
      std::string text;
      std::string textLine;
      while (readLine(f.get(), &textLine) && textLine != ".") text += textLine + "\r\n";
      if (inMessage && !haveText) {
        std::uint32_t id = static_cast<std::uint32_t>(((severity & 0x3) << 30) | ((facility & 0xfff) << 16) |
                                                      (code & 0xffff));
        module->messages[id] = text;
        haveText = true;
      }
    }
  }
  f.close();
  if (module->messages.empty()) {
    delete module;
    return nullptr;
  }
  return module;
}

}  // namespace

MessageModule loadMessageModule(const std::string& path) { return parseMcFile(path); }

bool formatModuleMessage(MessageModule module, std::uint32_t messageId, const std::vector<std::string>& strings,
                         std::size_t bufferChars, std::string* text) {
  if (!module) return false;
  const McModule* m = module;
  auto it = m->messages.find(messageId);
  if (it == m->messages.end()) return false;
  const std::string& src = it->second;
  std::string out;
  for (std::size_t i = 0; i < src.size(); ++i) {
    char c = src[i];
    if (c != '%' || i + 1 >= src.size()) {
      out += c;
      continue;
    }
    char n = src[++i];
    if (n >= '1' && n <= '9') {
      std::size_t index = static_cast<std::size_t>(n - '0');
      if (i + 1 < src.size() && src[i + 1] >= '0' && src[i + 1] <= '9') {
        index = index * 10 + static_cast<std::size_t>(src[++i] - '0');
      }
      // An optional printf format between exclamation marks; the strings
      // are inserted as they are.
      if (i + 1 < src.size() && src[i + 1] == '!') {
        std::size_t close = src.find('!', i + 2);
        if (close != std::string::npos) i = close;
      }
      if (index <= strings.size()) out += strings[index - 1];
      continue;
    }
    switch (n) {
      case '0':
        i = src.size();  // ends the message, without its line end
        break;
      case 'n':
        out += "\r\n";
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      default:  // "%%", "%.", "%!", "% " and any other: the character itself
        out += n;
        break;
    }
  }
  if (out.size() + 1 > bufferChars) return false;
  *text = out;
  return true;
}

bool formatModuleMessageUtf8(MessageModule module, std::uint32_t messageId, const std::vector<std::string>& strings,
                             std::size_t bufferChars, std::string* text) {
  // The host's message files are UTF-8 text, and the insertion rules do not
  // look inside the strings: the narrow formatting serves.
  return formatModuleMessage(module, messageId, strings, bufferChars, text);
}

void freeMessageModule(MessageModule module) { delete module; }

}  // namespace platform
