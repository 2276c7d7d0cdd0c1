#pragma once
// The desktop start: what main runs when no windowless mode is asked for. It builds the
// application context on a thread with an 8 MiB stack, assembles the application on the main
// thread and runs its event loop, whose first event is the set-up hook.
#include <memory>
#include <string>
#include <vector>

#include "app/embedded_assets.h"
#include "platform/single_instance.h"

namespace tarnwey {

struct DesktopStartRequest {
  std::vector<std::string> arguments;  // without the program name
  EmbeddedAssets assets;
  // The claim of the running instance; later starts are handed to the main window once the
  // shell exists. None: no guard could be set up, and the program runs without one.
  std::unique_ptr<platform::SingleInstanceGuard> instance_guard;
  // Another instance holds the single-instance name but did not take this start over: the start
  // only tells the person, in the start-up failure dialog, and ends.
  bool refuse_beside_silent_instance = false;
};

// Runs the desktop application and answers the process's exit status (101 when it cannot
// start, or when the set-up fails).
int run_desktop(DesktopStartRequest request);

}  // namespace tarnwey
