// The removal of old backups and the post-update start-up check.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop_update/pending_install.h"
#include "support/test_support.h"
#include "desktop_update/cleanup_backups.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
namespace fs = std::filesystem;

// Creates the missing parent folders, so a test can name a deep path directly.
void put(const fs::path& path, std::string_view bytes = "x") {
  fs::create_directories(path.parent_path());
  tarnwey::testing::write_file(path, bytes);
}

// A complete manifest with an empty file list. The `status` member is one the header reader does
// not know and has to skip.
std::string manifest(std::string_view from, std::string_view to, int schema = 1) {
  return R"({"complete":true,"files":[],"fromVersion":")" + std::string(from) + R"(","schemaVersion":)" +
         std::to_string(schema) + R"(,"status":"x","toVersion":")" + std::string(to) + "\"}";
}

std::chrono::system_clock::time_point confirmed_at() {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(1765000000123));
}

// Runs the check as version 0.1.35 on a temporary data folder. The state is built by hand and not
// loaded, so no file exists until a test puts one there.
class StartupCheck : public ::testing::Test {
 protected:
  StartupCheck() {
    UpdateInner inner;
    inner.snapshot.current_version = "0.1.35";
    state_ = std::make_shared<UpdateState>(dir_ / ".updates" / "preferences.json", true, true, std::move(inner));
  }
  fs::path backups() const { return dir_ / ".updates" / "backups"; }
  // Without a manifest text the folder looks like a backup that was never finished. It holds a
  // nested file in either case, so removing it takes a recursive delete.
  fs::path backup(std::string_view name, std::optional<std::string> manifest_text = std::nullopt) const {
    const fs::path folder = backups() / name;
    put(folder / "data" / "file", "copy");
    if (manifest_text) put(folder / "backup-manifest.json", *manifest_text);
    return folder;
  }
  std::expected<bool, UpdateError> check(bool service = true) {
    return post_update_startup_check(dir_.path(), *state_, [service] { return service; }, confirmed_at);
  }
  // Sorted because a directory is listed in no fixed order; expected lists must be in byte order
  // too. The listing throws when the backups folder does not exist.
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(backups())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  std::shared_ptr<UpdateState> state_;
};

// At the real limit of 400,001 paths: the count already stands just below it. A folder with two
// files is three paths.
TEST(BackupTreeCheck, RefusesMoreThanFourHundredThousandAndOnePaths) {
  TempDir dir;
  put(dir / "tree" / "a");
  put(dir / "tree" / "b");
  // Resolves links above the temporary folder, so that the root handed to the check contains none.
  const fs::path root = fs::canonical(dir.path());
  // The count is carried in and out by reference. Starting at 399,998, the three paths reach
  // exactly 400,001 and pass; starting at 399,999 they would make 400,002 and are refused.
  std::uint64_t visited = max_backup_tree_paths - 3;
  EXPECT_TRUE(check_backup_tree(root, root / "tree", visited).has_value());
  EXPECT_EQ(visited, max_backup_tree_paths);
  visited = max_backup_tree_paths - 2;
  EXPECT_EQ(check_backup_tree(root, root / "tree", visited), std::unexpected(UpdateError::backup_cleanup_failed));
}

TEST_F(StartupCheck, RemovesBackupsUpToTheRunningVersionOnly) {
  // What decides is the version a backup leads to: 0.1.35 is the running one and 0.1.34 is older,
  // so both go, while the backup towards 0.1.36 stays.
  backup("0.1.34-to-0.1.35-17", manifest("0.1.34", "0.1.35"));
  backup("0.1.33-to-0.1.34-17");  // unfinished: no manifest
  backup("0.1.35-to-0.1.36-17", manifest("0.1.35", "0.1.36"));
  // These names do not parse, the last because its stamp starts with a zero. Such entries are left
  // in place and do not turn the answer to false.
  for (const auto* other : {"notes", "0.1.34-to-0.1.35", "0.1.34-to-0.1.35-017"}) backup(other);
  put(backups() / "0.1.32-to-0.1.33-5-file");

  EXPECT_EQ(check(), true);
  EXPECT_EQ(left(), (std::vector<std::string>{"0.1.32-to-0.1.33-5-file", "0.1.34-to-0.1.35", "0.1.34-to-0.1.35-017",
                                              "0.1.35-to-0.1.36-17", "notes"}));
  EXPECT_EQ(read_file(dir_ / ".updates" / "startup-success.json"),
            R"({"backupCleanupComplete":true,"confirmedAt":1765000000123,"version":"0.1.35"})");
  EXPECT_TRUE(state_->startup_confirmed.load());
}

