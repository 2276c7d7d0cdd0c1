#pragma once
// What a window of the GTK shell allows: navigations pass its filter, no page opens a window, a
// page whose process ended comes back within its reload budget, and a close request goes to the
// shell's owner.
#include "platform/linux/shell_window_gtk.h"

namespace tarnwey::platform {

// Connects the policies to the window's view and GtkWindow; they live as long as those.
void connect_window_policy(ShellWindow& window);

}  // namespace tarnwey::platform
