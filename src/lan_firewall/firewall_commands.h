#pragma once
// The page's two firewall commands, inspect_lan_firewall and repair_lan_firewall. One of them
// runs at a time (`FirewallBusyFlag`); their blocking work runs on the blocking pool.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "common/state_registry.h"
#include "lan_firewall/firewall_operations.h"
#include "native_async/async_runtime.h"

namespace tarnwey {

// Admits one LAN firewall inspection or repair at a time.
struct FirewallBusyFlag {
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
};

// What the commands read of the desktop's shared state.
struct FirewallTarget {
  std::filesystem::path node_path;  // the program the rules are for
  // The running service's process id; none when its record may not be read (its lock is marked).
  std::function<std::optional<std::uint32_t>()> service_process_id;
};

// The command's decoded arguments by key ("port" or "allowPublic").
using FirewallArgs = std::map<std::string, nlohmann::json, std::less<>>;

struct FirewallCommandServices {
  std::shared_ptr<FirewallOperations> firewall;
  FirewallBusyFlag flag;
};

// The report, or the error. The flag is clear again by the time this answers.
asio::awaitable<std::expected<nlohmann::json, FirewallError>> inspect_lan_firewall(
    AsyncRuntime& runtime, FirewallCommandServices services, FirewallTarget target, std::uint16_t port);

// Success, or the error. A program that is not an existing file is refused before any prompt.
asio::awaitable<std::expected<void, FirewallError>> repair_lan_firewall(
    AsyncRuntime& runtime, FirewallCommandServices services, FirewallTarget target, bool allow_public);

// Whether `command` is one of the two.
bool is_firewall_command(std::string_view command);

// Runs `command` after the command layer has read its arguments and checked the caller: its
// JSON answer, or the bare error code as the rejection text. The firewall operations and the
// flag come from `registry`.
asio::awaitable<std::expected<nlohmann::json, std::string>> run_firewall_command(
    AsyncRuntime& runtime, const StateRegistry& registry, std::string_view command, FirewallTarget target,
    const FirewallArgs& args);

}  // namespace tarnwey
