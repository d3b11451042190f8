// The real system behind ToolSystem.
#include "config-tool/tool_system.h"

#include "platform/files.h"
#include "platform/net.h"
#include "platform/registry.h"

namespace configtool {

namespace {

// Room for a path or a command line, as the registry values hold them.
constexpr std::size_t kValueBufferBytes = 1024;

// Passes the tool's registry, folder, file and socket requests to the platform layer and keeps no
// state; a registry read opens its key, queries one value and closes the key again.
class SystemToolSystem : public ToolSystem {
 public:
  std::string localMachineString(const std::string& key, const std::string& value) override {
    std::string text;
    platform::RegistryKey k = platform::openLocalMachineKey(key);
    if (!k) return text;
    // Anything a failed query left in text is dropped, so the caller sees the same empty result as
    // for a missing key.
    if (!platform::queryStringValue(k, value, kValueBufferBytes, &text)) text.clear();
    platform::closeKey(k);
    return text;
  }
  bool classesRootDefault(const std::string& key, std::string* value) override {
    platform::RegistryKey k = platform::openClassesRootKey(key);
    if (!k) return false;
    bool ok = platform::queryStringValue(k, "", kValueBufferBytes, value);
    platform::closeKey(k);
    return ok;
  }
  bool setCurrentDirectory(const std::string& path) override { return platform::setCurrentDirectory(path); }
  bool fileExists(const std::string& path) override { return platform::fileExists(path); }
  bool startSockets() override { return platform::netStartup() != 0; }
};

}  // namespace

ToolSystem& systemToolSystem() {
  // Built on the first call and shared by later ones, so callers may keep the reference.
  static SystemToolSystem system;
  return system;
}

}  // namespace configtool
