/*
 * Checks the file helpers behind update backups against real files, links and pipes in temporary
 * folders. Reading metadata or bounded contents accepts only what is plainly there and never
 * follows a link in the last component. Preparing the updates folder is held to the same rule, and
 * the tests also look at the far end of a link to see that nothing was created through it.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "update_backup/update_files.h"

namespace tarnwey::update {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(LinkFreeMetadata, GivesPlainFilesAndFoldersAndRefusesEverythingElse) {
  TempDir dir;
  write_file(dir / "file", "12345");
  std::filesystem::create_directory(dir / "folder");
  // The target is a file that passes by itself, so following the link would show up as a wrong
  // success.
  std::filesystem::create_symlink(dir / "file", dir / "link");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  std::filesystem::create_directory_symlink(dir / "folder", dir / "folder-link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  const auto file = read_link_free_metadata(dir / "file");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, 5u);
  EXPECT_FALSE(file->is_directory);
  EXPECT_TRUE(read_link_free_metadata(dir / "folder").value().is_directory);

  // An absent path gives the same error as a refused one, so callers cannot tell the two apart by
  // it.
  for (const char* refused : {"link", "dangling", "folder-link", "fifo", "missing"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(read_link_free_metadata(dir / refused).error(), UpdateError::backup_failed);
  }
  EXPECT_EQ(read_link_free_metadata("/dev/null").error(), UpdateError::backup_failed);
}

TEST(ReadFileBounded, GivesWholeFilesUpToTheLimitOnly) {
  TempDir dir;
  // The limit is inclusive: with 64 allowed, 64 bytes come back whole, and 65 give nothing rather
  // than the first 64.
  const std::string exactly_64(64, 'a');
  write_file(dir / "64", exactly_64);
  write_file(dir / "65", exactly_64 + "b");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "64", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(read_file_bounded(dir / "64", 64), exactly_64);
  for (const char* refused : {"65", "folder", "link", "fifo", "missing"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(read_file_bounded(dir / refused, 64), std::nullopt);
  }
}

TEST(EnsureUpdatesDir, CreatesTheFolderWhenMissing) {
  TempDir dir;
  EXPECT_EQ(ensure_updates_dir(dir.path()).value(), dir / ".updates");
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".updates"));
  EXPECT_EQ(ensure_updates_dir(dir.path()).value(), dir / ".updates");  // and leaves it as it is
}

TEST(EnsureUpdatesDir, AcceptsAPlainFileWhereTheFolderBelongs) {
  TempDir dir;
  write_file(dir / ".updates", "");
  // Success therefore does not prove that the returned path is a folder.
  EXPECT_EQ(ensure_updates_dir(dir.path()).value(), dir / ".updates");
}

TEST(EnsureUpdatesDir, RefusesLinksAndADataDirectoryThatIsNoFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked-data");
  EXPECT_EQ(ensure_updates_dir(dir / "linked-data").error(), UpdateError::backup_failed);
  // The error alone would not show whether a folder had already been made through the link.
  EXPECT_FALSE(std::filesystem::exists(dir / "real" / ".updates"));

  write_file(dir / "file-data", "");
  EXPECT_EQ(ensure_updates_dir(dir / "file-data").error(), UpdateError::backup_failed);
  EXPECT_EQ(ensure_updates_dir(dir / "missing").error(), UpdateError::backup_failed);

  std::filesystem::create_directory(dir / "dangling");
  // The data folder itself is fine here; the link sits at the place of ".updates" and leads
  // nowhere, so a plain existence check would report it as absent.
  std::filesystem::create_directory_symlink(dir / "gone", dir / "dangling" / ".updates");
  EXPECT_EQ(ensure_updates_dir(dir / "dangling").error(), UpdateError::backup_failed);
  EXPECT_FALSE(std::filesystem::exists(dir / "gone"));

  std::filesystem::create_directory(dir / "linked-updates");
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked-updates" / ".updates");
  EXPECT_EQ(ensure_updates_dir(dir / "linked-updates").error(), UpdateError::backup_failed);
}

}  // namespace
}  // namespace tarnwey::update
