#pragma once
// A system with a system folder the test chooses and an elevated start the test scripts: it
// answers a failure, or runs the program directly as an ordinary child (no prompt) with the
// parameter text split at its spaces, and waits for it.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/firewall_host.h"

namespace tarnwey::testing {

class FakeFirewallHost final : public platform::FirewallHost {
 public:
  std::optional<std::filesystem::path> folder;
  // When set, the elevated start answers this instead of running anything.
  std::optional<platform::ElevatedRunFailure> elevated_failure;
  // Runs the program directly; without it the elevated start fails.
  platform::ChildProcesses* processes = nullptr;
  std::chrono::milliseconds elevated_limit{60000};

  std::optional<std::filesystem::path> system_folder() override { return folder; }
  std::expected<std::uint32_t, platform::ElevatedRunFailure> run_elevated(const std::filesystem::path& program,
                                                                         const std::string& parameters) override;

  // The elevated starts so far: program and parameters.
  std::vector<std::pair<std::filesystem::path, std::string>> elevated_starts() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::filesystem::path, std::string>> starts_;
};

// Runs `program` with the space-separated `parameters` as a child of this process, input and
// error on the null device, and answers its exit code; a child still running after `limit` is
// ended and counts as a failed wait.
std::expected<std::uint32_t, platform::ElevatedRunFailure> run_directly(platform::ChildProcesses& processes,
                                                                       const std::filesystem::path& program,
                                                                       const std::string& parameters,
                                                                       std::chrono::milliseconds limit);

}  // namespace tarnwey::testing
