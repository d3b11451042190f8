// What QXConfig asks of the system besides files, the service manager and
// the processes it starts: the registry, the working folder and the socket
// library. A small abstract class so that the start-up and the PDF reader
// lookup can be run against a fake; systemToolSystem() is the real one.
#pragma once

#include <string>

namespace configtool {

class ToolSystem {
 public:
  virtual ~ToolSystem() = default;
  // A string value of a key under HKEY_LOCAL_MACHINE; empty when missing.
  virtual std::string localMachineString(const std::string& key, const std::string& value) = 0;
  // The default value of a key under HKEY_CLASSES_ROOT; false when missing.
  virtual bool classesRootDefault(const std::string& key, std::string* value) = 0;
  virtual bool setCurrentDirectory(const std::string& path) = 0;
  virtual bool fileExists(const std::string& path) = 0;
  // Starts the socket library; false when it cannot be started.
  virtual bool startSockets() = 0;
};

ToolSystem& systemToolSystem();

}  // namespace configtool
