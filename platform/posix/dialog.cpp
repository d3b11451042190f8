// The host has no dialog manager: the dialog programs are Windows programs,
// and their controllers are tested natively with a recording view.
#include "platform/dialog.h"

namespace platform {

int runDialog(int /*templateId*/, DialogController& /*controller*/) { return -1; }

}  // namespace platform
