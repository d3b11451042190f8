// Whom the operator is sent to for help: the texts of the agent's reset
// notices and every message box of the configuration tool end with it. The
// agent setting SupportContact names another; this is the text without it.
#pragma once

namespace common {

inline constexpr char kDefaultSupportContact[] = "your Vormetta support representative";

}  // namespace common
