// Where the host stand-ins of Windows facilities live on posix: the event
// log store, the registry and (by the paths the registry names) the message
// files all sit under one folder, named by the environment variable
// VM_HOST_ROOT, so every test can have its own world in a temporary folder:
//
//   $VM_HOST_ROOT/registry/HKLM/...   keys as folders, string values as files
//   $VM_HOST_ROOT/eventlog/NAME.evt   one file per event log
//
// On win32 the real facilities are used and the variable has no effect.
#pragma once

#include <string>

namespace platform {

constexpr const char* kHostRootVariable = "VM_HOST_ROOT";

// The host root, empty when the variable is not set. Without a root the
// host is a bare machine: its registry has only the event log key with the
// three standard logs, which are empty.
std::string hostRoot();

}  // namespace platform
