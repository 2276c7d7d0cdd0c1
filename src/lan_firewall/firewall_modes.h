#pragma once
// The program's windowless firewall modes: which mode the command line asks for, the argument
// check, and the work of each mode with its exit code.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lan_firewall/firewall_operations.h"
#include "platform/standard_output.h"

namespace tarnwey {

enum class FirewallMode { inspect, maintain, remove };

inline constexpr int exit_success = 0;
inline constexpr int exit_usage = 2;
inline constexpr int exit_firewall_failed = 20;
inline constexpr int exit_start_failed = 101;

struct DesktopStart {};
struct FirewallRun {
  FirewallMode mode;
  bool silent = false;
};
struct UsageError {};
using ProgramMode = std::variant<DesktopStart, FirewallRun, UsageError>;

// Only the first argument (without the program name) decides, byte for byte; anything but the
// three switches starts the desktop and the rest is ignored. A switch may be followed only by
// one "--silent".
ProgramMode select_program_mode(const std::vector<std::string>& arguments);

// Whether any argument is exactly "--silent".
bool has_silent_switch(const std::vector<std::string>& arguments);

// Where the inspect report goes (standard output in the program).
using ReportWriter = std::function<platform::StandardOutputWrite(std::string_view line)>;

struct FirewallModeOutcome {
  int exit_code;
  std::optional<FirewallError> error;  // what is behind a 20; never printed
};

// Runs one firewall mode. `executable` is the running executable's path as the system reports
// it; the runtime path is its folder joined with "runtime" and `runtime_file_name`.
FirewallModeOutcome run_firewall_mode(const FirewallRun& run,
                                      const std::expected<std::filesystem::path, std::string>& executable,
                                      std::string_view runtime_file_name, FirewallOperations& firewall,
                                      const ReportWriter& write_report);

}  // namespace tarnwey
