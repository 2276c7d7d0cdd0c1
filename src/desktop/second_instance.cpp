/*
 * Hands a later start from the guard's callback to the main thread and waits a limited time for
 * the answer, carried back by a promise. The exit flag is read before posting and again on the
 * main thread, because a quit can begin in between.
 */
#include "desktop/second_instance.h"

#include <future>
#include <memory>

#include "desktop/desktop_state.h"
#include "desktop/window_helpers.h"

namespace tarnwey {
namespace {

bool program_exits(platform::WindowShell& shell) {
  auto state = shell.registry().try_get<DesktopState>();
  return state && state->exiting.load();
}

}  // namespace

bool on_second_instance(platform::WindowShell& shell, const platform::SecondStart& start) {
  if (program_exits(shell)) return false;
  show_main_window(shell, start.activation_token);
  return true;
}

void serve_second_starts(platform::SingleInstanceGuard& guard, platform::WindowShell& shell,
                         std::chrono::milliseconds wait) {
  guard.serve([&shell, wait](platform::SecondStart start) {
    if (program_exits(shell)) return false;
    auto answer = std::make_shared<std::promise<bool>>();
    auto answered = answer->get_future();
    // Work the loop drops unrun breaks the promise: the loop has ended, so the program exits.
    if (!shell.post_to_main_thread([&shell, answer, start = std::move(start)] {
          answer->set_value(on_second_instance(shell, start));
        }))
      return false;
    // Gives up this side's share of the promise, so dropping the posted work unrun ends the wait
    // below at once instead of after `wait`.
    answer.reset();
    if (answered.wait_for(wait) != std::future_status::ready) return true;
    try {
      return answered.get();
    } catch (const std::future_error&) {
      return false;
    }
  });
}

}  // namespace tarnwey
