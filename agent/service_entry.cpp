// The service side is not part of this build yet: each entry does nothing,
// says nothing and ends the process with exit code 0.
#include "agent/service_entry.h"

namespace agent {

int serviceRun(Agent&) { return 0; }
int serviceInstall(Agent&) { return 0; }
int serviceRemove(Agent&) { return 0; }
int serviceMode(Agent&, const std::string&) { return 0; }
int serviceStart(Agent&) { return 0; }
int serviceStop(Agent&) { return 0; }
int servicePermit(Agent&) { return 0; }

}  // namespace agent
