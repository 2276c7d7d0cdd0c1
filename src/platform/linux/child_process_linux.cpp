// Child processes on Linux: posix_spawn into a new process group, close-on-exec pipes, and a
// pidfd (where the kernel has one) so that waiting wakes at once when the child ends. A child
// whose whole tree must end with it runs under a supervisor of its own (supervisor_protocol.h):
// this process never becomes a subreaper, which would adopt and end the user's programs too.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>

#include "common/time_left.h"
#include "common/try.h"
#include "common/unique_fd.h"
#include "platform/linux/exec_strings.h"
#include "platform/linux/process_tree.h"
#include "platform/linux/supervisor_protocol.h"
#include "platform/search_path.h"

namespace tarnwey::platform {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

class FdReader final : public ByteReader {
 public:
  explicit FdReader(UniqueFd fd) : fd_(std::move(fd)) {}
  std::expected<std::size_t, std::error_code> read(std::span<char> buffer) override {
    while (true) {
      const auto got = ::read(fd_.get(), buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::unexpected(last_error());
    }
  }

 private:
  UniqueFd fd_;
};

class FdWriter final : public ByteWriter {
 public:
  explicit FdWriter(UniqueFd fd) : fd_(std::move(fd)) {}
  std::expected<std::size_t, std::error_code> write(std::span<const char> bytes) override {
    // A reader that has gone would raise SIGPIPE; keep it blocked on this thread for the write
    // and take back a signal that the write itself caused.
    sigset_t pipe_only, previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool already_pending = sigismember(&pending, SIGPIPE) == 1;

    ssize_t written;
    do {
      written = ::write(fd_.get(), bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    const auto error = written < 0 ? last_error() : std::error_code();

    if (error.value() == EPIPE && !already_pending) {
      const timespec no_wait{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error) return std::unexpected(error);
    return static_cast<std::size_t>(written);
  }

 private:
  UniqueFd fd_;
};

// How long the release of a supervised child that still runs waits for its supervisor to end.
constexpr std::chrono::milliseconds supervisor_release_limit{2000};

class LinuxChild final : public ChildProcess {
 public:
  // `supervised`: `pid` is the supervisor of the child `child_id`, reached through `control`.
  LinuxChild(pid_t pid, std::optional<pid_t> child_id = std::nullopt, UniqueFd control = {})
      : pid_(pid), child_id_(child_id), control_(std::move(control)) {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) pidfd_.reset(static_cast<int>(fd));
  }
  ~LinuxChild() override {
    // A child that has ended but was never asked about would stay a zombie.
    std::lock_guard lock(mutex_);
    (void)reap();
    if (status_ || !control_) return;
    // A supervisor ends its tree once its socket closes; it is given a moment to do so, so
    // that it is reaped here and not left as our zombie.
    control_.reset();
    if (pidfd_) {
      pollfd ready{pidfd_.get(), POLLIN, 0};
      (void)::poll(&ready, 1, static_cast<int>(supervisor_release_limit.count()));
    }
    (void)reap();
  }

  std::uint32_t id() const override { return static_cast<std::uint32_t>(child_id_.value_or(pid_)); }

  std::expected<std::optional<ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) override {
    std::lock_guard lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      auto status = reap();
      if (!status || *status) return status;
      const auto left = milliseconds_left(deadline, std::chrono::steady_clock::now());
      if (left <= std::chrono::milliseconds(0)) return std::optional<ExitStatus>();
      if (pidfd_) {
        pollfd ready{pidfd_.get(), POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
          return std::unexpected(last_error());
      } else {
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
      }
    }
  }

  std::error_code kill_tree() override {
    // The supervisor kills and reaps everything below itself, what left the child's process
    // group or lost its parent included, and then ends with the child's status. Once reaped, the
    // id may already name someone else's process.
    if (child_id_) {
      if (reaped_.load()) return {};
      return ::kill(pid_, SIGTERM) == 0 ? std::error_code() : last_error();
    }
    // A plain child leads its own process group, so this reaches whatever it started there too;
    // what left the group but still descends from it is found through the tree, again until
    // nothing new turns up, since the tree may still be forking.
    std::error_code error;
    if (::kill(-pid_, SIGKILL) != 0) {
      error = last_error();
      if (!reaped_.load() && ::kill(pid_, SIGKILL) == 0) error = {};
    }
    // A reaped child's own children have gone to init, and its id may name another's tree.
    if (reaped_.load()) return error;
    std::vector<pid_t> killed;
    for (int round = 0; round < 8; ++round) {
      bool found_new = false;
      for (const pid_t pid : descendants_of(pid_)) {
        if (std::ranges::find(killed, pid) != killed.end()) continue;
        (void)::kill(pid, SIGKILL);
        killed.push_back(pid);
        found_new = true;
      }
      if (!found_new) break;
    }
    return error;
  }

 private:
  // Asks once without waiting; the status is kept so that every later question gets it.
  std::expected<std::optional<ExitStatus>, std::error_code> reap() {
    if (status_) return status_;
    int raw = 0;
    pid_t got;
    do {
      got = ::waitpid(pid_, &raw, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::unexpected(last_error());
    if (got == 0) return std::optional<ExitStatus>();
    if (WIFEXITED(raw)) status_ = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) status_ = 128 + WTERMSIG(raw);
    else return std::optional<ExitStatus>();
    reaped_.store(true);
    return status_;
  }

  const pid_t pid_;
  const std::optional<pid_t> child_id_;
  UniqueFd control_;
  UniqueFd pidfd_;
  std::mutex mutex_;
  std::optional<ExitStatus> status_;
  std::atomic<bool> reaped_{false};
};

// How long a supervisor may take to report its child's start.
constexpr std::chrono::milliseconds supervisor_report_limit{10000};

// The supervisor's report: the child's process id, or the error of its start.
std::expected<pid_t, std::error_code> read_supervisor_report(int control) {
  supervisor::Report report{};
  auto* bytes = reinterpret_cast<char*>(&report);
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + supervisor_report_limit;
  while (got < sizeof report) {
    const auto left = milliseconds_left(deadline, std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return std::unexpected(std::make_error_code(std::errc::timed_out));
    pollfd ready{control, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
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

struct Pipe {
  UniqueFd read_end, write_end;
};

std::expected<Pipe, std::error_code> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(last_error());
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

constexpr std::array<std::string_view, 2> linux_environment_names{"HOME", "TMPDIR"};

class LinuxChildProcesses final : public ChildProcesses {
 public:
  explicit LinuxChildProcesses(std::filesystem::path program_folder) : program_folder_(std::move(program_folder)) {}

  std::expected<StartedChild, std::error_code> start(const ChildLaunch& launch) override {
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

    // Its own process group, so that a forced end reaches everything it started; an empty
    // signal mask and default handlers, since ignored signals (we ignore SIGPIPE) survive exec.
    SpawnAttributes attributes;
    sigset_t no_signals, defaults;
    sigemptyset(&no_signals);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2})
      sigaddset(&defaults, signal);
    posix_spawnattr_setflags(attributes.get(),
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(attributes.get(), 0);
    posix_spawnattr_setsigmask(attributes.get(), &no_signals);
    posix_spawnattr_setsigdefault(attributes.get(), &defaults);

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
      auto child = read_supervisor_report(control->read_end.get());
      if (!child) {
        // The supervisor ends on its own once it has reported a failure or lost its socket; one
        // that has not answered in time is not waited for.
        control->read_end.reset();
        if (child.error() == std::errc::timed_out) (void)::kill(pid, SIGKILL);
        int ignored = 0;
        (void)::waitpid(pid, &ignored, 0);
        return std::unexpected(child.error());
      }
      started.process = std::make_unique<LinuxChild>(pid, *child, std::move(control->read_end));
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
};

}  // namespace

std::unique_ptr<ChildProcesses> make_child_processes(const std::filesystem::path& program_folder) {
  return std::make_unique<LinuxChildProcesses>(program_folder);
}

}  // namespace tarnwey::platform
