#pragma once
// Folder locks that tests hold in memory: one holder per folder at a time, as between programs; a
// failure the test sets makes every lock fail with it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/folder_lock.h"

namespace tarnwey::fakes {

// The folders locked now; shared with the locks, which may outlive their table.
struct HeldFolders {
  std::mutex mutex;
  std::set<std::filesystem::path> folders;
};

class FakeFolderLocks {
 public:
  // How every lock fails; none: a free folder is locked.
  std::optional<platform::FolderLockFailure> failure;

  std::expected<std::unique_ptr<platform::FolderLock>, platform::FolderLockFailure> lock(
      const std::filesystem::path& folder);
  bool held(const std::filesystem::path& folder) const;

 private:
  std::shared_ptr<HeldFolders> held_ = std::make_shared<HeldFolders>();
};

}  // namespace tarnwey::fakes
