#pragma once
// The local service's child process: its start with a controlled environment and three pipes,
// and its stop (a "shutdown" request on its input, then the whole process group is ended).
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/child_process.h"

namespace tarnwey {

// The limits of `stop_runtime`. Tests shorten them; the defaults are the real values.
struct StopTimings {
  std::chrono::milliseconds grace{8000};       // from the request to the forced end
  std::chrono::milliseconds poll{100};         // longest single wait while the service may stop
  std::chrono::milliseconds after_kill{5000};  // bound of the wait after the forced end
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// The running local service. Moving it moves the ownership; releasing a record that still holds
// a process stops the service (`stop_runtime`) first.
class ServiceProcess {
 public:
  ServiceProcess() = default;  // holds no process
  ServiceProcess(std::unique_ptr<platform::ChildProcess> process, std::unique_ptr<platform::ByteWriter> input,
                 StopTimings timings = {});
  ServiceProcess(ServiceProcess&&) noexcept;
  ServiceProcess& operator=(ServiceProcess&&) noexcept;
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess();

  bool holds_process() const { return process_ != nullptr; }
  // The service's process id; 0 when the record holds no process.
  std::uint32_t id() const;
  platform::ChildProcess* process() const { return process_.get(); }
  // The standard input pipe, present until the first stop takes it.
  std::unique_ptr<platform::ByteWriter> take_input() { return std::move(input_); }
  bool has_input() const { return input_ != nullptr; }
  const StopTimings& timings() const { return timings_; }
  // Lets go of a process that outlived its forced end: nothing more can be done to it, and a
  // later release must not spend another stop's bound on it.
  void give_up_process() noexcept;

 private:
  void release() noexcept;

  std::unique_ptr<platform::ChildProcess> process_;
  std::unique_ptr<platform::ByteWriter> input_;
  StopTimings timings_;
};

// Asks the service to stop and waits for it: nothing is written when it has already ended;
// otherwise "shutdown\n" on its input, which is then closed, waits up to the grace period, ends
// its process group, and waits a bounded time more. Answers the exit status or the system's
// error; every caller goes on whatever it answers. Safe to call again on the same record. When
// even the forced end times out, the record gives the process up.
std::expected<platform::ExitStatus, std::error_code> stop_runtime(ServiceProcess& service);

// What the start needs besides the platform.
struct ServiceLaunchSettings {
  std::filesystem::path runtime_folder;
  std::filesystem::path data_dir;
  bool preview = false;
  // Reads a variable of this process's environment; none when it is absent.
  std::function<std::optional<std::string>(std::string_view)> environment_variable;
  StopTimings stop_timings;
};

struct StartedService {
  ServiceProcess service;
  std::unique_ptr<platform::ByteReader> output;
  std::unique_ptr<platform::ByteReader> error;
};

// The program the service runs on: the runtime folder's node executable.
std::filesystem::path service_program(const platform::ChildProcesses& processes,
                                      const std::filesystem::path& runtime_folder);

// The complete environment of the service's process, in order.
std::expected<std::vector<std::pair<std::string, std::string>>, std::string> service_environment(
    const platform::ChildProcesses& processes, const ServiceLaunchSettings& settings);

// Starts the service. The failure is the display text: the system's error, the search path's
// joining error, "后台输出不可用" or "后台错误流不可用". A child started before a failure is stopped.
std::expected<StartedService, std::string> start_service(platform::ChildProcesses& processes,
                                                         const ServiceLaunchSettings& settings);

// This process's environment, as `environment_variable` wants it.
std::optional<std::string> process_environment_variable(std::string_view name);

}  // namespace tarnwey
