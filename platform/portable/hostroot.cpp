/*
 * Reads the root from the environment, dropping trailing slashes but keeping a lone one; empty
 * when getEnv fails.
 */
#include "platform/hostroot.h"

#include "platform/env.h"

namespace platform {

std::string hostRoot() {
  std::string root;
  if (!getEnv(kHostRootVariable, &root)) return std::string();
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  return root;
}

}  // namespace platform
