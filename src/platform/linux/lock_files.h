#pragma once
// The locks of the Linux backend (the single-instance guard's lock files, the data directory's
// folder): how a lock file is opened, and how a descriptor is locked.
#include <filesystem>

#include "common/unique_fd.h"

namespace tarnwey::platform {

// Opens `path` for locking: created private to the user when missing, never through a link, and
// closed in every program this one starts, so that no such program keeps the lock. Without a
// descriptor, errno says why.
UniqueFd open_lock_file(const std::filesystem::path& path);

enum class LockAttempt { taken, held_elsewhere, failed };

// Takes the exclusive lock on `fd` without waiting; on `failed`, errno says why.
LockAttempt try_lock_exclusively(int fd);

}  // namespace tarnwey::platform
