/*
 * Stands for file locks with a shared set of paths: `lock` inserts the path and the returned
 * object's destructor erases it, so the lock lasts as long as that object.
 */
#include "fakes/fake_file_lock.h"

namespace tarnwey::fakes {
namespace {

class FakeFileLock final : public platform::FileLock {
 public:
  FakeFileLock(std::shared_ptr<HeldFiles> held, std::filesystem::path file)
      : held_(std::move(held)), file_(std::move(file)) {}
  ~FakeFileLock() override {
    std::lock_guard lock(held_->mutex);
    held_->files.erase(file_);
  }

 private:
  std::shared_ptr<HeldFiles> held_;
  std::filesystem::path file_;
};

}  // namespace

std::expected<std::unique_ptr<platform::FileLock>, platform::FileLockFailure> FakeFileLocks::lock(
    const std::filesystem::path& file) {
  if (failure) return std::unexpected(platform::FileLockFailure{.held_elsewhere = false, .reason = *failure});
  std::lock_guard lock(held_->mutex);
  // The insert is both the test and the claim, in one step under the mutex. Paths compare as
  // written, so `a/b` and `a/./b` count as two files.
  if (!held_->files.insert(file).second) {
    return std::unexpected(platform::FileLockFailure{.held_elsewhere = true, .reason = file.string() + " is held"});
  }
  return std::make_unique<FakeFileLock>(held_, file);
}

bool FakeFileLocks::held(const std::filesystem::path& file) const {
  std::lock_guard lock(held_->mutex);
  return held_->files.contains(file);
}

}  // namespace tarnwey::fakes
