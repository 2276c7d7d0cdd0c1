/*
 * Opens a pidfd for a process, then signals it or waits for its end through that descriptor.
 * Whether `pidfd` is set picks the path in both later calls: the pidfd when there is one, the
 * plain id otherwise.
 */
#include "platform/linux/pinned_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "common/time_left.h"

namespace tarnwey::platform {

std::optional<PinnedProcess> pin_process(pid_t pid) {
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return PinnedProcess{pid, UniqueFd(static_cast<int>(fd))};
  if (errno == ENOSYS) return PinnedProcess{pid, {}};
  return std::nullopt;
}

int send_signal(const PinnedProcess& process, int signal) {
  const long sent = process.pidfd ? ::syscall(SYS_pidfd_send_signal, process.pidfd.get(), signal, nullptr, 0)
                                  : ::kill(process.pid, signal);
  return sent == 0 ? 0 : errno;
}

bool wait_until_ended(const PinnedProcess& process, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const auto left = milliseconds_left(deadline, std::chrono::steady_clock::now());
    if (process.pidfd) {
      // A pidfd turns readable when its process ends. An interrupted poll goes round again with
      // the time left taken from the fixed deadline, so signals cannot stretch the limit.
      pollfd ready{process.pidfd.get(), POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(std::max(left, std::chrono::milliseconds(0)).count()));
      if (polled > 0) return true;
      if (polled == 0 || errno != EINTR) return false;
      continue;
    }
    // While the child still runs, WNOHANG also answers 0 but leaves `si_pid` zero, so both are
    // checked.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
      return true;
    if (left <= std::chrono::milliseconds(0)) return false;
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
  }
}

}  // namespace tarnwey::platform
