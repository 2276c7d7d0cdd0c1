/*
 * Starts a child process with an environment built from listed names and stops it in stages:
 * request, grace period, forced end. `start_service` puts the child and its input into a
 * `ServiceProcess`, and `stop_runtime` works on that record, taking the input and dropping the
 * process if even the forced end times out. The record's release calls `stop_runtime` in turn, so
 * destroying or overwriting a record can block for both limits, 13 seconds by default.
 */
#include "desktop/service_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "common/time_left.h"
#include "common/try.h"

namespace tarnwey {
namespace {

// Copied from our environment when present, in this order, under these exact names.
constexpr std::array<std::string_view, 17> copied_names{
    "SystemRoot",   "WINDIR",       "COMSPEC",          "PATHEXT",     "PSModulePath", "USERPROFILE",
    "APPDATA",      "LOCALAPPDATA", "PROGRAMDATA",      "PROGRAMFILES", "PROGRAMFILES(X86)", "SYSTEMDRIVE",
    "TEMP",         "TMP",          "HTTP_PROXY",       "HTTPS_PROXY", "NO_PROXY"};
// The preview build also hands the service its discovery settings.
constexpr std::array<std::string_view, 3> preview_names{"TARNWEY_DISCOVERY_PORT", "TARNWEY_MDNS_NETWORK",
                                                        "TARNWEY_DISCOVERY_FALLBACK"};

constexpr std::string_view shutdown_request = "shutdown\n";

// A write may take fewer bytes than offered: if 4 of the request's 9 go out, the next pass offers
// the other 5.
void write_all_quietly(platform::ByteWriter& input, std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = input.write(std::span<const char>(bytes.data(), bytes.size()));
    if (!written || *written == 0) return;  // the service no longer reads; nothing to tell anyone
    bytes.remove_prefix(*written);
  }
}

}  // namespace

ServiceProcess::ServiceProcess(std::unique_ptr<platform::ChildProcess> process,
                               std::unique_ptr<platform::ByteWriter> input, StopTimings timings)
    : process_(std::move(process)), input_(std::move(input)), timings_(std::move(timings)) {}

// Leaves `other` with null pointers, so its destructor stops nothing.
ServiceProcess::ServiceProcess(ServiceProcess&& other) noexcept
    : process_(std::move(other.process_)), input_(std::move(other.input_)), timings_(std::move(other.timings_)) {}

ServiceProcess& ServiceProcess::operator=(ServiceProcess&& other) noexcept {
  if (this != &other) {
    // Stops the service held so far before its handle is overwritten; without the check above, a
    // self-assignment would stop the running service.
    release();
    process_ = std::move(other.process_);
    input_ = std::move(other.input_);
    timings_ = std::move(other.timings_);
  }
  return *this;
}

ServiceProcess::~ServiceProcess() { release(); }

void ServiceProcess::release() noexcept {
  if (process_) {
    try {
      (void)stop_runtime(*this);
    } catch (...) {
      // Releasing must not fail; the process handle goes regardless.
    }
  }
  input_.reset();
  process_.reset();
}

// Must not stop the service as `release` does: `stop_runtime` calls this and would run again from
// the start.
void ServiceProcess::give_up_process() noexcept {
  input_.reset();
  process_.reset();
}

std::uint32_t ServiceProcess::id() const { return process_ ? process_->id() : 0; }

std::expected<platform::ExitStatus, std::error_code> stop_runtime(ServiceProcess& service) {
  auto* process = service.process();
  if (!process) return std::unexpected(std::make_error_code(std::errc::no_such_process));
  using std::chrono::milliseconds;

  // A wait of zero only asks. The outer result carries the system's error; the inner one is empty
  // while the process still runs.
  auto ended = process->wait_for(milliseconds(0));
  if (!ended) return std::unexpected(ended.error());
  if (*ended) return **ended;

  // `input` lives only in this block, so the pipe is closed before the grace period is waited out.
  // A repeated stop gets null here and goes straight to waiting.
  if (auto input = service.take_input()) {
    write_all_quietly(*input, shutdown_request);
    // Closing the pipe is the second signal: the service also stops at the end of its input.
  }

  const auto& timings = service.timings();
  const auto deadline = timings.now() + timings.grace;
  while (true) {
    // Recomputed from the clock on each pass: with 30 ms left and a poll of 100, the last wait is
    // 30.
    const auto left = milliseconds_left(deadline, timings.now());
    if (left <= milliseconds(0)) break;
    ended = process->wait_for(std::min(left, timings.poll));
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return **ended;
  }

  // The service ignored the request: end it with everything it started. A kill that fails
  // changes nothing about what follows, so its error is not kept.
  (void)process->kill_tree();
  ended = process->wait_for(timings.after_kill);
  // Here the record keeps its process, so its release tries a stop once more; after the time-out
  // below it does not.
  if (!ended) return std::unexpected(ended.error());
  if (*ended) return **ended;
  // Destroys what `process` points at; the pointer must not be used after this.
  service.give_up_process();
  return std::unexpected(std::make_error_code(std::errc::timed_out));
}

std::filesystem::path service_program(const platform::ChildProcesses& processes,
                                      const std::filesystem::path& runtime_folder) {
  return runtime_folder / processes.executable_file_name("node");
}

std::expected<std::vector<std::pair<std::string, std::string>>, std::string> service_environment(
    const platform::ChildProcesses& processes, const ServiceLaunchSettings& settings) {
  std::vector<std::pair<std::string, std::string>> environment;
  // A name that is not set is left out, not passed as empty. Duplicates are not looked for, so the
  // copied lists must not repeat a name set further down.
  auto copy = [&](std::string_view name) {
    if (auto value = settings.environment_variable(name)) environment.emplace_back(name, std::move(*value));
  };
  std::ranges::for_each(copied_names, copy);
  if (settings.preview) std::ranges::for_each(preview_names, copy);
  std::ranges::for_each(processes.system_environment_names(), copy);

  auto path = TRY(processes.search_path_with_first(settings.runtime_folder, settings.environment_variable("PATH")));
  environment.emplace_back("PATH", std::move(path));
  environment.emplace_back("PORT", "0");
  environment.emplace_back("TARNWEY_DESKTOP", "1");
  environment.emplace_back("TARNWEY_DATA_DIR", settings.data_dir.string());
  return environment;
}

std::expected<StartedService, std::string> start_service(platform::ChildProcesses& processes,
                                                         const ServiceLaunchSettings& settings) {
  auto environment = TRY(service_environment(processes, settings));

  // The script's path is relative and depends on the working directory being the runtime folder.
  platform::ChildLaunch launch{
      .program = service_program(processes, settings.runtime_folder),
      .arguments = {"server/desktop-entry.mjs"},
      .working_directory = settings.runtime_folder,
      .environment = std::move(environment),
      // Whatever the service starts, even what leaves its session, ends with it.
      .contain_tree = true,
  };
  auto started = processes.start(launch);
  if (!started) return std::unexpected(started.error().message());

  // From here on the record owns the child, so every failure below stops it.
  StartedService result{ServiceProcess(std::move(started->process), std::move(started->input), settings.stop_timings),
                        std::move(started->output), std::move(started->error)};
  if (!result.output) return std::unexpected("后台输出不可用");
  if (!result.error) {
    result.output.reset();
    return std::unexpected("后台错误流不可用");
  }
  return result;
}

std::optional<std::string> process_environment_variable(std::string_view name) {
  // `getenv` needs a terminated string, which a view does not promise. A variable set to nothing
  // gives an empty text, not none.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace tarnwey
