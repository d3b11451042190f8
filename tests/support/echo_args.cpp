// Test helper: prints each argument in brackets, one a line, and exits
// with the last argument as its status.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  return argc > 1 ? std::atoi(argv[argc - 1]) : 0;
}