TEST_F(StartupCheck, WithNothingToCleanItStillRecordsTheStart) {
  // Not even the `.updates` folder exists here, so the check has to create it to record the start.
  EXPECT_EQ(check(), true);
  EXPECT_TRUE(fs::exists(dir_ / ".updates" / "startup-success.json"));
}

TEST_F(StartupCheck, RemovesTheRecordOfTheInstallThatBroughtThisVersion) {
  backup("0.1.34-to-0.1.35-17", manifest("0.1.34", "0.1.35"));
  put(pending_install_path(dir_.path()), serialize_pending_install({"0.1.34", "0.1.35", "0.1.34-to-0.1.35-17"}));
  EXPECT_EQ(check(), true);
  EXPECT_TRUE(left().empty());
  EXPECT_FALSE(fs::exists(pending_install_path(dir_.path())));
}

TEST_F(StartupCheck, RefusesWithoutTouchingAnything) {
  // `arrange` prepares a fresh data folder, and `service` is what the check is told about the
  // local service.
  struct Case {
    std::string name;
    std::function<void(const fs::path& data_dir)> arrange;
    bool service = true;
    UpdateError expected;
  };
  const std::vector<Case> cases{
      {"service gone", [](const fs::path&) {}, false, UpdateError::service_unavailable},
      {"record for a newer version",
       [](const fs::path& d) {
         // The record says that 0.1.36 was to be installed while 0.1.35 is running, so that
         // install has not arrived and the start must not be confirmed.
         put(pending_install_path(d), serialize_pending_install({"0.1.35", "0.1.36", "0.1.35-to-0.1.36-17"}));
       },
       true, UpdateError::save_failed},
      {"backups is a link",
       [](const fs::path& d) {
         // A link is refused with backup_failed even though it leads to a real folder; a plain
         // file in the same place gives backup_cleanup_failed.
         fs::create_directories(d / "elsewhere");
         fs::create_directory_symlink(d / "elsewhere", d / ".updates" / "backups");
       },
       true, UpdateError::backup_failed},
      {"backups is a file", [](const fs::path& d) { put(d / ".updates" / "backups"); }, true,
       UpdateError::backup_cleanup_failed},
  };
  for (const auto& c : cases) {
    // A folder per case, and not the fixture's, keeps one arrangement from reaching the next.
    TempDir dir;
    fs::create_directories(dir / ".updates");
    c.arrange(dir.path());
    UpdateInner inner;
    inner.snapshot.current_version = "0.1.35";
    UpdateState state(dir / ".updates" / "preferences.json", true, true, std::move(inner));
    EXPECT_EQ(post_update_startup_check(dir.path(), state, [&] { return c.service; }, confirmed_at),
              std::unexpected(c.expected))
        << c.name;
    // A refusal must leave no trace of success, neither in the file nor in the flag.
    EXPECT_FALSE(fs::exists(dir / ".updates" / "startup-success.json")) << c.name;
    EXPECT_FALSE(state.startup_confirmed.load()) << c.name;
  }
}

