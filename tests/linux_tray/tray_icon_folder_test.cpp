// The tray icon's folder in the private runtime folder, and the removal of those that killed
// programs left behind.
#include "platform/linux/tray_icon_folder.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace tarnwey::platform {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended (and been reaped).
pid_t ended_process() {
  pid_t pid = -1;
  char* arguments[] = {const_cast<char*>("true"), nullptr};
  if (posix_spawnp(&pid, "true", nullptr, nullptr, arguments, environ) != 0) return -1;
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(TrayIconFolder, TakesAFolderOfThisProcessAndRemovesThoseOfEndedOnes) {
  testing::TempDir base;
  const pid_t ended = ended_process();
  ASSERT_GT(ended, 0);
  const fs::path stale = base / ("tarnwey-tray-" + std::to_string(ended));
  fs::create_directory(stale);
  testing::write_file(stale / "tarnwey-tray-icon.png", "old image");
  const std::vector<fs::path> kept = {
      base / ("tarnwey-tray-" + std::to_string(getppid())),  // a program that still runs
      base / "tarnwey-tray-icons",                           // not a name of ours
      base / "tarnwey-tray-",
      base / "elsewhere",
  };
  for (const auto& folder : kept) fs::create_directory(folder);

  auto own = create_tray_icon_folder(base.path());
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ(*own, base / ("tarnwey-tray-" + std::to_string(getpid())));
  struct stat status {};
  ASSERT_EQ(stat(own->c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  EXPECT_FALSE(fs::exists(stale)) << "the killed program's folder is still there";
  for (const auto& folder : kept) EXPECT_TRUE(fs::exists(folder)) << folder;

  // A second icon of the same process starts from an empty folder.
  testing::write_file(*own / "tarnwey-tray-icon.png", "image");
  auto again = create_tray_icon_folder(base.path());
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(fs::is_empty(*again));
}

}  // namespace
}  // namespace tarnwey::platform
