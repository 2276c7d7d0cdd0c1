#pragma once
// An exclusive lock on a file, held for as long as its lock object lives: how a program claims a
// folder that no other program may use at the same time. The system drops the lock when the
// process ends, however it ends, and no program this one starts inherits it.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace tarnwey::platform {

class FileLock {
 public:
  virtual ~FileLock() = default;  // releases the lock; the file stays
};

struct FileLockFailure {
  // true: another holder has the lock; false: the file could not be opened or locked.
  bool held_elsewhere = false;
  std::string reason;
};

// Locks `file`, made private to the user when missing; a link in its place is refused. Never
// waits: a lock held elsewhere fails at once.
std::expected<std::unique_ptr<FileLock>, FileLockFailure> lock_file(const std::filesystem::path& file);

}  // namespace tarnwey::platform
