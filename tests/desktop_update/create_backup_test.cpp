// The backup walk's choice of files and the backup copy with its manifest and progress.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "support/test_support.h"
#include "desktop_update/backup_walk.h"
#include "desktop_update/create_backup.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
namespace fs = std::filesystem;

// The digests of the five bytes "hello" and of no bytes at all. They are written out so that the
// manifest test compares with fixed text, not with a digest computed while it runs.
constexpr const char* hello_sha = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
constexpr const char* empty_sha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Missing parent folders are made first, so a test can name a nested path in one call. The default
// content is a single byte, for tests that care about names alone.
void put(const fs::path& path, std::string_view bytes = "x") {
  fs::create_directories(path.parent_path());
  tarnwey::testing::write_file(path, bytes);
}

// The running version reaches the backup through the snapshot, since create_update_backup takes
// only the target version. With "0.1.35" here, the folder name and the manifest's fromVersion
// start from that value.
std::shared_ptr<UpdateState> state_running(std::string version, const fs::path& data_dir) {
  UpdateInner inner;
  inner.snapshot.current_version = std::move(version);
  return std::make_shared<UpdateState>(data_dir / ".updates" / "preferences.json", true, true, std::move(inner));
}

// With an error code, iterating over a missing folder gives an empty range and does not throw. A
// backups folder that was never made and one that is empty therefore both return an empty list.
std::vector<std::string> backup_folders(const fs::path& data_dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(data_dir / ".updates" / "backups", ignored))
    names.push_back(entry.path().filename().string());
  return names;
}

// Runs the walk and sorts its result with the backup's own order, because a directory lists its
// entries in no fixed order. The callback gives one fixed answer for whichever folder it is asked
// about. The paths come back relative to the root.
std::vector<std::string> walk(const fs::path& root, bool dependencies_match = false) {
  std::vector<fs::path> list;
  const auto walked = collect_backup_files(root, root, list, [&](const fs::path&) { return dependencies_match; });
  EXPECT_TRUE(walked.has_value());
  std::stable_sort(list.begin(), list.end(), backup_path_less);
  std::vector<std::string> texts;
  for (const auto& path : list) texts.push_back(path.string());
  return texts;
}

TEST(BackupWalk, LeavesOutTheRuntimeFilesCachesAndMatchingDependencies) {
  TempDir dir;
  // Left-out names stand beside near misses. "Webview" and "APP.LOCK" show that case counts,
  // "engine/webview" that the webview rule holds at the root alone, and "engine/cache.txt" that a
  // whole name must match. Under accounts, "cache" is left out directly inside an account folder:
  // accounts/a1/cache goes, accounts/a1/b/cache stays, and in accounts/cache/kept the first
  // "cache" is itself the account.
  for (const auto* name : {"webview/a", ".updates/b", "app.lock", "desktop-runtime.json", "update-shutdown.json",
                           "desktop-auth-token.txt", "Webview/kept", "APP.LOCK", "engine/webview/kept",
                           "engine/cache/x", "engine/temp", "engine/cache.txt", "engine/accounts/a1/cache/x",
                           "engine/accounts/cache/kept", "engine/accounts/cache/cache/x", "engine/accounts/a1/b/cache",
                           "engine/config/opencode/node_modules/p/index.js", "engine/config/opencode/package.json",
                           "engine/config/opencode/.tarnwey-plugin-dependencies",
                           "engine/accounts/a1/config/opencode/.tarnwey-plugin-dependencies-files.json"})
    put(dir / name);
  // The list holds files alone, so a folder without any adds nothing to it.
  fs::create_directories(dir / "empty" / "folder");
  // A link met by the walk makes it fail, as the next test shows. This one lies inside a left-out
  // folder, so the walk succeeds only if it does not enter such folders.
  fs::create_symlink("/", dir / "engine" / "cache" / "link");

  const std::vector<std::string> common{"APP.LOCK",
                                        "Webview/kept",
                                        "engine/accounts/a1/b/cache",
                                        "engine/accounts/cache/kept",
                                        "engine/cache.txt"};
  std::vector<std::string> full = common;
  // Index 3 is the sorted place: after engine/accounts/a1/b/cache and before
  // engine/accounts/cache/kept.
  full.insert(full.begin() + 3, "engine/accounts/a1/config/opencode/.tarnwey-plugin-dependencies-files.json");
  full.insert(full.end(), {"engine/config/opencode/.tarnwey-plugin-dependencies",
                           "engine/config/opencode/node_modules/p/index.js", "engine/config/opencode/package.json",
                           "engine/webview/kept"});
  EXPECT_EQ(walk(dir.path(), false), full);
  std::vector<std::string> trimmed = common;
  // When the dependencies match their records, node_modules and both record files drop out. The
  // package.json beside them is still copied.
  trimmed.insert(trimmed.end(), {"engine/config/opencode/package.json", "engine/webview/kept"});
  EXPECT_EQ(walk(dir.path(), true), trimmed);
}

