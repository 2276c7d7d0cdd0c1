#pragma once
// The blocking message dialog of a failed start: shown through the dialog facility, which
// answers on another thread, while the main thread keeps serving the loop until it is closed.
#include <string>

#include "platform/event_loop.h"
#include "platform/native_dialogs.h"

namespace tarnwey {

// Main thread. Returns once the user has closed the dialog or an exit has been requested (the
// dialog then stays up until the program ends), or at once when it cannot be shown.
void show_blocking_message(platform::EventLoop& loop, platform::NativeDialogs& dialogs, const std::string& title,
                           const std::string& message);

}  // namespace tarnwey
