/*
 * Tests load_update_state against a temporary data directory: they plant files, links or other
 * entries at ".updates", load, and compare the state's snapshot with what is left on disk. Two
 * files drive the result, the stored preferences and the record of a pending install. Loading
 * reads the preferences first in effect, then reconciles a record into them, which may rewrite the
 * file and may replace the start error. The disk is checked as well as the snapshot, because a
 * refused file has to stay as it was unless a reconciled record replaces it.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/identity.gen.h"
#include "desktop_update/update_state.h"
#include "support/test_support.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
using tarnwey::testing::write_file;

// The records below are chosen around this version: a target of 0.1.36 or lower counts as
// installed, 0.1.37 as not completed.
constexpr std::string_view running_version = "0.1.36";
// Passed as the identifier argument. Together with a plain version and a nonempty host it gives an
// enabled state.
constexpr const char* installed_version = "com.tarnwey.desktop";
constexpr std::string_view update_host = "updates.test";

class LoadUpdateStateTest : public ::testing::Test {
 protected:
  std::filesystem::path preferences() const { return dir_ / ".updates" / "preferences.json"; }
  std::filesystem::path pending() const { return dir_ / ".updates" / "pending-install.json"; }
  // Creates the folder on demand, so a test that writes nothing really starts without ".updates".
  // An existing folder is no error, so both files can be written in one test.
  void write_in_updates(const std::filesystem::path& path, std::string_view text) const {
    std::filesystem::create_directories(dir_ / ".updates");
    write_file(path, text);
  }
  // From 0.1.35 to 0.1.36 the backup reads "0.1.35-to-0.1.36-42". The versions are pasted in
  // without escaping, so they must hold no quotes or backslashes.
  void write_pending(std::string_view from, std::string_view to) const {
    write_in_updates(pending(), "{\"fromVersion\":\"" + std::string(from) + "\",\"toVersion\":\"" + std::string(to) +
                                    "\",\"backup\":\"" + std::string(from) + "-to-" + std::string(to) + "-42\"}");
  }
  // Every call loads from the directory again, so calling it twice in a test stands for two starts
  // of the program.
  std::shared_ptr<UpdateState> load(std::string_view identifier = installed_version,
                                    std::string_view version = running_version) const {
    return load_update_state(dir_.path(), identifier, version, update_host);
  }

  TempDir dir_;
};

TEST_F(LoadUpdateStateTest, ThePreviewBuildOrAnOddVersionStartsDisabledWithoutReading) {
  // Works as a tripwire: if loading read this text, the phase would be error instead of disabled.
  write_in_updates(preferences(), "not json");
  struct Case {
    std::string_view identifier;
    std::string_view version;
    // Defaults to a usable host, so that the first two cases are disabled by the identifier or the
    // version alone.
    std::string_view host = update_host;
  };
  // The last: a build without a release host.
  for (const Case& c : {Case{identity::preview_identifier, running_version}, Case{installed_version, "0.1.36-beta"},
                        Case{installed_version, "0.1.35", ""}}) {
    SCOPED_TRACE(std::string(c.identifier) + " " + std::string(c.version) + " host " + std::string(c.host));
    const auto state = load_update_state(dir_.path(), c.identifier, c.version, c.host);
    EXPECT_FALSE(state->enabled);
    EXPECT_TRUE(state->started_clean);
    EXPECT_EQ(state->preferences_path, preferences());
    const auto snapshot = snapshot_update_state(*state);
    EXPECT_EQ(snapshot.phase, UpdatePhase::disabled);
    EXPECT_EQ(snapshot.error, std::nullopt);
    EXPECT_EQ(snapshot.current_version, c.version);
    EXPECT_EQ(begin_update_operation(*state).error(), UpdateError::disabled);
  }
  EXPECT_EQ(read_file(preferences()), "not json");
}

TEST_F(LoadUpdateStateTest, AFreshDataDirectoryStartsIdle) {
  const auto state = load();
  EXPECT_TRUE(state->enabled);
  EXPECT_TRUE(state->started_clean);
  EXPECT_FALSE(state->cancel_requested.load());
  EXPECT_FALSE(state->startup_confirmed.load());
  EXPECT_FALSE(state->operation_busy->load());
  // Compared as exact text, so the field order and the explicit nulls are checked too. A field
  // added to the snapshot has to be added here.
  EXPECT_EQ(serialize_update_snapshot(snapshot_update_state(*state)),
            R"({"phase":"idle","currentVersion":"0.1.36","release":null,"skippedVersion":null,"lastCheckedAt":null,)"
            R"("downloadedBytes":0,"totalBytes":null,"error":null,"blockers":null,"revision":0,"backup":null})");
  // Loading alone must not create the folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".updates"));
}

TEST_F(LoadUpdateStateTest, StoredPreferencesReachTheSnapshot) {
  // Blank space around the object, another key order and a missing installationError are all
  // accepted; the missing key reads as no error.
  write_in_updates(preferences(), "\n  {\"lastCheckedAt\":1700000000000,\"skippedVersion\":\"0.2.0\"}  \n");
  const auto state = load();
  const auto snapshot = snapshot_update_state(*state);
  EXPECT_EQ(snapshot.phase, UpdatePhase::idle);
  EXPECT_EQ(snapshot.skipped_version, "0.2.0");
  EXPECT_EQ(snapshot.last_checked_at, 1700000000000u);
  EXPECT_EQ(state->inner.lock()->preferences, (Preferences{"0.2.0", 1700000000000u, std::nullopt}));
}

TEST_F(LoadUpdateStateTest, AStoredInstallationErrorStartsInErrorEveryTime) {
  write_in_updates(preferences(), R"({"skippedVersion":null,"lastCheckedAt":null,"installationError":"update_install_failed"})");
  // The second round shows that loading does not use up the stored error: it is reported again
  // until something clears it.
  for (int start = 0; start < 2; ++start) {
    const auto state = load();
    EXPECT_FALSE(state->started_clean);
    const auto snapshot = snapshot_update_state(*state);
    EXPECT_EQ(snapshot.phase, UpdatePhase::error);
    EXPECT_EQ(snapshot.error, "update_install_failed");
  }
}

TEST_F(LoadUpdateStateTest, ABadPreferencesFileIsAStartErrorAndStaysAsItIs) {
  // Padding with spaces keeps this valid JSON, so length alone decides: 4,097 bytes are refused
  // here and 4,096 are accepted at the end of the test.
  const std::string valid = R"({"skippedVersion":"0.2.0","lastCheckedAt":1,"installationError":null})";
  std::string too_long = valid;
  too_long.resize(4097, ' ');
  // Besides the length, these cover an unknown key, a repeated key, a negative time, a version
  // with a leading "v", and empty or blank text. An empty file is therefore not treated like a
  // missing one.
  const std::string refused[] = {
      too_long,
      R"({"skippedVersion":null,"lastCheckedAt":null,"installationError":null,"extra":null})",
      R"({"lastCheckedAt":1,"lastCheckedAt":2})",
      R"({"lastCheckedAt":-1})",
      R"({"skippedVersion":"v0.2.0"})",
      "",
      "   ",
  };
  for (const std::string& text : refused) {
    // Cut short because the first text is over 4,000 characters long.
    SCOPED_TRACE(text.substr(0, 80));
    write_in_updates(preferences(), text);
    const auto state = load();
    EXPECT_FALSE(state->started_clean);
    const auto snapshot = snapshot_update_state(*state);
    EXPECT_EQ(snapshot.phase, UpdatePhase::error);
    EXPECT_EQ(snapshot.error, "update_save_failed");
    // Nothing is salvaged from a refused file: the overlong text holds a readable skipped version,
    // yet none is reported.
    EXPECT_EQ(snapshot.skipped_version, std::nullopt);
    EXPECT_EQ(snapshot.last_checked_at, std::nullopt);
    EXPECT_EQ(state->inner.lock()->preferences, Preferences{});
    EXPECT_EQ(read_file(preferences()), text);
  }
  std::string padded = valid;
  padded.resize(4096, ' ');
  write_in_updates(preferences(), padded);
  EXPECT_EQ(snapshot_update_state(*load()).phase, UpdatePhase::idle);
}

TEST_F(LoadUpdateStateTest, APreferencesFileThatIsNoPlainFileIsBadAndNeverOpened) {
  std::filesystem::create_directories(dir_ / ".updates");
  // Valid and outside ".updates": if the link to it were followed, the phase would be idle and the
  // skipped version 0.2.0.
  write_file(dir_ / "valid.json", R"({"skippedVersion":"0.2.0"})");
  // Each block plants its entry at the same path, so all but the last remove it again after this
  // check.
  const auto expect_bad = [&] {
    const auto snapshot = snapshot_update_state(*load());
    EXPECT_EQ(snapshot.phase, UpdatePhase::error);
    EXPECT_EQ(snapshot.error, "update_save_failed");
    EXPECT_EQ(snapshot.skipped_version, std::nullopt);
  };
  {
    SCOPED_TRACE("link to a valid file");
    std::filesystem::create_symlink(dir_ / "valid.json", preferences());
    expect_bad();
    std::filesystem::remove(preferences());
  }
  {
    SCOPED_TRACE("dangling link");
    // A check that followed the link would find no file and report a fresh start. The error shows
    // that the link itself is seen.
    std::filesystem::create_symlink(dir_ / "gone.json", preferences());
    expect_bad();
    std::filesystem::remove(preferences());
  }
  {
    SCOPED_TRACE("FIFO");
    // An ordinary open of a FIFO for reading waits for a writer, so opening this one could hang
    // the test rather than fail it.
    ASSERT_EQ(::mkfifo(preferences().c_str(), 0600), 0);
    expect_bad();
    std::filesystem::remove(preferences());
  }
  {
    SCOPED_TRACE("folder");
    std::filesystem::create_directory(preferences());
    expect_bad();
  }
}

// A link planted at ".updates" itself: the preferences behind it are never read.
TEST_F(LoadUpdateStateTest, PreferencesBehindALinkedUpdatesFolderAreBad) {
  const auto elsewhere = dir_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // Both values would show if this file were read, as a skipped version or as a different error
  // code.
  write_file(elsewhere / "preferences.json", R"({"skippedVersion":"0.2.0","installationError":"update_install_failed"})");
  std::filesystem::create_directory_symlink(elsewhere, dir_ / ".updates");
  const auto snapshot = snapshot_update_state(*load());
  EXPECT_EQ(snapshot.phase, UpdatePhase::error);
  EXPECT_EQ(snapshot.error, "update_save_failed");
  EXPECT_EQ(snapshot.skipped_version, std::nullopt);
}

// A ".updates" that is no folder holds no preferences: a fresh start, as with none.
TEST_F(LoadUpdateStateTest, AnUpdatesPathThatIsNoFolderHoldsNoPreferences) {
  // Nothing can be looked up beneath a FIFO, so the preferences count as absent, while a linked
  // folder counts as bad.
  ASSERT_EQ(::mkfifo((dir_ / ".updates").c_str(), 0600), 0);
  const auto snapshot = snapshot_update_state(*load());
  EXPECT_EQ(snapshot.phase, UpdatePhase::idle);
  EXPECT_EQ(snapshot.error, std::nullopt);
}

TEST_F(LoadUpdateStateTest, ACompletedInstallClearsTheStoredErrorAndRewritesTheFile) {
  for (const char* target : {"0.1.36", "0.1.35"}) {  // the running version, or older than it
    SCOPED_TRACE(target);
    // Written anew in each round, since the load in the round before has cleared the error.
    write_in_updates(preferences(), R"({"skippedVersion":"0.2.0","installationError":"update_install_incomplete"})");
    write_pending("0.1.34", target);
    const auto state = load();
    EXPECT_TRUE(state->started_clean);
    EXPECT_EQ(snapshot_update_state(*state).phase, UpdatePhase::idle);
    // The skipped version survives. The rewritten file names all three keys, so the lastCheckedAt
    // missing from the input becomes null.
    EXPECT_EQ(read_file(preferences()), R"({"skippedVersion":"0.2.0","lastCheckedAt":null,"installationError":null})");
    EXPECT_TRUE(std::filesystem::exists(pending()));  // removed only by the confirmed start
  }
}

TEST_F(LoadUpdateStateTest, AnInstallThatDidNotCompleteIsStoredUnlessAnErrorIsAlready) {
  // The target is newer than the running 0.1.36, so the install cannot have taken effect.
  write_pending("0.1.36", "0.1.37");
  auto snapshot = snapshot_update_state(*load());
  EXPECT_EQ(snapshot.phase, UpdatePhase::error);
  EXPECT_EQ(snapshot.error, "update_install_incomplete");
  EXPECT_EQ(read_preferences(read_file(preferences()))->installation_error, "update_install_incomplete");

  // An error already stored is kept, not overwritten with update_install_incomplete, so the more
  // specific cause stays visible.
  write_in_updates(preferences(), R"({"installationError":"update_shutdown_failed"})");
  snapshot = snapshot_update_state(*load());
  EXPECT_EQ(snapshot.error, "update_shutdown_failed");
  EXPECT_EQ(read_preferences(read_file(preferences()))->installation_error, "update_shutdown_failed");
}

TEST_F(LoadUpdateStateTest, ARecordThatCannotBeUsedIsTheStartError) {
  std::filesystem::create_directories(dir_ / ".updates");
  {
    SCOPED_TRACE("folder");
    std::filesystem::create_directory(pending());
    const auto state = load();
    EXPECT_FALSE(state->started_clean);
    EXPECT_EQ(snapshot_update_state(*state).error, "update_save_failed");
    std::filesystem::remove(pending());
  }
  {
    SCOPED_TRACE("4,097 bytes");
    write_file(pending(), std::string(4097, ' '));
    EXPECT_EQ(snapshot_update_state(*load()).error, "update_save_failed");
  }
  // With an unusable record there is nothing to reconcile, so no preferences file is written.
  EXPECT_FALSE(std::filesystem::exists(preferences()));
}

TEST_F(LoadUpdateStateTest, AFailedSaveOfTheReconciledPreferencesIsTheStartError) {
  write_pending("0.1.35", "0.1.36");
  std::filesystem::create_directories(dir_ / "elsewhere");
  // The link already makes the preferences unreadable, which alone would give update_save_failed.
  // The completed record then calls for a save, and the failure of that save is the error
  // reported. The link is left in place.
  std::filesystem::create_symlink(dir_ / "elsewhere", preferences());
  const auto state = load();
  EXPECT_FALSE(state->started_clean);
  EXPECT_EQ(snapshot_update_state(*state).error, "update_backup_failed");
  EXPECT_TRUE(std::filesystem::is_symlink(preferences()));
}

TEST_F(LoadUpdateStateTest, ABadFileIsReplacedWhenAPendingInstallIsReconciled) {
  // The read error still marks this start, although the completed record causes a rewrite. The new
  // file holds only nulls: the read error belongs to this start and is not stored.
  write_in_updates(preferences(), "{broken");
  write_pending("0.1.35", "0.1.36");
  const auto snapshot = snapshot_update_state(*load());
  EXPECT_EQ(snapshot.phase, UpdatePhase::error);
  EXPECT_EQ(snapshot.error, "update_save_failed");
  EXPECT_EQ(read_file(preferences()), R"({"skippedVersion":null,"lastCheckedAt":null,"installationError":null})");
}

TEST_F(LoadUpdateStateTest, ALinkedDataDirectoryWithARecordFailsTheFolderCheck) {
  write_pending("0.1.35", "0.1.36");
  // The link leads back to the same directory, so the record and its versions are the ones that
  // reconcile without error through the real path. Only the link in the path makes the difference.
  std::filesystem::create_directory_symlink(dir_.path(), dir_ / "linked");
  const auto state = load_update_state(dir_ / "linked", installed_version, running_version, update_host);
  EXPECT_EQ(snapshot_update_state(*state).error, "update_backup_failed");
}

}  // namespace
}  // namespace tarnwey::update