TEST(BackupWalk, RefusesWhatIsNeitherFileNorFolder) {
  // The odd entry sits in a subfolder, so the failure also has to come back up from the nested
  // level to the caller.
  for (const auto kind : {"link", "fifo"}) {
    TempDir dir;
    put(dir / "kept");
    fs::create_directories(dir / "sub");
    // The link's target is a plain file inside the root that would itself be copied, and the link
    // is refused all the same.
    if (std::string_view(kind) == "link") {
      fs::create_symlink(dir / "kept", dir / "sub" / "x");
    } else {
      ASSERT_EQ(::mkfifo((dir / "sub" / "x").c_str(), 0600), 0);
    }
    std::vector<fs::path> list;
    EXPECT_EQ(collect_backup_files(dir.path(), dir.path(), list, {}), std::unexpected(UpdateError::backup_failed)) << kind;
  }
}

// At the real limit: the list already holds all but two files of the 200,000 a backup may copy.
TEST(BackupWalk, RefusesMoreThanTwoHundredThousandFiles) {
  TempDir dir;
  put(dir / "a");
  put(dir / "sub" / "b");
  // The walk appends to the list it is given and the limit counts the list's whole length. Here
  // 199,998 entries plus the two files found make exactly 200,000, which still passes.
  std::vector<fs::path> list(max_backup_files - 2, fs::path("earlier"));
  EXPECT_TRUE(collect_backup_files(dir.path(), dir.path(), list, {}).has_value());
  EXPECT_EQ(list.size(), max_backup_files);
  // The file too many lies once at the top and once in the subfolder, so the limit must hold at
  // both depths.
  for (const char* third : {"c", "sub/c"}) {
    SCOPED_TRACE(third);
    TempDir more;
    put(more / "a");
    put(more / "sub" / "b");
    put(more / third);
    list.assign(max_backup_files - 2, fs::path("earlier"));
    EXPECT_EQ(collect_backup_files(more.path(), more.path(), list, {}), std::unexpected(UpdateError::backup_failed));
  }
}

TEST(BackupPathOrder, ComparesNameByNameBytewise) {
  std::vector<fs::path> paths{"a-b.txt", "a/b.txt", "\xff", "B", "a"};
  std::stable_sort(paths.begin(), paths.end(), backup_path_less);
  // Compared as whole strings, "a-b.txt" would come before "a/b.txt", since '-' is 0x2d and '/' is
  // 0x2f. Name by name, "a" is a prefix of "a-b.txt" and sorts first. The byte 0xff comes last
  // because bytes compare as unsigned values.
  EXPECT_EQ(paths, (std::vector<fs::path>{"B", "a", "a/b.txt", "a-b.txt", "\xff"}));
}

class Backup : public ::testing::Test {
 protected:
  TempDir dir_;
  // Members are initialised in the order they are declared, so dir_ has to stand above this line,
  // which uses its path.
  std::shared_ptr<UpdateState> state_ = state_running("0.1.35", dir_.path());
};

