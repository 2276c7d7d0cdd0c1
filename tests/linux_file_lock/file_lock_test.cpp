// File locks over real files: one holder at a time, released with the lock and never kept by a
// program started meanwhile, and never taken through a link.
#include "platform/file_lock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

extern char** environ;

namespace tarnwey::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileLock, OneHolderAtATimeAndTheFileStaysForTheNext) {
  testing::TempDir folder;
  const fs::path file = folder / "folder.lock";
  auto first = lock_file(file);
  ASSERT_TRUE(first) << first.error().reason;
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const auto second = lock_file(file);
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().held_elsewhere);

  first->reset();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(lock_file(file)) << "released with its lock object";
}

// A program started while the lock is held (the local service, a restart's successor) does not
// keep it once its holder lets go.
TEST(FileLock, AProgramStartedMeanwhileDoesNotKeepTheLock) {
  testing::TempDir folder;
  const fs::path file = folder / "folder.lock";
  auto held = lock_file(file);
  ASSERT_TRUE(held) << held.error().reason;
  pid_t child = -1;
  const char* argv[] = {"sleep", "60", nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  held->reset();
  const auto again = lock_file(file);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(again) << "the started program holds the lock";
}

TEST(FileLock, ALinkInTheFilesPlaceIsRefused) {
  testing::TempDir folder;
  const fs::path target = folder / "elsewhere";
  testing::write_file(target, "kept");
  fs::create_symlink(target, folder / "folder.lock");
  const auto refused = lock_file(folder / "folder.lock");
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().held_elsewhere);
  EXPECT_NE(refused.error().reason.find("folder.lock"), std::string::npos) << refused.error().reason;
  EXPECT_EQ(testing::read_file(target), "kept");
}

}  // namespace
}  // namespace tarnwey::platform
