#pragma once
// The table that routes the page's native commands: each one runs at once on the main thread,
// is handed to its own function on the main thread, or moves into a task on the async runtime.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/page_call.h"
#include "desktop/command_args.h"
#include "platform/native_dialogs.h"
#include "platform/shell_launch.h"
#include "platform/window_shell.h"

namespace tarnwey {

class AsyncRuntime;

// What the table hands the commands besides the call itself.
struct CommandEnvironment {
  platform::WindowShell& shell;
  platform::NativeDialogs& dialogs;
  AsyncRuntime& runtime;
  platform::ShellLaunch& launch;
};

// The rejection of commands whose work this build does not carry.
inline constexpr std::string_view not_available_text = "not available in this build";

// Called by the window shell on the main thread. true: the name is one of the 22 commands and the
// call now belongs to it (it answers exactly once); false: the call is handed back unanswered.
bool dispatch_native_command(const CommandEnvironment& environment, NativeCall& call);

// The argument rules of the command called `name`; none for a name that is no command.
const std::vector<ArgRule>* command_arg_rules(std::string_view name);

// The dispatcher behind the page call handler (app/page_call.h); `environment` must outlive the
// shell's use of it.
CommandDispatcher make_command_dispatcher(const CommandEnvironment& environment);

}  // namespace tarnwey
