// Test stand-in for msgpost: writes its arguments, one a line, to
// msgpost-args.txt in the current directory and exits with status 1, as
// msgpost does after sending.
#include <cstdio>

#include "platform/stdio_file.h"

int main(int argc, char** argv) {
  platform::StdioFile f("msgpost-args.txt", "wb");
  if (!f) return 2;
  for (int i = 1; i < argc; ++i) std::fprintf(f.get(), "%s\n", argv[i]);
  return 1;
}
