#include "platform/linux/linux_child.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "common/time_left.h"
#include "platform/linux/process_tree.h"

namespace tarnwey::platform {
namespace {

std::error_code error_of(int code) { return {code, std::generic_category()}; }

PinnedProcess pinned(pid_t pid) {
  // Our own child cannot be reaped by anyone else, so it can always be opened.
  auto process = pin_process(pid);
  return process ? std::move(*process) : PinnedProcess{pid, {}};
}

}  // namespace

LinuxChild::LinuxChild(pid_t pid) : pid_(pid), process_(pinned(pid)) {}

LinuxChild::LinuxChild(pid_t pid, UniqueFd control, std::chrono::milliseconds end_limit)
    : pid_(pid), supervised_(true), control_(std::move(control)), end_limit_(end_limit), process_(pinned(pid)) {}

LinuxChild::~LinuxChild() {
  const auto status = reap();
  if (control_ && status && !*status) end_supervisor();
}

void LinuxChild::end_supervisor() {
  // The closed socket is the supervisor's usual sign; SIGTERM says the same to one that has not
  // yet reported, and so does not watch its socket. Forcing it leaves what it has not ended yet
  // to run on, so it gets its time first.
  control_.reset();
  (void)signal_self(SIGTERM);
  if (auto ended = wait_for(end_limit_); ended && *ended) return;
  (void)signal_self(SIGKILL);
  (void)wait_for(end_limit_);
}

std::expected<std::optional<ExitStatus>, std::error_code> LinuxChild::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto status = reap();
    if (!status || *status) return status;
    const auto left = milliseconds_left(deadline, std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return std::optional<ExitStatus>();
    if (!wait_until_ended(process_, left)) return reap();
  }
}

std::error_code LinuxChild::kill_tree() {
  // The supervisor kills and reaps everything below itself, what left the child's process group
  // or lost its parent included, and then ends with the child's status.
  if (supervised_) {
    const int failed = signal_self(SIGTERM);
    return failed == 0 || failed == ESRCH ? std::error_code() : error_of(failed);
  }
  // A plain child leads its own process group, so this reaches whatever it started there too;
  // what left the group but still descends from it is found through the tree, again until
  // nothing new turns up, since the tree may still be forking. Reaping waits meanwhile: a reaped
  // child's own children have gone to init, and its id may name someone else's tree.
  std::lock_guard lock(reap_mutex_);
  std::error_code error;
  if (::kill(-pid_, SIGKILL) != 0) {
    error = error_of(errno);
    if (!status_ && send_signal(process_, SIGKILL) == 0) error = {};
  }
  if (status_) return error;
  std::vector<pid_t> killed;
  for (int round = 0; round < 8; ++round) {
    const auto reached = kill_descendants(pid_, killed);
    if (reached.empty()) break;
    killed.insert(killed.end(), reached.begin(), reached.end());
  }
  return error;
}

std::expected<std::optional<ExitStatus>, std::error_code> LinuxChild::reap() {
  std::lock_guard lock(reap_mutex_);
  if (status_) return status_;
  int raw = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &raw, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return std::unexpected(error_of(errno));
  if (got == 0) return std::optional<ExitStatus>();
  if (WIFEXITED(raw)) status_ = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) status_ = 128 + WTERMSIG(raw);
  else return std::optional<ExitStatus>();
  return status_;
}

int LinuxChild::signal_self(int signal) {
  std::lock_guard lock(reap_mutex_);
  if (status_) return ESRCH;
  return send_signal(process_, signal);
}

}  // namespace tarnwey::platform
