// What the benchmarks share: a folder made fresh for one run (mkdtemp), so
// that no other run or program shares its files, removed when it goes; and
// such a folder as the root of the host stand-ins (event logs, registry).
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/env.h"
#include "platform/hostroot.h"

namespace bench {

struct FreshFolder {
  explicit FreshFolder(const std::string& prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (::mkdtemp(&name[0]) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path = name;
  }
  ~FreshFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;
  std::string path;
};

// A fresh folder that the host event log store and registry live in.
struct HostWorld {
  HostWorld() : folder("vm-bench"), root(folder.path) { platform::setEnv(platform::kHostRootVariable, folder.path); }
  FreshFolder folder;
  std::filesystem::path root;
};

}  // namespace bench
