// The configuration tool's message box texts.
#include "config-tool/message_boxes.h"

#include "common/support_contact.h"
#include "common/text.h"
#include "common/text_file.h"

namespace configtool {

namespace {

// Builds the message box texts and finds the support contact they end with. The box builders only
// join strings: the caller passes the contact in, and ending() gives the common close, while the
// start-up text has its own shorter rule. The contact comes from scanning the configuration text
// line by line, with the built-in one as the fallback.
std::string ending(const std::string& supportContact) {
  return "Click \"OK\" to close this window...\n" + std::string(61, '_') +
         "\n\nFor additional assistance, contact technical support:\n" + supportContact;
}

}  // namespace

std::string validatorBoxText(const Verdict& verdict, const std::string& supportContact) {
  return verdict.fault + "\n" + verdict.hint + "\nConfiguration file was not loaded. No action taken.\n\n" +
         ending(supportContact);
}

std::string noticeBoxText(const std::string& text, const std::string& hint, const std::string& supportContact) {
  return text + "\n" + hint + "\n\n" + ending(supportContact);
}

std::string errorBoxText(const std::string& text, const std::string& supportContact) {
  return text + "\n\n" + ending(supportContact);
}

std::string cannotContinueBoxText(const std::vector<std::string>& lines, const std::string& supportContact) {
  std::string text = "\n\nCANNOT CONTINUE WITH PROCEDURE.\n\n";
  for (const std::string& line : lines) text += line;
  return text + std::string(56, '_') + "\n\n" + supportContact;
}

std::string supportContactOf(const std::string& configText) {
  std::string contact;
  std::size_t pos = 0;
  while (pos < configText.size()) {
    std::size_t end = configText.find('\n', pos);
    if (end == std::string::npos) end = configText.size();
    std::string line = configText.substr(pos, end - pos);
    // For a last line without a line feed this gives size + 1, which ends the loop.
    pos = end + 1;
    std::size_t i = 0;
    while (i < line.size() && common::isWhiteSpace(line[i], false)) ++i;
    std::size_t nameEnd = i;
    while (nameEnd < line.size() && !common::isWhiteSpace(line[nameEnd], false)) ++nameEnd;
    // The whole first word must match, so "#SupportContact" is passed over.
    if (!common::equalsNoCase(line.substr(i, nameEnd - i), "SupportContact")) continue;
    while (nameEnd < line.size() && (line[nameEnd] == ' ' || line[nameEnd] == '\t')) ++nameEnd;
    // nameEnd is at most line.size(), so substr cannot throw; a bare name gives an empty value.
    std::string value = line.substr(nameEnd, 254);  // as much as the agent takes
    while (!value.empty() && common::isWhiteSpace(value.back(), false)) value.pop_back();
    // A later line replaces an earlier one even when its value is empty, so "SupportContact Desk"
    // followed by a bare "SupportContact" gives the built-in contact.
    contact = value;
  }
  return contact.empty() ? std::string(common::kDefaultSupportContact) : contact;
}

std::string supportContactOfFile(const std::string& path) {
  std::string text;
  if (!common::readWholeFile(path, &text)) return common::kDefaultSupportContact;
  return supportContactOf(text);
}

}  // namespace configtool
