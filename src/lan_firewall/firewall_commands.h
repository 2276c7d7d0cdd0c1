#pragma once
// The page's two firewall commands, inspect_lan_firewall and repair_lan_firewall. One of them
// runs at a time (`FirewallBusyFlag`); their blocking work runs on the blocking pool.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "common/state_registry.h"
#include "desktop/command_args.h"
#include "desktop/desktop_state.h"
#include "lan_firewall/firewall_operations.h"
#include "native_async/async_runtime.h"

namespace tarnwey {

struct FirewallCommandServices {
  std::shared_ptr<FirewallOperations> firewall;
  FirewallBusyFlag flag;
};

// The report, or the error. The flag is clear again by the time this answers.
asio::awaitable<std::expected<nlohmann::json, FirewallError>> inspect_lan_firewall(
    AsyncRuntime& runtime, FirewallCommandServices services, std::shared_ptr<DesktopState> state, std::uint16_t port);

// Success, or the error. A program that is not an existing file is refused before any prompt.
asio::awaitable<std::expected<void, FirewallError>> repair_lan_firewall(
    AsyncRuntime& runtime, FirewallCommandServices services, std::shared_ptr<DesktopState> state, bool allow_public);

// Whether `command` is one of the two.
bool is_firewall_command(std::string_view command);

// Runs `command` after the command layer has read its arguments and checked the caller: its
// JSON answer, or the bare error code as the rejection text. The firewall operations and the
// flag come from `registry`.
asio::awaitable<std::expected<nlohmann::json, std::string>> run_firewall_command(
    AsyncRuntime& runtime, const StateRegistry& registry, std::string_view command,
    std::shared_ptr<DesktopState> state, const DecodedArgs& args);

}  // namespace tarnwey
