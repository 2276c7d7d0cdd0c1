#include "desktop/command_table.h"

#include <array>
#include <exception>

#include "common/try.h"
#include "desktop/caller_check.h"
#include "desktop/command_args.h"
#include "desktop/desktop_commands.h"
#include "desktop/desktop_state.h"
#include "desktop/update_command_bodies.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"
#include "lan_firewall/firewall_commands.h"
#include "native_async/async_runtime.h"
#include "task_files/path_commands.h"
#include "task_files/picker_commands.h"
#include "native_async/run_blocking.h"
#include "notifications/attention_commands.h"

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
  std::vector<ArgRule> args;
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
      {"play_completion_sound", Runs::called_on_main_thread, {{"sound", ArgKind::string}}},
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
  platform::WindowRef window;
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
  auto args = TRY(decode_command_args(route.name, call.args, route.args));
  TRY(ensure_trusted_window(environment.shell, *call.window, {state->app_origin, state->data_dir}));
  return CommandInputs{*call.window, std::move(state), std::move(args)};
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
  if (route.name == "file_applications") return call.reply.resolve(file_applications());
  if (route.name == "take_notification_target") {
    auto target = take_notification_target(inputs->state->attention());
    if (!target) return call.reply.reject(target.error());
    return call.reply.resolve(*target ? nlohmann::json(**target) : nlohmann::json(nullptr));
  }
  if (auto update = run_update_command_inline(environment.shell.registry(), route.name)) {
    if (!*update) return call.reply.reject(update->error());
    return call.reply.resolve(**update);
  }
  auto attention = environment.shell.registry().try_get<AttentionServices>();
  if (route.name == "play_completion_sound" && attention && attention->sound) {
    return play_completion_sound(data_dir, *attention->sound, text_arg(*inputs, "sound"),
                                 [reply = std::move(call.reply)](std::expected<void, std::string> played) mutable {
                                   if (!played) return reply.reject(played.error());
                                   reply.resolve(nlohmann::json(nullptr));
                                 });
  }
  call.reply.reject(std::string(not_available_text));
}

// The picker's owner: the calling window when its handle can be had.
std::optional<platform::NativeWindowHandle> owner_of(const CommandEnvironment& environment,
                                                     const platform::WindowRef& window) {
  auto handle = environment.shell.native_handle(window);
  if (!handle) return std::nullopt;
  return *handle;
}

// Bodies of the commands that run as tasks; none when this build does not carry the command.
asio::awaitable<std::optional<CommandAnswer>> run_task_body(CommandEnvironment environment, std::string_view name,
                                                            CommandInputs inputs) {
  const PathCommandServices paths{environment.launch, environment.runtime};
  const auto& data_dir = inputs.state->data_dir;
  std::optional<asio::awaitable<CommandAnswer>> body;
  if (name == "reveal_task_file") body = reveal_task_file(paths, data_dir, text_arg(inputs, "path"));
  if (name == "open_task_file") body = open_task_file(paths, data_dir, text_arg(inputs, "path"));
  if (name == "open_task_file_with")
    body = open_task_file_with(paths, data_dir, text_arg(inputs, "path"), text_arg(inputs, "application"));
  if (name == "open_project_directory") body = open_project_directory(paths, data_dir, text_arg(inputs, "path"));
  if (name == "choose_task_file_destination")
    body = choose_task_file_destination({environment.dialogs, owner_of(environment, inputs.window), data_dir},
                                        text_arg(inputs, "name"));
  if (name == "choose_project_directory")
    body = choose_project_directory({environment.dialogs, owner_of(environment, inputs.window), data_dir});
  if (!body) co_return std::nullopt;
  co_return co_await std::move(*body);
}

