// Test stand-in for msgpost: writes its arguments, one a line, to
// msgpost-args.txt in the current directory and exits with status 1, as
// msgpost does after sending.
#include <cstdio>

int main(int argc, char** argv) {
  std::FILE* f = std::fopen("msgpost-args.txt", "wb");
  if (f == nullptr) return 2;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return 1;
}
