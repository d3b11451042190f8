// wmsgpost: the desktop sender. Starts the socket library and runs the send
// dialog until it is closed.
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/net.h"
#include "wmsgpost/default_destination.h"
#include "wmsgpost/resource.h"
#include "wmsgpost/send_dialog.h"

int main() {
  if (platform::netStartup() == 0) {
    platform::showMessageBox(wmsgpost::kSocketsInitFailed, wmsgpost::kProgramName);
    return 1;
  }
  wmsgpost::UdpSendChannel channel;
  wmsgpost::SendDialog dialog(channel, wmsgpost::defaultDestination(platform::programPath()));
  platform::runDialog(IDD_WMSGPOST_DIALOG, dialog);
  return 0;
}
