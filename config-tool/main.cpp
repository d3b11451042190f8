// QXConfig: finds the agent through its uninstall entry, checks what it
// needs there and runs the configuration tool's dialog until it is closed.
#include "config-tool/handover.h"
#include "config-tool/qxconfig.h"
#include "config-tool/resource.h"
#include "config-tool/tool_system.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/process_runner.h"
#include "platform/service.h"

int main() {
  configtool::ToolSystem& system = configtool::systemToolSystem();
  platform::ServiceManager& services = platform::systemServiceManager();
  auto showBox = [](const std::string& text) { platform::showMessageBox(text, configtool::kBoxCaption); };
  if (!configtool::startUp(system, services, showBox)) return 1;

  configtool::DiskFiles files;
  configtool::QXConfigController controller(configtool::ToolContext{configtool::HandoverFiles("."), files, services,
                                                                     platform::systemProcessRunner(), system,
                                                                     platform::systemClock()});
  platform::runDialog(IDD_QXCONFIG, controller);
  return 0;
}
