// The server edition's choices of a default message encoding and of the
// menu and tab language: the two lists' entries, their defaults from the
// system's OEM code page and locale, and what a chosen entry records.
#pragma once

#include <string>

#include "setup/setup_wizard.h"

namespace setup {

constexpr const char* kEncodingNames[] = {"Western", "CN-GB2312", "CN-Big5", "JP-Shift-JIS", "KR-EUC"};
constexpr const char* kLanguageNames[] = {"English", "Spanish", "Portuguese", "German", "Chinese"};
constexpr int kChineseLanguage = 4;

// Where the server keeps the international files and the chosen encoding.
constexpr const char* kCharsetFile = "../config/charset.cnf";
constexpr const char* kChosenEncodingFile = "../config/mcharset.cnf";

// The encoding entry an OEM code page suggests: 437 Western, 936 CN-GB2312,
// 950 CN-Big5, 932 JP-Shift-JIS, 949 and 1361 KR-EUC, any other Western.
int encodingForCodePage(int oemCodePage);

// The start-up default: with the international files present, the
// encoding name and index from the OEM code page, the name written to
// mcharset.cnf.
void chooseDefaultEncoding(SetupState& state);

// The encoding list's text (compared without regard to case; any other
// text is Western) sets the name and index and is written to mcharset.cnf,
// with the international files present.
void recordEncodingChoice(SetupState& state, const std::string& listText);

// The language entry shown first: English without the international
// files, Chinese for a CN- encoding, else by the system's locale (the
// previous entry for a locale not named).
int defaultLanguageEntry(SetupState& state);

// The language code of the language list's text, by its first two letters
// (any case): ch/cn "cn", sp "sp", po "br", fr "fr", ge "de", ko "kr",
// anything else "uni".
std::string languageCode(const std::string& listText);
void recordLanguageChoice(SetupState& state, const std::string& listText);

}  // namespace setup
