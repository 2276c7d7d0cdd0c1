/*
 * Brings the main window forward on a second start; the guard's callback merely posts this to the
 * main thread, where window work belongs.
 */
#include "app/second_instance.h"

#include "desktop/window_helpers.h"

namespace tarnwey {

void on_second_instance(WindowShell& shell, const platform::SecondStart&) { show_main_window(shell); }

void serve_second_starts(platform::SingleInstanceGuard& guard, WindowShell& shell) {
  guard.serve([&shell](platform::SecondStart start) {
    shell.post_to_main_thread(
        [&shell, start = std::move(start)] { on_second_instance(shell, start); });
  });
}

}  // namespace tarnwey
