// Encoding and language choices of the server edition.
#include "setup/server_choices.h"

#include <cstdio>
#include <initializer_list>

#include "common/text.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace setup {

namespace {

// Opening with "wb" empties the file first, so it holds just the latest name. Both callers test
// for kCharsetFile before they come here.
void writeChosenEncoding(const std::string& name) {
  // The server reads the one line; a failed write leaves the server's
  // own default in place, which the setup does not report.
  if (platform::StdioFile f{kChosenEncodingFile, "wb"}) std::fprintf(f.get(), "%s\n", name.c_str());
}

bool oneOf(int value, std::initializer_list<int> values) {
  for (int v : values) {
    if (v == value) return true;
  }
  return false;
}

}  // namespace

// The result is an index into kEncodingNames, so the cases and the order of that table must change
// together: 949 gives 4, which is KR-EUC. 437 has no case of its own and falls to 0, Western.
int encodingForCodePage(int oemCodePage) {
  switch (oemCodePage) {
    case 936:
      return 1;
    case 950:
      return 2;
    case 932:
      return 3;
    case 949:
    case 1361:
      return 4;
    default:
      return 0;
  }
}

void chooseDefaultEncoding(SetupState& state) {
  if (!platform::fileExists(kCharsetFile)) return;
  state.encodingIndex = encodingForCodePage(state.oemCodePage);
  state.encodingName = kEncodingNames[state.encodingIndex];
  writeChosenEncoding(state.encodingName);
}

void recordEncodingChoice(SetupState& state, const std::string& listText) {
  if (!platform::fileExists(kCharsetFile)) return;
  // Western is set first so that text matching no entry ends at index 0, not at the index of an
  // earlier choice.
  state.encodingIndex = 0;
  for (int i = 0; i < 5; ++i) {
    if (common::equalsNoCase(listText, kEncodingNames[i])) state.encodingIndex = i;
  }
  state.encodingName = kEncodingNames[state.encodingIndex];
  writeChosenEncoding(state.encodingName);
}

// Stores its answer in languageIndex as well as returning it. The encoding is tested before the
// locale, so encodingName must already be set: a CN- name gives Chinese even on a German system.
int defaultLanguageEntry(SetupState& state) {
  if (!platform::fileExists(kCharsetFile)) {
    state.languageIndex = 0;
  } else if (state.encodingName.rfind("CN-", 0) == 0) {
    state.languageIndex = kChineseLanguage;
  } else {
    // Only the listed locale numbers count: 2057 gives English, while 3081, also an English
    // locale, is in no list and leaves languageIndex as it was.
    const int lcid = state.systemLocale;
    if (oneOf(lcid, {1028, 2052, 3076, 4100, 5124})) {
      state.languageIndex = 4;
    } else if (oneOf(lcid, {1031, 2055, 3079, 4103, 5127})) {
      state.languageIndex = 3;
    } else if (oneOf(lcid, {1033, 2057})) {
      state.languageIndex = 0;
    } else if (oneOf(lcid, {1034,  2058,  3082,  4106,  5130,  6154,  7178,  8202,  9226,  10250, 11274,
                            12298, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490, 21514, 58378})) {
      state.languageIndex = 1;
    } else if (oneOf(lcid, {1046, 2070})) {
      state.languageIndex = 2;
    }
    // Any other locale keeps the entry chosen before.
  }
  return state.languageIndex;
}

std::string languageCode(const std::string& listText) {
  // "Portuguese" is cut to "Po" and gives "br"; "English" gives "En", matches no pair and ends as
  // "uni", as does text shorter than two characters.
  const std::string two = listText.size() >= 2 ? listText.substr(0, 2) : listText;
  const struct {
    const char* letters;
    const char* code;
  } codes[] = {{"ch", "cn"}, {"cn", "cn"}, {"sp", "sp"}, {"po", "br"}, {"fr", "fr"}, {"ge", "de"}, {"ko", "kr"}};
  for (const auto& c : codes) {
    if (common::equalsNoCase(two, c.letters)) return c.code;
  }
  return "uni";
}

void recordLanguageChoice(SetupState& state, const std::string& listText) {
  state.languageCode = languageCode(listText);
}

}  // namespace setup
