// vm-validate FILE: validates a QX-sysmsg.cnf as the configuration tool
// does before it hands a configuration to the agent. The file is left in
// its normalised form once the rewrite has succeeded. Prints "accepted"
// (exit 0) or the text of the refusal box (exit 1); 2 for a wrong call.
#include <cstdio>
#include <string>

#include "config-tool/message_boxes.h"
#include "config-tool/validator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vm-validate FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  configtool::Verdict verdict = configtool::validateFile(path);
  if (verdict.accepted) {
    std::printf("accepted\n");
    return 0;
  }
  std::printf("%s\n", configtool::validatorBoxText(verdict, configtool::supportContactOfFile(path)).c_str());
  return 1;
}
