// vm-decrypt: decrypts one "cdat://" payload with a cipher key file, as the
// receiving server does.
//
//   vm-decrypt KEYFILE [FILE]
//
// FILE (default: standard input) holds one payload, a received datagram with
// or without its terminating zero byte. The plain text is written to
// standard output followed by a line feed.
#include <cstdio>
#include <string>

#include "common/key_file.h"
#include "common/payload.h"
#include "tool_io.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vm-decrypt KEYFILE [FILE]\n");
    return 2;
  }
  common::CipherKey key = common::loadKeyFile(argv[1]);
  if (!key.loaded()) {
    std::fprintf(stderr, "vm-decrypt: no key in %s\n", argv[1]);
    return 1;
  }
  std::string path = argc == 3 ? argv[2] : "-";
  std::string payload;
  if (!ciphertools::readAll(path, &payload)) {
    std::fprintf(stderr, "vm-decrypt: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string plain;
  if (!common::decryptPayload(payload, key.date, key.text, &plain)) {
    std::fprintf(stderr, "vm-decrypt: not a payload of key date %s\n", key.date.c_str());
    return 1;
  }
  return ciphertools::writeAll("-", plain + "\n") ? 0 : 1;
}
