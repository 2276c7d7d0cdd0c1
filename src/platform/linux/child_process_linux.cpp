// Child processes on Linux: posix_spawn into a new process group, close-on-exec pipes, and a
// pidfd (where the kernel has one) so that waiting wakes at once when the child ends. A child
// whose whole tree must end with it runs under a supervisor of its own (supervisor_protocol.h):
// this process never becomes a subreaper, which would adopt and end the user's programs too.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "common/time_left.h"
#include "platform/linux/exec_strings.h"
#include "platform/linux/fd_streams.h"
#include "platform/linux/linux_child.h"
#include "platform/linux/spawn_setup.h"
#include "platform/linux/supervisor_protocol.h"
#include "platform/search_path.h"

namespace tarnwey::platform {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// The supervisor's report: the child's process id, or the error of its start.
std::expected<pid_t, std::error_code> read_supervisor_report(int control, const ContainmentTimings& timings) {
  supervisor::Report report{};
  auto* bytes = reinterpret_cast<char*>(&report);
  std::size_t got = 0;
  const auto deadline = timings.now() + timings.report_limit;
  while (got < sizeof report) {
    const auto left = milliseconds_left(deadline, timings.now());
    if (left <= std::chrono::milliseconds(0)) return std::unexpected(std::make_error_code(std::errc::timed_out));
    pollfd ready{control, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min(left, timings.recheck).count()));
    if (polled < 0 && errno != EINTR) return std::unexpected(last_error());
    if (polled <= 0) continue;
    const auto read = ::recv(control, bytes + got, sizeof report - got, 0);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::unexpected(last_error());
    if (read == 0) return std::unexpected(std::make_error_code(std::errc::no_child_process));
    got += static_cast<std::size_t>(read);
  }
  if (!report.started) return std::unexpected(std::error_code(report.value, std::generic_category()));
  return static_cast<pid_t>(report.value);
}

constexpr std::array<std::string_view, 2> linux_environment_names{"HOME", "TMPDIR"};

class LinuxChildProcesses final : public ChildProcesses {
 public:
  LinuxChildProcesses(std::filesystem::path program_folder, ContainmentTimings timings)
      : program_folder_(std::move(program_folder)), timings_(std::move(timings)) {}

  std::expected<StartedChild, std::error_code> start(const ChildLaunch& launch) override {
    // Without the program's folder there is no supervisor to start: a bare name would start
    // whatever file of that name the working folder holds.
    if (launch.contain_tree && !program_folder_.is_absolute())
      return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    std::optional<Pipe> input, error;
    if (launch.input == ChildStream::pipe) {
      auto made = make_pipe();
      if (!made) return std::unexpected(made.error());
      input = std::move(*made);
    }
    auto output = make_pipe();
    if (!output) return std::unexpected(output.error());
    if (launch.error == ChildStream::pipe) {
      auto made = make_pipe();
      if (!made) return std::unexpected(made.error());
      error = std::move(*made);
    }

    SpawnActions actions;
    if (input) posix_spawn_file_actions_adddup2(actions.get(), input->read_end.get(), STDIN_FILENO);
    else posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), output->write_end.get(), STDOUT_FILENO);
    if (error) posix_spawn_file_actions_adddup2(actions.get(), error->write_end.get(), STDERR_FILENO);
    else posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A contained child is started by its supervisor, which gets the control socket and the
    // working folder as its own first argument.
    std::optional<Pipe> control;
    if (launch.contain_tree) {
      int ends[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::unexpected(last_error());
      control = Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
      posix_spawn_file_actions_adddup2(actions.get(), control->write_end.get(), supervisor::control_descriptor);
    }
    // Descriptors that libraries opened without close-on-exec stay with us.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), control ? supervisor::control_descriptor + 1 : STDERR_FILENO + 1);
    if (!launch.working_directory.empty() && !control) {
      if (const int failed = posix_spawn_file_actions_addchdir_np(actions.get(), launch.working_directory.c_str()))
        return std::unexpected(std::error_code(failed, std::generic_category()));
    }
    // Its own process group, so that a forced end reaches everything it started.
    SpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(attributes.get(), 0);

    std::vector<std::string> argument_texts{launch.program.string()};
    if (control) {
      argument_texts = {(program_folder_ / supervisor::helper_file_name).string(), launch.working_directory.string(),
                        launch.program.string()};
    }
    argument_texts.insert(argument_texts.end(), launch.arguments.begin(), launch.arguments.end());
    const std::vector<char*> arguments = exec_pointers(argument_texts);
    std::vector<std::string> environment_texts;
    for (const auto& [name, value] : launch.environment) environment_texts.push_back(name + "=" + value);
    std::vector<char*> environment = exec_pointers(environment_texts);

    pid_t pid = 0;
    char** child_environment = launch.inherit_environment ? environ : environment.data();
    if (const int failed = ::posix_spawn(&pid, argument_texts.front().c_str(), actions.get(), attributes.get(),
                                         arguments.data(), child_environment))
      return std::unexpected(std::error_code(failed, std::generic_category()));

    StartedChild started;
    if (control) {
      control->write_end.reset();
      const int control_end = control->read_end.get();
      auto supervisor = std::make_unique<LinuxChild>(pid, std::move(control->read_end), timings_.end_limit);
      // A supervisor that failed or did not report in time is ended (with whatever it started)
      // and reaped as it is released here.
      auto child = read_supervisor_report(control_end, timings_);
      if (!child) return std::unexpected(child.error());
      supervisor->set_supervised_child(*child);
      started.process = std::move(supervisor);
    } else {
      started.process = std::make_unique<LinuxChild>(pid);
    }
    if (input) started.input = std::make_unique<FdWriter>(std::move(input->write_end));
    started.output = std::make_unique<FdReader>(std::move(output->read_end));
    if (error) started.error = std::make_unique<FdReader>(std::move(error->read_end));
    return started;
  }

  std::string executable_file_name(std::string_view stem) const override { return std::string(stem); }

  std::span<const std::string_view> system_environment_names() const override { return linux_environment_names; }

  std::expected<std::string, std::string> search_path_with_first(
      const std::filesystem::path& first, const std::optional<std::string>& inherited) const override {
    return join_search_path_posix(first, inherited);
  }

 private:
  const std::filesystem::path program_folder_;
  const ContainmentTimings timings_;
};

}  // namespace

std::unique_ptr<ChildProcesses> make_child_processes(const std::filesystem::path& program_folder,
                                                     ContainmentTimings timings) {
  return std::make_unique<LinuxChildProcesses>(program_folder, std::move(timings));
}

}  // namespace tarnwey::platform
