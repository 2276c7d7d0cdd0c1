#include "lan_firewall/firewall_runner.h"

#include <array>
#include <exception>
#include <future>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "common/strict_json.h"
#include "common/text.h"
#include "lan_firewall/firewall_script.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;

using ReadOutcome = std::expected<std::string, std::error_code>;

// What the output reader owns. It outlives `inspect_firewall` when the reader is let go after
// a time-out, so the thread holds it by shared ownership.
struct OutputReader {
  std::unique_ptr<platform::ByteReader> pipe;
  std::promise<ReadOutcome> outcome;
};

// Reads the child's output to its end, but never more than one byte past the accepted size,
// then closes its end of the pipe (a child still writing then sees the pipe broken).
void firewall_output_reader_thread(OutputReader& reader) {
  try {
    constexpr std::size_t cap = max_firewall_report_bytes + 1;
    std::string bytes;
    std::array<char, 16384> buffer{};
    ReadOutcome outcome;
    while (bytes.size() < cap) {
      const auto got = reader.pipe->read(std::span(buffer.data(), std::min(buffer.size(), cap - bytes.size())));
      if (!got) {
        outcome = std::unexpected(got.error());
        break;
      }
      if (*got == 0) break;
      bytes.append(buffer.data(), *got);
    }
    reader.pipe.reset();
    if (outcome) outcome = std::move(bytes);
    reader.outcome.set_value(std::move(outcome));
  } catch (...) {
    try {
      reader.outcome.set_exception(std::current_exception());
    } catch (...) {
      // The outcome was already given; nothing is left to tell.
    }
  }
}

// Ends the child and everything in its process group, and reaps it within a bound.
void end_child(platform::ChildProcess& child, std::chrono::milliseconds bound) {
  (void)child.kill_tree();
  (void)child.wait_for(bound);
}

}  // namespace

FirewallRunner::FirewallRunner(std::shared_ptr<platform::FirewallHost> host,
                               std::shared_ptr<platform::ChildProcesses> processes, InspectionLimits limits)
    : host_(std::move(host)), processes_(std::move(processes)), limits_(std::move(limits)) {}

std::expected<std::filesystem::path, FirewallError> FirewallRunner::find_powershell() {
  const auto folder = host_->system_folder();
  if (!folder) return std::unexpected(FirewallError::unavailable);
  return *folder / "WindowsPowerShell/v1.0/powershell.exe";
}

std::expected<nlohmann::json, FirewallError> FirewallRunner::inspect_firewall(const std::filesystem::path& program,
                                                                             std::uint16_t port,
                                                                             std::uint32_t process_id) {
  const auto powershell = find_powershell();
  if (!powershell) return std::unexpected(powershell.error());
  const std::string script = build_firewall_script(program, firewall_action_inspect, false, port, process_id);

  platform::ChildLaunch launch;
  launch.program = *powershell;
  launch.arguments = powershell_arguments(script);
  launch.inherit_environment = true;
  launch.input = platform::ChildStream::null_device;
  launch.error = platform::ChildStream::null_device;
  auto started = processes_->start(launch);
  if (!started || !started->output) {
    if (started) end_child(*started->process, limits_.after_kill);
    return std::unexpected(FirewallError::unavailable);
  }
  platform::ChildProcess& child = *started->process;

  auto reader = std::make_shared<OutputReader>();
  reader->pipe = std::move(started->output);
  auto read = reader->outcome.get_future();
  std::thread reader_thread;
  try {
    reader_thread = limits_.start_thread([reader] { firewall_output_reader_thread(*reader); });
  } catch (...) {
    // Without a reader nobody drains the pipe; the child must not outlive this call.
    end_child(child, limits_.after_kill);
    return std::unexpected(FirewallError::inspection_failed);
  }

  const auto deadline = limits_.now() + limits_.deadline;
  std::optional<platform::ExitStatus> exit_status;
  if (auto ended = platform::wait_until(child, deadline, limits_.now, limits_.poll); ended && *ended) exit_status = **ended;
  const auto give_up = [&] {
    // The reader ends by itself once the group is gone and the pipe breaks.
    end_child(child, limits_.after_kill);
    if (reader_thread.joinable()) reader_thread.detach();
    return std::unexpected(FirewallError::inspection_failed);
  };
  if (!exit_status) return give_up();

  // Something the child left behind may still hold the pipe; the limit holds for that too.
  const auto left = std::max(std::chrono::steady_clock::duration::zero(), deadline - limits_.now());
  if (read.wait_for(left) != std::future_status::ready) return give_up();
  if (reader_thread.joinable()) reader_thread.join();

  ReadOutcome output;
  try {
    output = read.get();
  } catch (...) {
    return std::unexpected(FirewallError::inspection_failed);
  }
  if (!output || *exit_status != 0 || output->size() > max_firewall_report_bytes) {
    return std::unexpected(FirewallError::inspection_failed);
  }
  auto report = parse_firewall_report(*output);
  if (!report) return std::unexpected(FirewallError::inspection_failed);
  return std::move(*report);
}

std::expected<void, FirewallError> FirewallRunner::run_firewall_elevated(const std::filesystem::path& program,
                                                                        std::string_view action, bool allow_public) {
  const auto powershell = find_powershell();
  if (!powershell) return std::unexpected(powershell.error());
  const std::string parameters = powershell_parameter_text(build_firewall_script(program, action, allow_public, 0, 0));
  const auto exit_code = host_->run_elevated(*powershell, parameters);
  if (!exit_code) {
    switch (exit_code.error()) {
      case platform::ElevatedRunFailure::cancelled: return std::unexpected(FirewallError::cancelled);
      case platform::ElevatedRunFailure::start_failed: return std::unexpected(FirewallError::elevation_failed);
      case platform::ElevatedRunFailure::no_process:
      case platform::ElevatedRunFailure::wait_failed: return std::unexpected(FirewallError::result_unknown);
    }
    return std::unexpected(FirewallError::result_unknown);
  }
  return repair_exit_outcome(*exit_code);
}

std::optional<nlohmann::json> parse_firewall_report(std::string_view output) {
  if (starts_with_byte_order_mark(output)) return std::nullopt;
  auto value = parse_json_bounded(output);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::expected<void, FirewallError> repair_exit_outcome(std::uint32_t exit_code) {
  switch (exit_code) {
    case 0: return {};
    case 12: return std::unexpected(FirewallError::rule_conflict);
    case 13: return std::unexpected(FirewallError::runtime_missing);
    default: return std::unexpected(FirewallError::repair_failed);
  }
}

}  // namespace tarnwey
