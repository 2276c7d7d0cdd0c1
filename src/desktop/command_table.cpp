#include "desktop/command_table.h"

#include <array>
#include <exception>

#include "desktop/caller_check.h"
#include "desktop/command_args.h"
#include "desktop/desktop_commands.h"
#include "desktop/desktop_state.h"
#include "lan_firewall/firewall_commands.h"
#include "native_async/async_runtime.h"

namespace tarnwey {
namespace {

enum class Runs {
  main_thread,            // the table runs it before returning
  called_on_main_thread,  // the command's own function takes the call on the main thread
  task,                   // the call moves into a new task on the async runtime
};

struct CommandRoute {
  std::string_view name;
  Runs runs;
  std::vector<ArgSpec> args;
};

const std::vector<CommandRoute>& command_routes() {
  static const std::vector<CommandRoute> routes = {
      {"desktop_info", Runs::main_thread, {}},
      {"inspect_lan_firewall", Runs::task, {{"port", ArgKind::whole_number, 65535}}},
      {"repair_lan_firewall", Runs::task, {{"allowPublic", ArgKind::boolean}}},
      {"set_desktop_language", Runs::main_thread, {{"locale", ArgKind::string}}},
      {"set_desktop_theme", Runs::main_thread, {{"theme", ArgKind::string}}},
      {"choose_project_directory", Runs::task, {}},
      {"choose_task_file_destination", Runs::task, {{"name", ArgKind::string}}},
      {"reveal_task_file", Runs::task, {{"path", ArgKind::string}}},
      {"open_task_file", Runs::task, {{"path", ArgKind::string}}},
      {"open_task_file_with", Runs::task, {{"path", ArgKind::string}, {"application", ArgKind::string}}},
      {"file_applications", Runs::called_on_main_thread, {}},
      {"open_project_directory", Runs::task, {{"path", ArgKind::string}}},
      {"notify_attention",
       Runs::task,
       {{"target", ArgKind::string},
        {"kind", ArgKind::string},
        {"count", ArgKind::whole_number, 4294967295ULL},
        {"silent", ArgKind::optional_boolean}}},
      {"play_completion_sound", Runs::main_thread, {{"sound", ArgKind::string}}},
      {"take_notification_target", Runs::main_thread, {}},
      {"desktop_update_snapshot", Runs::main_thread, {}},
      {"check_desktop_update", Runs::task, {}},
      {"skip_desktop_update", Runs::called_on_main_thread, {}},
      {"download_desktop_update", Runs::task, {}},
      {"cancel_desktop_update", Runs::main_thread, {}},
      {"install_desktop_update", Runs::task, {}},
      {"confirm_desktop_startup", Runs::task, {}},
  };
  return routes;
}

// Byte for byte: no prefix, case or alias match.
const CommandRoute* find_route(std::string_view name) {
  for (const auto& route : command_routes()) {
    if (route.name.size() == name.size() && route.name == name) return &route;
  }
  return nullptr;
}

// The inputs every command takes before its body, in order: the calling window, the shared
// record, the arguments, then the caller check.
struct CommandInputs {
  WindowRef window;
  std::shared_ptr<DesktopState> state;
  DecodedArgs args;
};

std::expected<CommandInputs, std::string> take_inputs(const CommandEnvironment& environment, const CommandRoute& route,
                                                      const NativeCall& call) {
  if (!call.window)
    return std::unexpected("command " + std::string(route.name) + " was not called from a web-view window");
  auto state = environment.shell.registry().try_get<DesktopState>();
  if (!state)
    return std::unexpected("command " + std::string(route.name) + " needs the desktop state, which is not registered");
  auto args = decode_command_args(route.name, call.args, route.args);
  if (!args) return std::unexpected(args.error());
  auto trusted = ensure_trusted_window(environment.shell, *call.window, {state->app_origin, state->data_dir});
  if (!trusted) return std::unexpected(trusted.error());
  return CommandInputs{*call.window, std::move(state), std::move(*args)};
}

std::string text_arg(const CommandInputs& inputs, std::string_view key) {
  return inputs.args.find(key)->second.get<std::string>();
}

// Bodies of the commands that run on the main thread. Commands whose work this build does not
// carry refuse after the same checks a real body would make.
void run_on_main_thread(const CommandEnvironment& environment, const CommandRoute& route, NativeCall& call) {
  auto inputs = take_inputs(environment, route, call);
  if (!inputs) return call.reply.reject(inputs.error());
  const auto& data_dir = inputs->state->data_dir;
  if (route.name == "desktop_info") {
    auto info = desktop_info(data_dir);
    if (!info) return call.reply.reject(info.error());
    return call.reply.resolve(*info);
  }
  if (route.name == "set_desktop_language") {
    auto done = set_desktop_language(environment.shell, inputs->window, data_dir, text_arg(*inputs, "locale"));
    if (!done) return call.reply.reject(done.error());
    return call.reply.resolve(nlohmann::json(nullptr));
  }
  if (route.name == "set_desktop_theme") {
    auto done = set_desktop_theme(environment.shell, inputs->window, data_dir, text_arg(*inputs, "theme"));
    if (!done) return call.reply.reject(done.error());
    return call.reply.resolve(nlohmann::json(nullptr));
  }
  call.reply.reject(std::string(not_available_text));
}

asio::awaitable<void> run_task(CommandEnvironment environment, const CommandRoute* route, NativeCall call) {
  try {
    // Off the main thread the caller check waits for the event loop; that is the point of
    // running here.
    auto inputs = take_inputs(environment, *route, call);
    if (!inputs) {
      call.reply.reject(inputs.error());
      co_return;
    }
    if (is_firewall_command(route->name)) {
      auto job = run_firewall_command(environment.runtime, environment.shell.registry(), route->name, inputs->state,
                                      inputs->args);
      auto answer = co_await std::move(job);
      if (!answer) call.reply.reject(answer.error());
      else call.reply.resolve(*answer);
      co_return;
    }
    call.reply.reject(std::string(not_available_text));
  } catch (...) {
    // Nothing escapes a task; the call stays unanswered, as a task that never finishes.
  }
  co_return;
}

}  // namespace

bool dispatch_native_command(const CommandEnvironment& environment, NativeCall& call) {
  const CommandRoute* route = find_route(call.command);
  if (!route) return false;
  try {
    switch (route->runs) {
      case Runs::main_thread:
      case Runs::called_on_main_thread:
        run_on_main_thread(environment, *route, call);
        break;
      case Runs::task:
        environment.runtime.spawn(run_task(environment, route, std::move(call)));
        break;
    }
  } catch (const std::exception& error) {
    call.reply.reject(error.what());
  } catch (...) {
    call.reply.reject("command " + std::string(route->name) + " failed");
  }
  return true;
}

CommandDispatcher make_command_dispatcher(const CommandEnvironment& environment) {
  return [&environment](NativeCall& call) { return dispatch_native_command(environment, call); };
}

}  // namespace tarnwey
