#pragma once
// The bodies of the seven update commands behind the command table: snapshot, cancel and skip
// on the main thread, the others as tasks. Each answers the snapshot as JSON (the confirmation
// true or false) or rejects with a bare update code.
#include <optional>
#include <string_view>

#include <asio.hpp>

#include "common/state_registry.h"
#include "task_files/path_commands.h"

namespace tarnwey {

class AsyncRuntime;

bool is_update_command(std::string_view name);

// Main-thread commands; none for a name that is not one of them.
std::optional<CommandAnswer> run_update_command_inline(const StateRegistry& registry, std::string_view name);

asio::awaitable<CommandAnswer> run_update_command_task(const StateRegistry& registry, AsyncRuntime& runtime,
                                                       std::string_view name);

// The background check, started once by the set-up.
asio::awaitable<void> run_update_check_loop(const StateRegistry& registry, AsyncRuntime& runtime);

}  // namespace tarnwey
