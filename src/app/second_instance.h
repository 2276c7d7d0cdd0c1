#pragma once
// What the running instance does when the program is started again: it brings its main window
// forward. The other start's arguments and working directory are not used.
#include "platform/single_instance.h"
#include "platform/window_shell.h"

namespace tarnwey {

// Main thread: shows, unminimises and focuses the main window.
void on_second_instance(WindowShell& shell, const platform::SecondStart& start);

// Lets `guard` hand later starts to `on_second_instance` on the main thread. `shell` must
// outlive `guard`.
void serve_second_starts(platform::SingleInstanceGuard& guard, WindowShell& shell);

}  // namespace tarnwey
