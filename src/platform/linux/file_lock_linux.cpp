// File locks on Linux: flock on a descriptor that only this process has. The kernel drops the
// lock when the descriptor closes, which it does at the latest when the process ends.
#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>

#include "platform/linux/lock_files.h"

namespace tarnwey::platform {
namespace {

class LinuxFileLock final : public FileLock {
 public:
  explicit LinuxFileLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;  // closing it releases the lock
};

// Why opening or locking failed, from errno.
FileLockFailure failure(const std::string& what) {
  return {.held_elsewhere = false, .reason = what + ": " + std::strerror(errno)};
}

}  // namespace

std::expected<std::unique_ptr<FileLock>, FileLockFailure> lock_file(const std::filesystem::path& file) {
  UniqueFd fd = open_lock_file(file);
  if (!fd) return std::unexpected(failure("cannot open " + file.string()));
  switch (try_lock_exclusively(fd.get())) {
    case LockAttempt::taken: return std::make_unique<LinuxFileLock>(std::move(fd));
    case LockAttempt::held_elsewhere:
      return std::unexpected(
          FileLockFailure{.held_elsewhere = true, .reason = file.string() + " is locked by another program"});
    case LockAttempt::failed: break;
  }
  return std::unexpected(failure("cannot lock " + file.string()));
}

}  // namespace tarnwey::platform
