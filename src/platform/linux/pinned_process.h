#pragma once
// A process held by a pidfd where the kernel has one: a signal sent through it reaches exactly the
// process that was opened, never one that took its id after it was reaped. Kernels without pidfds
// (ENOSYS) fall back to the id.
#include <sys/types.h>

#include <chrono>
#include <optional>

#include "common/unique_fd.h"

namespace tarnwey::platform {

struct PinnedProcess {
  pid_t pid = 0;
  UniqueFd pidfd;  // empty where the kernel has no pidfds
};

// The process `pid`, pinned; none when it has already been reaped.
std::optional<PinnedProcess> pin_process(pid_t pid);

// Sends `signal`; 0, or the errno (ESRCH once the process has been reaped).
int send_signal(const PinnedProcess& process, int signal);

// Waits at most `limit` for the process to end (a zombie has ended); answers whether it has.
// Without a pidfd only our own child can be waited for like this, by polling without reaping it.
bool wait_until_ended(const PinnedProcess& process, std::chrono::milliseconds limit);

}  // namespace tarnwey::platform
