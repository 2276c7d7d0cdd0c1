// Folder locks on Linux: flock on a descriptor of the folder itself that only this process has.
// A folder holding files cannot be removed or replaced by a rename, so the lock follows the folder
// whatever becomes of its files. The kernel drops the lock when the descriptor closes, which it
// does at the latest when the process ends.
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/lock_files.h"

namespace tarnwey::platform {
namespace {

class LinuxFolderLock final : public FolderLock {
 public:
  explicit LinuxFolderLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;  // closing it releases the lock
};

// Why opening or locking failed, from errno.
FolderLockFailure failure(const std::string& what) {
  return {.kind = FolderLockFailure::Kind::failed, .reason = what + ": " + std::strerror(errno)};
}

// Why this process cannot create a file in `folder`, or 0. It makes one: an unnamed file, gone once
// closed, so nothing is left behind. Where the file system makes no unnamed files, the permission
// check for this process's own identity stands in.
int cannot_create_in(int folder) {
  if (UniqueFd probe(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)); probe) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  return ::faccessat(folder, ".", W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

std::expected<std::unique_ptr<FolderLock>, FolderLockFailure> lock_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(failure("cannot open " + folder.string()));
  switch (try_lock_exclusively(fd.get())) {
    case LockAttempt::taken: break;
    case LockAttempt::held_elsewhere:
      return std::unexpected(FolderLockFailure{.kind = FolderLockFailure::Kind::held_elsewhere,
                                               .reason = folder.string() + " is locked by another program"});
    case LockAttempt::failed: return std::unexpected(failure("cannot lock " + folder.string()));
  }
  // A read-only mount and a folder without write permission for us both answer here, before
  // anything is started on it.
  if (const int error = cannot_create_in(fd.get()); error != 0) {
    return std::unexpected(FolderLockFailure{.kind = FolderLockFailure::Kind::not_writable, .reason = std::strerror(error)});
  }
  return std::make_unique<LinuxFolderLock>(std::move(fd));
}

}  // namespace tarnwey::platform
