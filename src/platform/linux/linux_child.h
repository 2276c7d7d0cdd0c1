#pragma once
// A started child on Linux: a plain one that leads its own process group, or the supervisor of a
// contained one (supervisor_protocol.h), which stands for its child.
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>

#include "common/unique_fd.h"
#include "platform/child_process.h"
#include "platform/linux/pinned_process.h"

namespace tarnwey::platform {

class LinuxChild final : public ChildProcess {
 public:
  explicit LinuxChild(pid_t pid);
  // `pid` is a supervisor reached through `control`; it is given `end_limit` to end once asked.
  LinuxChild(pid_t pid, UniqueFd control, std::chrono::milliseconds end_limit);
  // A supervisor that still runs is ended (end_supervisor); any child is reaped once it has ended.
  ~LinuxChild() override;

  // The supervised child's id, from the supervisor's report.
  void set_supervised_child(pid_t child) { child_id_ = child; }

  std::uint32_t id() const override { return static_cast<std::uint32_t>(child_id_.value_or(pid_)); }
  std::expected<std::optional<ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) override;
  std::error_code kill_tree() override;

 private:
  // Asks the supervisor to end its tree, waits up to `end_limit_`, then forces it, and reaps it
  // either way: nothing is left as our zombie.
  void end_supervisor();
  // Asks once without waiting; the status is kept so that every later question gets it.
  std::expected<std::optional<ExitStatus>, std::error_code> reap();
  // 0 or the errno; ESRCH once reaped, so a reused id is never signalled.
  int signal_self(int signal);

  const pid_t pid_;
  const bool supervised_ = false;
  std::optional<pid_t> child_id_;
  UniqueFd control_;
  const std::chrono::milliseconds end_limit_{0};
  const PinnedProcess process_;
  // Held while reaping and while a forced end signals by id: the id cannot be freed meanwhile.
  std::mutex reap_mutex_;
  std::optional<ExitStatus> status_;
};

}  // namespace tarnwey::platform