TEST_F(StartupCheck, ABackupThatResistsMakesTheAnswerFalseAndKeepsTheRecord) {
  backup("0.1.33-to-0.1.34-17", manifest("0.1.33", "0.1.34"));
  // The manifest says 0.1.33 where the folder name says 0.1.34. On such a mismatch the backup is
  // kept.
  backup("0.1.34-to-0.1.35-17", manifest("0.1.33", "0.1.35"));  // names other versions than its folder
  put(pending_install_path(dir_.path()), serialize_pending_install({"0.1.34", "0.1.35", "0.1.34-to-0.1.35-17"}));
  // False is a value and not an error: the check ran, but something remained. The sound backup is
  // gone all the same, while the install record stays and the start is not confirmed.
  EXPECT_EQ(check(), false);
  EXPECT_EQ(left(), std::vector<std::string>{"0.1.34-to-0.1.35-17"});
  EXPECT_TRUE(fs::exists(pending_install_path(dir_.path())));
  EXPECT_FALSE(fs::exists(dir_ / ".updates" / "startup-success.json"));
  EXPECT_FALSE(state_->startup_confirmed.load());
}

TEST_F(StartupCheck, CleanupRefusesBackupsThatAreNotPlainlyOurs) {
  // `arrange` returns the path that is then handed to the cleanup.
  struct Case {
    std::string name;
    std::function<fs::path(const fs::path& backups)> arrange;
    UpdateError expected;
  };
  const auto folder_with = [](const fs::path& backups, std::optional<std::string> text) {
    const fs::path folder = backups / "0.1.34-to-0.1.35-17";
    put(folder / "sub" / "f", "copy");
    if (text) put(folder / "backup-manifest.json", *text);
    return folder;
  };
  // Links answer backup_failed; wrong kinds, sizes and manifests answer backup_cleanup_failed.
  const std::vector<Case> cases{
      {"schema 2", [&](const fs::path& b) { return folder_with(b, manifest("0.1.34", "0.1.35", 2)); },
       UpdateError::backup_cleanup_failed},
      {"no toVersion",
       [&](const fs::path& b) { return folder_with(b, R"({"schemaVersion":1,"fromVersion":"0.1.34"})"); },
       UpdateError::backup_cleanup_failed},
      {"manifest over 64 MiB",
       [&](const fs::path& b) {
         std::string text = manifest("0.1.34", "0.1.35");
         // Trailing spaces keep the JSON valid, so the single byte over the limit is the one
         // reason to refuse it.
         text.resize(max_backup_manifest_bytes + 1, ' ');
         return folder_with(b, text);
       },
       UpdateError::backup_cleanup_failed},
      {"link inside pointing into itself",
       [&](const fs::path& b) {
         // The manifest is right and the link stays within the backup, so the link itself is what
         // is refused, wherever it points.
         const auto folder = folder_with(b, manifest("0.1.34", "0.1.35"));
         fs::create_symlink(folder / "sub" / "f", folder / "sub" / "link");
         return folder;
       },
       UpdateError::backup_failed},
      {"the folder is a link",
       [&](const fs::path& b) {
         put(b.parent_path() / "real" / "f");
         fs::create_directory_symlink(b.parent_path() / "real", b / "0.1.34-to-0.1.35-17");
         return b / "0.1.34-to-0.1.35-17";
       },
       UpdateError::backup_failed},
      {"a file", [&](const fs::path& b) { put(b / "0.1.34-to-0.1.35-17"); return b / "0.1.34-to-0.1.35-17"; },
       UpdateError::backup_cleanup_failed},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path backups = dir / "backups";
    fs::create_directories(backups);
    const fs::path folder = c.arrange(backups);
    // The manifest and folder name agree with the versions passed here, except where a case breaks
    // that on purpose.
    EXPECT_EQ(cleanup_update_backups(folder, fs::canonical(backups), "0.1.34", "0.1.35"), std::unexpected(c.expected))
        << c.name;
    // symlink_status looks at the entry itself and does not follow it, so the case of the linked
    // folder checks that the link is still there and not just its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder))) << c.name;
  }
}

}  // namespace
}  // namespace tarnwey::update