TEST_F(Backup, WritesCopiesAndTheManifestInPathOrder) {
  put(dir_ / "a" / "b.txt", "hello");
  put(dir_ / "a-b.txt", "");
  put(dir_ / "app.lock", "left out");
  const auto made = create_update_backup(dir_.path(), "0.1.36", *state_);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->parent_path(), dir_ / ".updates" / "backups");
  const std::string name = made->filename().string();
  // Only the start of the folder name is fixed by the two versions; what follows the last dash is
  // left open here.
  ASSERT_TRUE(name.starts_with("0.1.35-to-0.1.36-")) << name;
  EXPECT_EQ(read_file(*made / "a" / "b.txt"), "hello");
  EXPECT_EQ(read_file(*made / "a-b.txt"), "");
  EXPECT_FALSE(fs::exists(*made / "app.lock"));
  // The manifest is compared byte for byte: keys in alphabetical order, two spaces of indentation
  // and no line end after the closing brace. "a/b.txt" comes before "a-b.txt", as in the order
  // test above.
  EXPECT_EQ(read_file(*made / "backup-manifest.json"),
            std::string("{\n  \"complete\": true,\n  \"files\": [\n    {\n      \"bytes\": 5,\n      \"path\": \"a/b.txt\",\n"
                        "      \"sha256\": \"") + hello_sha + "\"\n    },\n    {\n      \"bytes\": 0,\n      \"path\": \"a-b.txt\",\n"
                        "      \"sha256\": \"" + empty_sha + "\"\n    }\n  ],\n  \"fromVersion\": \"0.1.35\",\n"
                        "  \"schemaVersion\": 1,\n  \"toVersion\": \"0.1.36\"\n}");
  // The shared backups folder, the new backup and a folder nested inside it all carry mode 0700,
  // so other users cannot list or enter them.
  for (const auto& folder : {dir_ / ".updates" / "backups", *made, *made / "a"})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  // The final progress counts the empty file as a file but adds no bytes for it: 5 + 0 = 5.
  EXPECT_EQ(state_->inner.lock()->snapshot.backup, (BackupProgress{.files = 2, .total_files = 2, .bytes = 5, .total_bytes = 5}));
}

TEST_F(Backup, AnEmptyWalkGivesAnEmptyManifest) {
  const auto made = create_update_backup(dir_.path(), "0.1.36", *state_);
  ASSERT_TRUE(made.has_value());
  EXPECT_NE(read_file(*made / "backup-manifest.json").find("\"files\": [],"), std::string::npos);
  // Progress is present with all counts at zero. A missing value would not compare equal to a
  // default one.
  EXPECT_EQ(state_->inner.lock()->snapshot.backup, BackupProgress{});
}

TEST_F(Backup, CopiesKeepNarrowPermissionsAndNamesThatAreNotText) {
  put(dir_ / "private", "secret");
  ::chmod((dir_ / "private").c_str(), 0600);
  // The byte 0xff can occur in a Linux file name but is never valid UTF-8, so this name has no
  // exact form in JSON text.
  put(dir_ / "x\xff.txt", "odd");
  ::chmod((dir_ / "x\xff.txt").c_str(), 0755);
  const auto made = create_update_backup(dir_.path(), "0.1.36", *state_);
  ASSERT_TRUE(made.has_value());
  // A file readable by its owner alone keeps mode 0600 in the backup, so copying does not open it
  // to other users.
  EXPECT_EQ(fs::status(*made / "private").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(*made / "x\xff.txt"), "odd");
  // In the manifest the invalid byte becomes U+FFFD, the three bytes EF BF BD, while the copy on
  // disk keeps its real name. For such a file the manifest path is not the path on disk.
  EXPECT_NE(read_file(*made / "backup-manifest.json").find("\"path\": \"x\xef\xbf\xbd.txt\""), std::string::npos);
}

TEST_F(Backup, RefusesVersionsWithExtrasBeforeMakingAnything) {
  // A pre-release suffix, build metadata and a word that is no version at all are each refused.
  for (const auto* target : {"0.1.36-beta.1", "0.1.36+build", "latest"}) {
    EXPECT_EQ(create_update_backup(dir_.path(), target, *state_), std::unexpected(UpdateError::backup_failed)) << target;
    // The version is checked before anything is created, so a refusal leaves no backups folder
    // behind.
    EXPECT_FALSE(fs::exists(dir_ / ".updates" / "backups")) << target;
  }
}