// In the toast line: the request waits up to its limit, and calls after it would only wait for
// the spacing lock, neither of which may hold the blocking pool. A body that ends abnormally, or
// finds the line full, answers "通知状态暂时不可用".
asio::awaitable<void> run_notify_attention(CommandEnvironment environment, CommandInputs inputs, NativeCall& call) {
  auto attention = environment.shell.registry().try_get<AttentionServices>();
  if (!attention) attention = std::make_shared<AttentionServices>();
  const NotifyAttentionArgs args{
      .target = text_arg(inputs, "target"),
      .kind = text_arg(inputs, "kind"),
      .count = inputs.args.find("count")->second.get<std::uint64_t>(),
      .silent = inputs.args.contains("silent") && inputs.args.find("silent")->second.get<bool>(),
  };
  // Named locals, not temporaries of the co_await expression: g++ 12 may destroy those twice.
  auto work = [state = inputs.state, attention, args] { return notify_attention(state->attention(), *attention, args); };
  auto job = run_waiting(environment.runtime, std::move(work), WaitingThreads::Lane::toasts);
  auto shown = co_await std::move(job);
  if (!shown)
    call.reply.reject(localise(read_ui_language(inputs.state->data_dir), toast_state_unavailable_text));
  else if (!*shown)
    call.reply.reject(shown->error());
  else
    call.reply.resolve(nlohmann::json(**shown));
}

// The firewall commands read the service's process id under its lock, once they have the flag.
FirewallTarget firewall_target(std::shared_ptr<DesktopState> state) {
  auto program = state->node_path;
  return {std::move(program), [state = std::move(state)]() -> std::optional<std::uint32_t> {
            auto service = state->service.lock();
            if (service.poisoned()) return std::nullopt;
            return service->id();
          }};
}

// The call stays shared with the dispatcher until the task has started, so a start that fails
// can still answer it.
asio::awaitable<void> run_task(CommandEnvironment environment, const CommandRoute* route,
                               std::shared_ptr<NativeCall> shared_call) {
  try {
    NativeCall& call = *shared_call;
    // Off the main thread the caller check waits for the event loop; that is the point of
    // running here.
    auto inputs = take_inputs(environment, *route, call);
    if (!inputs) {
      call.reply.reject(inputs.error());
      co_return;
    }
    if (is_firewall_command(route->name)) {
      auto job = run_firewall_command(environment.runtime, environment.shell.registry(), route->name,
                                      firewall_target(inputs->state), inputs->args);
      auto answer = co_await std::move(job);
      if (!answer) call.reply.reject(answer.error());
      else call.reply.resolve(*answer);
      co_return;
    }
    if (is_update_command(route->name)) {
      auto job = run_update_command_task(environment.shell.registry(), environment.runtime, route->name);
      auto answer = co_await std::move(job);
      if (!answer) call.reply.reject(answer.error());
      else call.reply.resolve(*answer);
      co_return;
    }
    if (route->name == "notify_attention") {
      co_await run_notify_attention(environment, std::move(*inputs), call);
      co_return;
    }
    auto body = run_task_body(environment, route->name, std::move(*inputs));
    const std::optional<CommandAnswer> answer = co_await std::move(body);
    if (!answer) {
      call.reply.reject(std::string(not_available_text));
    } else if (*answer) {
      call.reply.resolve(**answer);
    } else {
      call.reply.reject(answer->error());
    }
  } catch (...) {
    // Nothing escapes a task; the call stays unanswered, as a task that never finishes.
  }
  co_return;
}

}  // namespace

const std::vector<ArgRule>* command_arg_rules(std::string_view name) {
  const CommandRoute* route = find_route(name);
  return route ? &route->args : nullptr;
}

bool dispatch_native_command(const CommandEnvironment& environment, NativeCall& call) {
  const CommandRoute* route = find_route(call.command);
  if (!route) return false;
  // Whichever call is being served; a task's moves into shared hands that the failure path keeps.
  NativeCall* serving = &call;
  std::shared_ptr<NativeCall> task_call;
  try {
    switch (route->runs) {
      case Runs::main_thread:
      case Runs::called_on_main_thread:
        run_on_main_thread(environment, *route, call);
        break;
      case Runs::task:
        task_call = std::make_shared<NativeCall>(std::move(call));
        serving = task_call.get();
        environment.runtime.spawn(run_task(environment, route, task_call));
        break;
    }
  } catch (const std::exception& error) {
    serving->reply.reject(error.what());
  } catch (...) {
    serving->reply.reject("command " + std::string(route->name) + " failed");
  }
  return true;
}

CommandDispatcher make_command_dispatcher(const CommandEnvironment& environment) {
  return [&environment](NativeCall& call) { return dispatch_native_command(environment, call); };
}

}  // namespace tarnwey
