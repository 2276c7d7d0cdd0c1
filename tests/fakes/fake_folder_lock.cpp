/*
 * Keeps the locked folders in a set that the lock objects share through a `shared_ptr`, so a lock
 * can still release its folder after the `FakeFolderLocks` that made it is gone.
 */
#include "fakes/fake_folder_lock.h"

namespace tarnwey::fakes {
namespace {

class FakeFolderLock final : public platform::FolderLock {
 public:
  FakeFolderLock(std::shared_ptr<HeldFolders> held, std::filesystem::path folder)
      : held_(std::move(held)), folder_(std::move(folder)) {}
  ~FakeFolderLock() override {
    std::lock_guard lock(held_->mutex);
    held_->folders.erase(folder_);
  }

 private:
  std::shared_ptr<HeldFolders> held_;
  std::filesystem::path folder_;
};

}  // namespace

std::expected<std::unique_ptr<platform::FolderLock>, platform::FolderLockFailure> FakeFolderLocks::lock(
    const std::filesystem::path& folder) {
  if (failure) return std::unexpected(*failure);
  std::lock_guard lock(held_->mutex);
  // `insert` reports false for a path already in the set, so a second lock fails at once instead
  // of waiting for the first to go.
  if (!held_->folders.insert(folder).second) {
    return std::unexpected(platform::FolderLockFailure{.kind = platform::FolderLockFailure::Kind::held_elsewhere,
                                                       .reason = folder.string() + " is held"});
  }
  return std::make_unique<FakeFolderLock>(held_, folder);
}

bool FakeFolderLocks::held(const std::filesystem::path& folder) const {
  std::lock_guard lock(held_->mutex);
  return held_->folders.contains(folder);
}

}  // namespace tarnwey::fakes
