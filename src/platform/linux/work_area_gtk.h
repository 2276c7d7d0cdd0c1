#pragma once
// The work area a new window of this program opens in, as GDK reports it.
#include <optional>

#include "platform/window_shell.h"

namespace tarnwey::platform {

// The work area of the monitor under the pointer, where window managers place a new window
// (else the primary monitor, else the first); none without a display or a monitor.
std::optional<Size> screen_work_area();

}  // namespace tarnwey::platform
