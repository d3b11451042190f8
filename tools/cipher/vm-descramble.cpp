// vm-descramble: turns one "data://" text back into its plain text, as the
// receiving server does.
//
//   vm-descramble [FILE]     the whole file (default: standard input) is one
//                            text, a received datagram with or without its
//                            terminating zero byte
//   vm-descramble -t TEXT    the text given on the command line
//
// The plain text is written to standard output followed by a line feed. A
// text scrambled with another key text gives the failure text and exit code 1.
#include <cstdio>
#include <string>

#include "common/scramble.h"
#include "tool_io.h"

int main(int argc, char** argv) {
  std::string in;
  if (argc == 3 && std::string(argv[1]) == "-t") {
    in = argv[2];
  } else if (argc <= 2) {
    std::string path = argc == 2 ? argv[1] : "-";
    if (!ciphertools::readAll(path, &in)) {
      std::fprintf(stderr, "vm-descramble: cannot read %s\n", path.c_str());
      return 1;
    }
    in = ciphertools::withoutTerminator(in);
  } else {
    std::fprintf(stderr, "usage: vm-descramble [FILE] | vm-descramble -t TEXT\n");
    return 2;
  }
  std::string plain = common::descrambleText(in);
  if (!ciphertools::writeAll("-", plain + "\n")) return 1;
  return plain == common::kDescrambleFailureText && in != plain ? 1 : 0;
}