TEST_F(Backup, AFailedBackupLeavesNoFolder) {
  put(dir_ / "keep" / "a", "first");
  put(dir_ / "keep" / "b", "grows");
  BackupSettings settings;
  // The hook receives the path relative to the data folder. It lets "keep/a" through and adds a
  // byte to "keep/b" after each of its pieces, so the copy keeps finding more than it started
  // with.
  settings.after_piece = [&](const fs::path& relative) {
    if (relative == fs::path("keep/b")) std::ofstream(dir_ / "keep" / "b", std::ios::app) << "!";
  };
  // Appended after every piece, the file never ends; the copy must still stop.
  EXPECT_EQ(create_update_backup(dir_.path(), "0.1.36", *state_, settings), std::unexpected(UpdateError::backup_failed));
  // The unfinished folder is removed as a whole, including the copy of "keep/a", which comes first
  // in path order.
  EXPECT_TRUE(backup_folders(dir_.path()).empty());
  // The last report made before the failure stays.
  EXPECT_EQ(state_->inner.lock()->snapshot.backup->total_files, 2u);
}

TEST_F(Backup, ReportsAtMostEveryTwoHundredMilliseconds) {
  // The file is long enough to be copied in several pieces, so that reports can fall in the middle
  // of it.
  put(dir_ / "big", std::string(1024 * 1024 + 7, 'b'));
  put(dir_ / "small", "s");
  using Clock = std::chrono::steady_clock;
  Clock::time_point virtual_now{};
  std::uint64_t seen_revision = state_->inner.lock()->snapshot.revision;
  std::vector<std::pair<Clock::time_point, BackupProgress>> reports;
  BackupSettings settings;
  // Time passes only when the backup reads this clock, by 70 ms a reading. Three readings make 210
  // ms, the first multiple past the 200 ms interval. The hook also finds the reports, by watching
  // for a changed revision.
  settings.now = [&] {
    virtual_now += std::chrono::milliseconds(70);
    // The hook takes the state's lock itself, so the backup must not be holding that lock when it
    // reads the clock.
    const auto snapshot = state_->inner.lock()->snapshot;
    // A report publishes, then reads the clock to restart its timer.
    if (snapshot.revision != seen_revision) {
      seen_revision = snapshot.revision;
      reports.emplace_back(virtual_now, *snapshot.backup);
    }
    return virtual_now;
  };
  ASSERT_TRUE(create_update_backup(dir_.path(), "0.1.36", *state_, settings).has_value());
  // 1,048,576 + 7 bytes of the big file and 1 of the small one.
  const std::uint64_t total = 1024 * 1024 + 8;
  // At least the first report, the last one and two in between, so the loop below has pairs to
  // compare.
  ASSERT_GE(reports.size(), 4u);
  EXPECT_EQ(reports.front().second, (BackupProgress{.files = 0, .total_files = 2, .bytes = 0, .total_bytes = total}));
  EXPECT_EQ(reports.back().second, (BackupProgress{.files = 2, .total_files = 2, .bytes = total, .total_bytes = total}));
  bool grew_within_the_big_file = false;
  // The last report is left out of the interval check: it gives the final totals and may follow
  // the one before it sooner than 200 ms.
  for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
    EXPECT_GE(reports[i].first - reports[i - 1].first, std::chrono::milliseconds(200));
    EXPECT_GE(reports[i].second.bytes, reports[i - 1].second.bytes);
    // Proves that progress is published between pieces of one file and not just when a file is
    // finished.
    if (reports[i].second.bytes > 0 && reports[i].second.bytes < 1024 * 1024) grew_within_the_big_file = true;
  }
  EXPECT_TRUE(grew_within_the_big_file);
}

}  // namespace
}  // namespace tarnwey::update
