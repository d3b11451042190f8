// The host has no shell: no special folders and no shell links. The
// programs that make shortcuts are Windows programs; their logic is tested
// natively against a fake shell.
#include "platform/shell.h"

namespace platform {

bool specialFolderPath(SpecialFolder /*folder*/, std::string* /*path*/) { return false; }

bool createShellLink(const std::string& /*linkFile*/, const std::string& /*target*/,
                     const std::string& /*description*/) {
  return false;
}

bool readShellLink(const std::string& /*linkFile*/, std::string* /*target*/, std::string* /*description*/) {
  return false;
}

}  // namespace platform
