#pragma once
// The firewall scripts run under Windows PowerShell: the inspection hidden and unelevated with
// its report read from standard output within a time limit, the repair elevated through the
// system's consent prompt, waited for without one.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "lan_firewall/firewall_operations.h"
#include "platform/child_process.h"
#include "platform/firewall_host.h"

namespace tarnwey {

// The most output an inspection may give; the reader takes one byte more to see an overflow.
inline constexpr std::size_t max_firewall_report_bytes = 65536;

struct InspectionLimits {
  std::chrono::milliseconds deadline{35000};  // from the reader's start to giving up
  std::chrono::milliseconds poll{50};         // how often the clock is read while the child runs
  std::chrono::milliseconds after_kill{5000};  // bound of the wait for a child that was ended
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  // Starts the output reader's thread; throws as std::thread does when it cannot.
  std::function<std::thread(std::function<void()>)> start_thread = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
};

class FirewallRunner final : public FirewallOperations {
 public:
  FirewallRunner(std::shared_ptr<platform::FirewallHost> host, std::shared_ptr<platform::ChildProcesses> processes,
                 InspectionLimits limits = {});

  // The system folder joined with "WindowsPowerShell/v1.0/powershell.exe" (its forward slashes
  // kept; Windows accepts them), or "firewall_unavailable". Whether it exists is not checked.
  std::expected<std::filesystem::path, FirewallError> find_powershell();

  std::expected<nlohmann::json, FirewallError> inspect_firewall(const std::filesystem::path& program,
                                                               std::uint16_t port, std::uint32_t process_id) override;
  std::expected<void, FirewallError> run_firewall_elevated(const std::filesystem::path& program,
                                                           std::string_view action, bool allow_public) override;

 private:
  std::shared_ptr<platform::FirewallHost> host_;
  std::shared_ptr<platform::ChildProcesses> processes_;
  InspectionLimits limits_;
};

// The inspection's output as one JSON value followed only by spaces, tabs, carriage returns and
// line feeds; none for anything else (a byte-order mark, or arrays and objects nested deeper than
// the house's bound for JSON from outside, included).
std::optional<nlohmann::json> parse_firewall_report(std::string_view output);

// What the repair script's exit code means: 0 success, 12 a foreign rule, 13 no program or an
// unknown action, anything else a failed repair.
std::expected<void, FirewallError> repair_exit_outcome(std::uint32_t exit_code);

}  // namespace tarnwey
