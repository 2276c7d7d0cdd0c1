// The supervisor of a contained child (see platform/linux/supervisor_protocol.h). It is a small
// program of its own so that only the child's tree has a subreaper above it: programs that the
// desktop opens for the user are never adopted, kept as zombies or ended with the service.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/process_tree.h"
#include "platform/linux/spawn_setup.h"
#include "platform/linux/supervisor_protocol.h"

extern char** environ;

namespace {

namespace protocol = tarnwey::platform::supervisor;

constexpr int ending_signals[] = {SIGTERM, SIGINT, SIGHUP};

int status_code(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return 128 + SIGKILL;
}

bool send_report(protocol::Report report) {
  const auto* bytes = reinterpret_cast<const char*>(&report);
  std::size_t left = sizeof report;
  while (left > 0) {
    const auto sent = ::send(protocol::control_descriptor, bytes, left, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    left -= static_cast<std::size_t>(sent);
  }
  return true;
}

std::optional<pid_t> start_child(const char* working_folder, char** argv, int& error) {
  tarnwey::platform::SpawnActions actions;
  if (*working_folder) posix_spawn_file_actions_addchdir_np(actions.get(), working_folder);
  tarnwey::platform::SpawnAttributes attributes;
  pid_t pid = 0;
  error = ::posix_spawn(&pid, argv[0], actions.get(), attributes.get(), argv, environ);
  if (error) return std::nullopt;
  return pid;
}

class Supervisor {
 public:
  Supervisor(pid_t child, int signals) : child_(child), signals_(signals) {}

  // Until the child ends, the desktop lets go, or an ending signal comes.
  void watch() {
    pollfd watched[2] = {{signals_, POLLIN, 0}, {protocol::control_descriptor, POLLIN, 0}};
    while (!child_status_) {
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (watched[1].revents) return;  // the desktop's end closed (nothing else is ever sent)
      if (watched[0].revents && take_signals()) return;
      reap_ready();
    }
  }

  // Kills everything below this process until nothing is left to reap. Whatever leaves its
  // parent on the way (a killed parent, a helper that exits) comes to us, so no child is the
  // last sign that the tree is gone.
  int end_tree() {
    while (true) {
      (void)tarnwey::platform::kill_descendants(::getpid());
      if (!reap_ready()) break;
      pollfd signal_ready{signals_, POLLIN, 0};
      if (::poll(&signal_ready, 1, 100) > 0) (void)take_signals();
    }
    return child_status_.value_or(128 + SIGKILL);
  }

 private:
  // Answers whether an ending signal was among them; child signals only wake the reaping.
  bool take_signals() {
    bool ending = false;
    signalfd_siginfo info;
    while (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo != SIGCHLD) ending = true;
    }
    return ending;
  }

  // Reaps what has ended; answers whether children remain.
  bool reap_ready() {
    while (true) {
      int raw = 0;
      const pid_t pid = ::waitpid(-1, &raw, WNOHANG);
      if (pid < 0 && errno == EINTR) continue;
      if (pid < 0) return false;  // ECHILD: nothing below us any more
      if (pid == 0) return true;
      if (pid == child_) child_status_ = status_code(raw);
    }
  }

  const pid_t child_;
  const int signals_;
  std::optional<int> child_status_;
};

}  // namespace

int main(int argc, char** argv) {
  struct stat control;
  if (argc < 3 || ::fstat(protocol::control_descriptor, &control) != 0 || !S_ISSOCK(control.st_mode)) {
    std::fprintf(stderr, "%s is started by Tarnwey for its local service; it is not meant to be run by hand.\n",
                 argv[0]);
    return 2;
  }
  ::fcntl(protocol::control_descriptor, F_SETFD, FD_CLOEXEC);
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
    (void)send_report({.started = 0, .value = errno});
    return 127;
  }
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGCHLD);
  for (const int signal : ending_signals) sigaddset(&watched, signal);
  ::sigprocmask(SIG_BLOCK, &watched, nullptr);
  const int signals = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    (void)send_report({.started = 0, .value = errno});
    return 127;
  }

  int error = 0;
  const auto child = start_child(argv[1], argv + 2, error);
  if (!child) {
    (void)send_report({.started = 0, .value = error});
    return 127;
  }
  Supervisor supervisor(*child, signals);
  if (send_report({.started = 1, .value = *child})) {
    // The child's streams are its own: their ends close when its tree has closed them.
    const int null_device = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO && null_device >= 0; ++stream) ::dup2(null_device, stream);
    if (null_device > STDERR_FILENO) ::close(null_device);
    // Nor does it keep the desktop's folder in use.
    (void)::chdir("/");
    supervisor.watch();
  }
  return supervisor.end_tree();
}
