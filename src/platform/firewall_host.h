#pragma once
// What the system gives the LAN firewall runner: the system folder, below which Windows
// PowerShell lives, and the elevated start of a program, which shows the system's consent prompt
// ("runas"). Only Windows has either; the Linux backend has no system folder, so the runner
// stops before it would ask for an elevated start.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarnwey::platform {

enum class ElevatedRunFailure {
  cancelled,     // the user declined the consent prompt
  start_failed,  // any other failed start (a missing program among them)
  no_process,    // the start gave back no usable process handle
  wait_failed,   // the wait did not end with the process ended, or its exit code was unreadable
};

class FirewallHost {
 public:
  virtual ~FirewallHost() = default;
  // The system folder (on Windows GetSystemDirectoryW with a buffer of 32,768 units; a result
  // of 0 or of 32,768 or more gives none).
  virtual std::optional<std::filesystem::path> system_folder() = 0;
  // Starts `program` elevated and hidden with `parameters` as its command line's arguments, no
  // owner window and no working folder, and waits for it to end: the user may keep the prompt
  // open as long as they like. Answers the exit code.
  virtual std::expected<std::uint32_t, ElevatedRunFailure> run_elevated(const std::filesystem::path& program,
                                                                         const std::string& parameters) = 0;
};

std::unique_ptr<FirewallHost> make_firewall_host();

}  // namespace tarnwey::platform
