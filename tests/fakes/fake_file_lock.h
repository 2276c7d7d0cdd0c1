#pragma once
// File locks that tests hold in memory: one holder per file at a time, as between programs; a
// failure the test sets makes every lock fail with it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/file_lock.h"

namespace tarnwey::fakes {

// The files locked now; shared with the locks, which may outlive their table.
struct HeldFiles {
  std::mutex mutex;
  std::set<std::filesystem::path> files;
};

class FakeFileLocks {
 public:
  // Why every lock fails (not held elsewhere); none: a free file is locked.
  std::optional<std::string> failure;

  std::expected<std::unique_ptr<platform::FileLock>, platform::FileLockFailure> lock(const std::filesystem::path& file);
  bool held(const std::filesystem::path& file) const;

 private:
  std::shared_ptr<HeldFiles> held_ = std::make_shared<HeldFiles>();
};

}  // namespace tarnwey::fakes
