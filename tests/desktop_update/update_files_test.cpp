/*
 * Checks that ensure_updates_dir returns the ".updates" path below a data directory and creates
 * the folder when it is missing. Links, and a data directory that is no real folder, give
 * backup_failed with nothing created.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "desktop_update/update_files.h"

namespace tarnwey::update {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(EnsureUpdatesDir, CreatesTheFolderWhenMissing) {
  TempDir dir;
  EXPECT_EQ(ensure_updates_dir(dir.path()).value(), dir / ".updates");
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".updates"));
  EXPECT_EQ(ensure_updates_dir(dir.path()).value(), dir / ".updates");  // and leaves it as it is
}

TEST(EnsureUpdatesDir, AcceptsAPlainFileWhereTheFolderBelongs) {
  TempDir dir;
  write_file(dir / ".updates", "");
  // A link is refused at this name, a plain file is not: success does not prove that the path is a
  // folder.
  EXPECT_EQ(ensure_updates_dir(dir.path()).value(), dir / ".updates");
}

TEST(EnsureUpdatesDir, RefusesLinksAndADataDirectoryThatIsNoFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked-data");
  EXPECT_EQ(ensure_updates_dir(dir / "linked-data").error(), UpdateError::backup_failed);
  // The link's target stayed empty, so the refusal came before any folder was made.
  EXPECT_FALSE(std::filesystem::exists(dir / "real" / ".updates"));

  write_file(dir / "file-data", "");
  EXPECT_EQ(ensure_updates_dir(dir / "file-data").error(), UpdateError::backup_failed);
  EXPECT_EQ(ensure_updates_dir(dir / "missing").error(), UpdateError::backup_failed);

  std::filesystem::create_directory(dir / "dangling");
  // This link points to nothing. A check that follows links would take ".updates" for missing, so
  // the link itself has to be looked at.
  std::filesystem::create_directory_symlink(dir / "gone", dir / "dangling" / ".updates");
  EXPECT_EQ(ensure_updates_dir(dir / "dangling").error(), UpdateError::backup_failed);
  EXPECT_FALSE(std::filesystem::exists(dir / "gone"));

  std::filesystem::create_directory(dir / "linked-updates");
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked-updates" / ".updates");
  EXPECT_EQ(ensure_updates_dir(dir / "linked-updates").error(), UpdateError::backup_failed);
}

}  // namespace
}  // namespace tarnwey::update
