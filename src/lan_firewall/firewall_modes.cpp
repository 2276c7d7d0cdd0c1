#include "lan_firewall/firewall_modes.h"

#include <optional>

#include "lan_firewall/firewall_script.h"

namespace tarnwey {
namespace {

constexpr std::string_view silent_switch = "--silent";

std::optional<FirewallMode> mode_of_switch(std::string_view argument) {
  if (argument == "--lan-firewall-inspect") return FirewallMode::inspect;
  if (argument == "--lan-firewall-maintain") return FirewallMode::maintain;
  if (argument == "--lan-firewall-remove") return FirewallMode::remove;
  return std::nullopt;
}

FirewallModeOutcome failed(FirewallError error) { return {exit_firewall_failed, error}; }

// "managedRuleCount" must be a JSON integer that is not negative. nlohmann keeps 2.0 and 2e0
// as floating-point numbers, so they are refused here with every other form.
std::optional<std::uint64_t> managed_rule_count(const nlohmann::json& report) {
  const auto member = report.find("managedRuleCount");
  if (member == report.end()) return std::nullopt;
  if (member->is_number_unsigned()) return member->get<std::uint64_t>();
  if (member->is_number_integer() && member->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(member->get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

bool has_silent_switch(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == silent_switch) return true;
  }
  return false;
}

ProgramMode select_program_mode(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return DesktopStart{};
  const auto mode = mode_of_switch(arguments.front());
  if (!mode) return DesktopStart{};
  if (arguments.size() > 2 || (arguments.size() == 2 && arguments[1] != silent_switch)) {
    return UsageError{};
  }
  return FirewallRun{*mode, has_silent_switch(arguments)};
}

FirewallModeOutcome run_firewall_mode(const FirewallRun& run,
                                      const std::expected<std::filesystem::path, std::string>& executable,
                                      std::string_view runtime_file_name, FirewallOperations& firewall,
                                      const ReportWriter& write_report) {
  if (!executable || executable->empty() || !executable->has_parent_path()) {
    return failed(FirewallError::runtime_missing);
  }
  const std::filesystem::path runtime = executable->parent_path() / "runtime" / runtime_file_name;

  // The unelevated inspection comes first in every mode.
  const auto report = firewall.inspect_firewall(runtime, 0, 0);
  if (!report) return failed(report.error());

  if (run.mode == FirewallMode::inspect) {
    // One compact line with sorted keys (a generic value keeps them sorted). A caller whose
    // standard output exists but takes no report got nothing, so that is a failure; without
    // any standard output there is no caller to tell, and the mode still succeeded.
    const std::string line = report->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (write_report(line) == platform::StandardOutputWrite::failed) return failed(FirewallError::inspection_failed);
    return {exit_success, std::nullopt};
  }

  const auto count = managed_rule_count(*report);
  if (!count) return failed(FirewallError::inspection_failed);

  if (run.mode == FirewallMode::maintain) {
    if (*count == 0 || *count == 2) return {exit_success, std::nullopt};
    return failed(FirewallError::incomplete);
  }

  if (*count == 0) return {exit_success, std::nullopt};
  if (run.silent) return failed(FirewallError::cleanup_required);
  const auto removed = firewall.run_firewall_elevated(runtime, firewall_action_remove, /*allow_public=*/false);
  if (!removed) return failed(removed.error());
  return {exit_success, std::nullopt};
}

}  // namespace tarnwey
