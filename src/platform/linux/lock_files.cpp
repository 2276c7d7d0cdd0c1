/*
 * Opens lock files and takes flock locks on them, which last until the open file's last descriptor
 * is closed or it is unlocked.
 */
#include "platform/linux/lock_files.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace tarnwey::platform {

UniqueFd open_lock_file(const std::filesystem::path& path) {
  return UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

LockAttempt try_lock_exclusively(int fd) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A signal interrupted the call, which decides nothing.
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockAttempt::held_elsewhere : LockAttempt::failed;
  }
  return LockAttempt::taken;
}

}  // namespace tarnwey::platform
