#pragma once
// What the running instance does when the program is started again: it brings its main window
// forward, presented with the later start's activation token. Its arguments and working
// directory are not used. Once the program has begun to exit, the start is refused, so that it
// waits for this instance to end and then runs by itself.
#include <chrono>

#include "platform/single_instance.h"
#include "platform/window_shell.h"

namespace tarnwey {

// Main thread: shows, unminimises and focuses the main window. Answers false, doing nothing, once
// the program's quit or exit has begun.
bool on_second_instance(platform::WindowShell& shell, const platform::SecondStart& start);

// Lets `guard` hand later starts to `on_second_instance` on the main thread, and answers the
// guard with what it answered. A main thread that has not run the start within `wait` (still
// busy with set-up, for instance) takes it later, so the start counts as taken. `shell` must
// outlive `guard`.
void serve_second_starts(platform::SingleInstanceGuard& guard, platform::WindowShell& shell,
                         std::chrono::milliseconds wait = std::chrono::milliseconds(1000));

}  // namespace tarnwey
