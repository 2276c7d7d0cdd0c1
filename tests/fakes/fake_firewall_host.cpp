/*
 * Records each elevated start, then either answers a failure or runs the program as an ordinary
 * child through `run_directly`, which waits within a limit and turns the result into an exit code
 * or a failure.
 */
#include "fakes/fake_firewall_host.h"

#include <sstream>

namespace tarnwey::testing {

std::expected<std::uint32_t, platform::ElevatedRunFailure> FakeFirewallHost::run_elevated(
    const std::filesystem::path& program, const std::string& parameters) {
  {
    std::lock_guard lock(mutex_);
    // Recorded before the outcome is decided, so failed starts are listed too.
    starts_.emplace_back(program, parameters);
  }
  if (elevated_failure) return std::unexpected(*elevated_failure);
  if (!processes) return std::unexpected(platform::ElevatedRunFailure::start_failed);
  return run_directly(*processes, program, parameters, elevated_limit);
}

std::vector<std::pair<std::filesystem::path, std::string>> FakeFirewallHost::elevated_starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

std::expected<std::uint32_t, platform::ElevatedRunFailure> run_directly(platform::ChildProcesses& processes,
                                                                       const std::filesystem::path& program,
                                                                       const std::string& parameters,
                                                                       std::chrono::milliseconds limit) {
  platform::ChildLaunch launch;
  launch.program = program;
  std::istringstream words(parameters);
  // Splits at any whitespace and gives quotes no meaning: `"a b" c` becomes three arguments, `"a`,
  // `b"` and `c`.
  for (std::string word; words >> word;) launch.arguments.push_back(word);
  launch.inherit_environment = true;
  launch.input = platform::ChildStream::null_device;
  launch.error = platform::ChildStream::null_device;
  auto started = processes.start(launch);
  if (!started) return std::unexpected(platform::ElevatedRunFailure::start_failed);
  started->output.reset();  // the elevated console is hidden; nobody reads it
  const auto status = started->process->wait_for(limit);
  // An error from the wait and an empty answer, meaning the child still runs after `limit`, both
  // end here: the process tree is killed and given up to 5 seconds to go.
  if (!status || !*status) {
    (void)started->process->kill_tree();
    (void)started->process->wait_for(std::chrono::seconds(5));
    return std::unexpected(platform::ElevatedRunFailure::wait_failed);
  }
  return static_cast<std::uint32_t>(**status);
}

}  // namespace tarnwey::testing
