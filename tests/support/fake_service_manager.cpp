/*
 * Keeps services in a map by name and plays a service manager's calls against it. Opening hands
 * out a number that stands for a name, and later calls turn that number back into the map entry.
 * Calls named in failing give up before they change anything, and lastError() then tells the code.
 */
#include "fake_service_manager.h"

namespace servicetest {

using platform::ServiceState;

// Stores a code only for a listed call, so a call that passes leaves the earlier lastError_ in
// place.
bool FakeServiceManager::fails(const char* call, unsigned long code) {
  if (!failing.count(call)) return false;
  lastError_ = code;
  return true;
}

// Handles count up from 100, which leaves 0 free as the failure value.
FakeServiceManager::Handle FakeServiceManager::newHandle(const std::string& serviceName) {
  Handle h = next_++;
  open_[h] = serviceName;
  return h;
}

// Looks the service up by name on every call, so the result is null for a closed handle and also
// for an open one whose service was deleted.
FakeServiceManager::Service* FakeServiceManager::serviceOf(Handle h) {
  auto o = open_.find(h);
  if (o == open_.end()) return nullptr;
  auto s = services.find(o->second);
  return s == services.end() ? nullptr : &s->second;
}

bool FakeServiceManager::programPath(std::string* p) {
  if (fails("programPath")) return false;
  *p = path;
  return true;
}

FakeServiceManager::Handle FakeServiceManager::openManager() {
  if (fails("openManager")) return 0;
  return newHandle("");
}

FakeServiceManager::Handle FakeServiceManager::openService(Handle manager, const std::string& name) {
  if (!open_.count(manager) || fails("openService")) return 0;
  if (!services.count(name)) {
    lastError_ = kServiceDoesNotExist;
    return 0;
  }
  return newHandle(name);
}

FakeServiceManager::Handle FakeServiceManager::createService(Handle manager,
                                                             const platform::ServiceDefinition& definition) {
  if (!open_.count(manager) || fails("createService")) return 0;
  Service s;
  s.definition = definition;
  services[definition.name] = s;
  return newHandle(definition.name);
}

bool FakeServiceManager::changeService(Handle service, const platform::ServiceDefinition& definition,
                                       bool setTypeAndErrorControl) {
  Service* s = serviceOf(service);
  if (!s || fails("changeService")) return false;
  // The map key does not change, so the old name is put back: deleteService() and stopProgress_
  // find the entry by it.
  std::string name = s->definition.name;
  s->definition = definition;
  s->definition.name = name;
  s->typeAndErrorControlSet = setTypeAndErrorControl;
  return true;
}

bool FakeServiceManager::startService(Handle service) {
  Service* s = serviceOf(service);
  if (!s || fails("startService")) return false;
  s->state = ServiceState::Running;
  return true;
}

bool FakeServiceManager::stopService(Handle service, platform::ServiceStatus* status) {
  Service* s = serviceOf(service);
  if (!s || fails("stopService")) return false;
  if (s->state != ServiceState::Running) {
    lastError_ = kServiceNotActive;
    return false;
  }
  // With afterStop {StopPending, Stopped} the stop itself gives StopPending, the first query
  // StopPending, the second Stopped, and later ones stay at Stopped.
  s->state = s->afterStop.empty() ? ServiceState::Stopped : ServiceState::StopPending;
  stopProgress_[s->definition.name] = 0;
  status->state = s->state;
  return true;
}

bool FakeServiceManager::queryStatus(Handle service, platform::ServiceStatus* status) {
  Service* s = serviceOf(service);
  if (!s || fails("queryStatus")) return false;
  // An entry exists only once a stop was accepted; until then the plain state is reported.
  auto p = stopProgress_.find(s->definition.name);
  if (p != stopProgress_.end() && !s->afterStop.empty()) {
    // Every scripted state is given before the failure: with two states, the third query fails.
    if (p->second >= s->afterStop.size() && s->queryFailsAfterStop) {
      lastError_ = kAccessDenied;
      return false;
    }
    std::size_t i = p->second < s->afterStop.size() ? p->second++ : s->afterStop.size() - 1;
    s->state = s->afterStop[i];
  }
  status->state = s->state;
  return true;
}

bool FakeServiceManager::queryStartType(Handle service, platform::ServiceStartType* startType) {
  Service* s = serviceOf(service);
  if (!s || fails("queryStartType")) return false;
  *startType = s->definition.startType;
  return true;
}

bool FakeServiceManager::deleteService(Handle service) {
  Service* s = serviceOf(service);
  if (!s || fails("deleteService")) return false;
  // The handle stays in open_ until close(), so openHandles() still counts it.
  services.erase(s->definition.name);
  return true;
}

void FakeServiceManager::close(Handle handle) { open_.erase(handle); }

std::string FakeServiceManager::errorDescription(unsigned long code) {
  switch (code) {
    case kAccessDenied:
      return "Access is denied.\r\n";
    case kServiceDoesNotExist:
      return "The specified service does not exist as an installed service.\r\n";
    case kServiceNotActive:
      return "The service has not been started.\r\n";
    default:
      return std::string();
  }
}

}  // namespace servicetest
