// The host has no dialog manager: the dialog programs are Windows programs,
// and their controllers are tested natively with a recording view.
#include "platform/dialog.h"

#include <cstdio>

namespace platform {

int runDialog(int /*templateId*/, DialogController& /*controller*/) { return -1; }

void showMessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace platform
