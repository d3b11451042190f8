// Modal dialogs from the program's .rc template (user32).
#include "platform/dialog.h"

namespace platform {

// The view over the Win32 dialog manager comes with the first dialog program.
int runDialog(int /*templateId*/, DialogController& /*controller*/) { return -1; }

}  // namespace platform
