// vm-keyfile: writes a cipher key file, as the Vormetta server issues them.
//
//   vm-keyfile KEYDATE KEYTEXT [FILE]
//
// KEYDATE is the key's generation time as hexadecimal seconds since 1970
// ("now" takes the current time); KEYTEXT the key text (at most 38
// characters). The file (default: standard output) gets two comment lines
// and the encoded key line that the agent decodes with VORMETTA_KEYLINE_KEY.
#include <cstdio>
#include <string>

#include "common/key_file.h"
#include "platform/clock.h"
#include "tool_io.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: vm-keyfile KEYDATE|now KEYTEXT [FILE]\n");
    return 2;
  }
  platform::Clock& clock = platform::systemClock();
  std::string date = argv[1];
  if (date == "now") {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(clock.now()));
    date = hex;
  }
  std::string content;
  // The start value only varies the encoded line; any value decodes.
  unsigned start = static_cast<unsigned>(clock.monotonicMs() & 0xFFFF);
  if (!common::keyFileText(date, argv[2], start, &content)) {
    std::fprintf(stderr,
                 "vm-keyfile: the key date must be 1 to 38 characters without blanks and the key text 1 to 38 "
                 "characters\n");
    return 1;
  }
  std::string path = argc == 4 ? argv[3] : "-";
  if (!ciphertools::writeAll(path, content)) {
    std::fprintf(stderr, "vm-keyfile: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
