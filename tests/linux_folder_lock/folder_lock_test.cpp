// Folder locks over real folders: one holder at a time whatever path leads to the folder and
// whatever becomes of its files, released with the lock and never kept by a program started
// meanwhile, and refused where this user cannot write.
#include "platform/folder_lock.h"

#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "support/test_support.h"

extern char** environ;

namespace tarnwey::platform {
namespace {

namespace fs = std::filesystem;
using Kind = FolderLockFailure::Kind;

TEST(FolderLock, OneHolderAtATimeThroughEveryPathAndWhateverItsFilesBecome) {
  testing::TempDir temp;
  const fs::path folder = temp / "data";
  fs::create_directory(folder);
  testing::write_file(folder / "desktop-instance.lock", "");
  auto first = lock_folder(folder);
  ASSERT_TRUE(first) << first.error().reason;

  // What a person tidying, a sync client or a restore does to the files in it: none of it frees
  // the folder.
  fs::remove(folder / "desktop-instance.lock");
  testing::write_file(temp / "restored", "");
  fs::rename(temp / "restored", folder / "desktop-instance.lock");
  fs::remove(folder / "desktop-instance.lock");
  ASSERT_EQ(mkfifo((folder / "desktop-instance.lock").c_str(), 0600), 0);
  fs::create_directory_symlink(folder, temp / "link");
  for (const fs::path& path : {folder, temp / "link", folder / "." , folder / ".." / "data"}) {
    const auto second = lock_folder(path);
    ASSERT_FALSE(second) << path;
    EXPECT_EQ(second.error().kind, Kind::held_elsewhere) << path;
  }

  first->reset();
  EXPECT_TRUE(lock_folder(temp / "link")) << "released with its lock object";
}

// A program started while the lock is held (the local service, a restart's successor) does not
// keep it once its holder lets go.
TEST(FolderLock, AProgramStartedMeanwhileDoesNotKeepTheLock) {
  testing::TempDir folder;
  auto held = lock_folder(folder.path());
  ASSERT_TRUE(held) << held.error().reason;
  pid_t child = -1;
  const char* argv[] = {"sleep", "60", nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  held->reset();
  const auto again = lock_folder(folder.path());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(again) << "the started program holds the lock";
}

// Runs `work` on a thread of its own without root's power to write past a file's permissions, as
// an ordinary user runs the program (capabilities belong to the thread).
void as_ordinary_user(const std::function<void()>& work) {
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
    data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    ASSERT_EQ(syscall(SYS_capset, &header, data), 0) << std::strerror(errno);
    work();
  }).join();
}

TEST(FolderLock, AFolderThisUserCannotWriteInIsRefusedWithTheSystemsReason) {
  testing::TempDir temp;
  const fs::path folder = temp / "data";
  fs::create_directory(folder);
  testing::write_file(folder / "desktop-instance.lock", "");  // left by an earlier start
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::optional<std::expected<std::unique_ptr<FolderLock>, FolderLockFailure>> locked;
  as_ordinary_user([&] { locked = lock_folder(folder); });
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_TRUE(locked);
  ASSERT_FALSE(*locked);
  EXPECT_EQ(locked->error().kind, Kind::not_writable);
  EXPECT_EQ(locked->error().reason, std::strerror(EACCES));
  EXPECT_TRUE(lock_folder(folder)) << "the refusal let the lock go";
}

TEST(FolderLock, WhatIsNoFolderIsRefused) {
  testing::TempDir temp;
  testing::write_file(temp / "file", "kept");
  for (const fs::path& path : {temp / "missing", temp / "file"}) {
    const auto refused = lock_folder(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().kind, Kind::failed) << path;
    EXPECT_NE(refused.error().reason.find(path.string()), std::string::npos) << refused.error().reason;
  }
  EXPECT_EQ(testing::read_file(temp / "file"), "kept");
}

}  // namespace
}  // namespace tarnwey::platform
