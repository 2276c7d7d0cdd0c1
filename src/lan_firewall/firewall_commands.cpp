/*
 * Answers the page's inspect and repair commands while keeping the blocking firewall work off the
 * caller's thread. A command is resolved to its services from the registry, then handed to the
 * matching coroutine, whose error code becomes the rejection text. Each coroutine claims the
 * shared busy flag first, then checks its target, then awaits a job on the blocking pool, and
 * gives the claim back before it answers.
 */
#include "lan_firewall/firewall_commands.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "lan_firewall/firewall_script.h"
#include "native_async/run_blocking.h"

namespace tarnwey {
namespace {

constexpr std::string_view inspect_command = "inspect_lan_firewall";
constexpr std::string_view repair_command = "repair_lan_firewall";

// The flag taken from clear to set; released (cleared) once, on every way out.
class FirewallClaim {
 public:
  static std::optional<FirewallClaim> take(const FirewallBusyFlag& flag) {
    bool clear = false;
    // A failed exchange changes nothing, so a refused caller never clears the flag of the command
    // that is running.
    if (!flag.busy->compare_exchange_strong(clear, true)) return std::nullopt;
    return FirewallClaim(flag.busy);
  }
  // The moved-from claim is left with a null pointer, so its destructor does not clear the flag
  // that the new claim now holds.
  FirewallClaim(FirewallClaim&& other) noexcept : busy_(std::move(other.busy_)) {}
  FirewallClaim(const FirewallClaim&) = delete;
  FirewallClaim& operator=(const FirewallClaim&) = delete;
  FirewallClaim& operator=(FirewallClaim&&) = delete;
  ~FirewallClaim() { release(); }

  // Dropping the pointer makes a second call do nothing. Without that, the destructor after an
  // early release could clear a flag that another command has taken meanwhile.
  void release() {
    if (busy_) busy_->store(false);
    busy_.reset();
  }

 private:
  explicit FirewallClaim(std::shared_ptr<std::atomic<bool>> busy) : busy_(std::move(busy)) {}
  std::shared_ptr<std::atomic<bool>> busy_;
};

}  // namespace

asio::awaitable<std::expected<nlohmann::json, FirewallError>> inspect_lan_firewall(
    AsyncRuntime& runtime, FirewallCommandServices services, FirewallTarget target, std::uint16_t port) {
  auto claim = FirewallClaim::take(services.flag);
  if (!claim) co_return std::unexpected(FirewallError::busy);
  const std::filesystem::path program = target.node_path;
  const auto process_id = target.service_process_id();
  // A missing id is refused instead of being passed on as 0, which would mean that no listener is
  // checked.
  if (!process_id) {
    claim->release();
    co_return std::unexpected(FirewallError::unavailable);
  }
  // Named locals, not temporaries of the co_await expression: g++ 12 may destroy those twice.
  auto work = [firewall = services.firewall, program, port, process_id = *process_id] {
    return firewall->inspect_firewall(program, port, process_id);
  };
  auto job = run_blocking(runtime, std::move(work));
  auto result = co_await std::move(job);
  claim->release();
  // This failure is the job's own, with no answer from the operation; an error that the operation
  // reported travels inside `*result`.
  if (!result) co_return std::unexpected(FirewallError::inspection_failed);
  co_return std::move(*result);
}

asio::awaitable<std::expected<void, FirewallError>> repair_lan_firewall(
    AsyncRuntime& runtime, FirewallCommandServices services, FirewallTarget target, bool allow_public) {
  auto claim = FirewallClaim::take(services.flag);
  if (!claim) co_return std::unexpected(FirewallError::busy);
  const std::filesystem::path program = target.node_path;
  std::error_code error;
  // The error-code overload does not throw: a failed lookup counts as a missing program.
  if (!std::filesystem::is_regular_file(program, error)) {
    claim->release();
    co_return std::unexpected(FirewallError::runtime_missing);
  }
  auto work = [firewall = services.firewall, program, allow_public] {
    return firewall->run_firewall_elevated(program, firewall_action_repair, allow_public);
  };
  auto job = run_blocking(runtime, std::move(work));
  auto result = co_await std::move(job);
  claim->release();
  // The job may have changed rules before it failed, so the outcome is reported as unknown, not as
  // a failed repair.
  if (!result) co_return std::unexpected(FirewallError::result_unknown);
  co_return *result;
}

bool is_firewall_command(std::string_view command) { return command == inspect_command || command == repair_command; }

asio::awaitable<std::expected<nlohmann::json, std::string>> run_firewall_command(
    AsyncRuntime& runtime, const StateRegistry& registry, std::string_view command, FirewallTarget target,
    const FirewallArgs& args) {
  auto firewall = registry.try_get<FirewallOperations>();
  auto flag = registry.try_get<FirewallBusyFlag>();
  if (!firewall || !flag) co_return std::unexpected(std::string(to_string(FirewallError::unavailable)));
  // Copying the flag copies its shared pointer, so the claim is still made on the registered
  // atomic.
  FirewallCommandServices services{std::move(firewall), *flag};
  if (command == inspect_command) {
    const auto port = args.find("port")->second.get<std::uint16_t>();
    auto job = inspect_lan_firewall(runtime, std::move(services), std::move(target), port);
    auto report = co_await std::move(job);
    if (!report) co_return std::unexpected(std::string(to_string(report.error())));
    co_return std::move(*report);
  }
  // Anything but the inspect command ends up here, so callers must have tested the name with
  // `is_firewall_command` and supplied "allowPublic".
  const bool allow_public = args.find("allowPublic")->second.get<bool>();
  auto job = repair_lan_firewall(runtime, std::move(services), std::move(target), allow_public);
  auto repaired = co_await std::move(job);
  if (!repaired) co_return std::unexpected(std::string(to_string(repaired.error())));
  co_return nlohmann::json(nullptr);
}

}  // namespace tarnwey
