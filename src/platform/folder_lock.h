#pragma once
// An exclusive lock on a folder, held for as long as its lock object lives: how a program claims a
// folder to write in that no other program may use at the same time. The lock is on the folder
// itself, not on a file in it, so nothing done to the folder's files (one deleted, another renamed
// over it, a FIFO put in its place) lets a second holder in. The system drops the lock when the
// process ends, however it ends, and no program this one starts inherits it.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace tarnwey::platform {

class FolderLock {
 public:
  virtual ~FolderLock() = default;  // releases the lock
};

struct FolderLockFailure {
  enum class Kind {
    held_elsewhere,  // another holder has the lock
    not_writable,    // locked, but this user cannot write in the folder (a read-only folder or mount)
    failed,          // the folder could not be opened or locked
  };
  Kind kind = Kind::failed;
  // For not_writable, the system's reason alone ("Permission denied"); otherwise what failed and why.
  std::string reason;
};

// Locks the folder `folder` leads to (through links, so that every path to it finds the same
// lock) and checks that this user may write in it. Never waits: a lock held elsewhere fails at
// once.
std::expected<std::unique_ptr<FolderLock>, FolderLockFailure> lock_folder(const std::filesystem::path& folder);

}  // namespace tarnwey::platform
