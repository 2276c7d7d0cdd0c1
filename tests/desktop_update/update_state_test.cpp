/*
 * Tests for the shared update state: its snapshot as JSON, the slot that admits one operation at a
 * time, and the calls that change or save the state. begin_update_operation returns a guard that
 * holds a busy flag until it is destroyed. State changes go through the locked inner data and
 * raise a revision number, so a reader can tell a newer snapshot from an older one. Saving
 * preferences creates the folder, then writes the file, and a failed save does not stop an install
 * failure from being shown.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "desktop_update/update_state.h"
#include "support/test_support.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
using tarnwey::testing::write_file;

// Sets the phase to match the enabled flag, because the state takes both as given here. Nothing is
// created on disk, so a test can check whether a later call does so.
std::shared_ptr<UpdateState> make_state(const std::filesystem::path& data_dir, bool enabled = true) {
  UpdateInner inner;
  inner.snapshot.phase = enabled ? UpdatePhase::idle : UpdatePhase::disabled;
  inner.snapshot.current_version = "0.1.35";
  return std::make_shared<UpdateState>(data_dir / ".updates" / "preferences.json", enabled, true, std::move(inner));
}

// The key order is part of the expected text. Members without a value appear as null, while the
// downloaded bytes and the revision start at 0.
TEST(SnapshotJson, WritesElevenKeysInOrderWithNullsWrittenOut) {
  UpdateSnapshot snapshot;
  snapshot.current_version = "0.1.35";
  EXPECT_EQ(serialize_update_snapshot(snapshot),
            R"({"phase":"idle","currentVersion":"0.1.35","release":null,"skippedVersion":null,"lastCheckedAt":null,)"
            R"("downloadedBytes":0,"totalBytes":null,"error":null,"blockers":null,"revision":0,"backup":null})");
}

TEST(SnapshotJson, WritesEveryMemberWhenPresent) {
  UpdateSnapshot snapshot;
  snapshot.phase = UpdatePhase::backing_up;
  snapshot.current_version = "0.1.35";
  // Quotes and line breaks in the notes are escaped, but the Chinese characters stay as they are.
  // The empty date is a value and is written as "", not as null.
  snapshot.release = ReleaseSummary{"0.2.0", "Fixes \"quotes\"\n中文", ""};
  snapshot.skipped_version = "0.1.36";
  snapshot.last_checked_at = 1700000000000;
  snapshot.downloaded_bytes = 10;
  snapshot.total_bytes = UINT64_MAX;
  snapshot.error = "update_tasks_pending";
  snapshot.blockers = Blockers{1, 0, 0, 0, 0, 0, 0, 2};
  snapshot.revision = 7;
  snapshot.backup = BackupProgress{1, 2, 3, 4};
  EXPECT_EQ(serialize_update_snapshot(snapshot),
            R"({"phase":"backing_up","currentVersion":"0.1.35",)"
            R"("release":{"version":"0.2.0","notes":"Fixes \"quotes\"\n中文","publishedAt":""},)"
            R"("skippedVersion":"0.1.36","lastCheckedAt":1700000000000,"downloadedBytes":10,)"
            R"("totalBytes":18446744073709551615,"error":"update_tasks_pending",)"
            R"("blockers":{"tasks":1,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,)"
            R"("operations":0,"modelChecks":2},"revision":7,"backup":{"files":1,"totalFiles":2,"bytes":3,"totalBytes":4}})");

  snapshot.release->published_at.reset();
  // The closing brace in the search text ties the match to the end of the release object, where
  // "publishedAt" is the last key.
  EXPECT_NE(serialize_update_snapshot(snapshot).find(R"("publishedAt":null})"), std::string::npos);
}

TEST(SnapshotJson, NamesEveryPhase) {
  const std::pair<UpdatePhase, const char*> phases[] = {
      {UpdatePhase::idle, "idle"},           {UpdatePhase::checking, "checking"},
      {UpdatePhase::available, "available"}, {UpdatePhase::downloading, "downloading"},
      {UpdatePhase::ready, "ready"},         {UpdatePhase::preparing, "preparing"},
      {UpdatePhase::stopping, "stopping"},   {UpdatePhase::backing_up, "backing_up"},
      {UpdatePhase::installing, "installing"}, {UpdatePhase::disabled, "disabled"},
      {UpdatePhase::error, "error"},
  };
  for (const auto& [phase, word] : phases) EXPECT_EQ(phase_word(phase), word);
}

TEST(OperationSlot, AdmitsOneOperationAtATime) {
  TempDir dir;
  auto state = make_state(dir.path());
  {
    auto slot = begin_update_operation(*state);
    ASSERT_TRUE(slot);
    EXPECT_EQ(begin_update_operation(*state).error(), UpdateError::busy);
    // The second busy answer shows that moving the guard does not free the slot, even though the
    // first guard still exists in its emptied state.
    OperationSlot moved = std::move(*slot);  // the flag travels with the guard
    EXPECT_EQ(begin_update_operation(*state).error(), UpdateError::busy);
  }
  // Both guards are gone at the end of the block, so the slot is free again.
  EXPECT_TRUE(begin_update_operation(*state));
}

TEST(OperationSlot, IsReleasedWhenTheHolderThrows) {
  TempDir dir;
  auto state = make_state(dir.path());
  try {
    auto slot = begin_update_operation(*state).value();
    // Unwinding destroys the guard before the handler runs, so a failed operation cannot leave the
    // slot taken.
    throw std::runtime_error("task failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(begin_update_operation(*state));
}

TEST(OperationSlot, OutlivesTheStateAndOnlyOneOfManyRacersWins) {
  TempDir dir;
  auto state = make_state(dir.path());
  std::optional<OperationSlot> kept = std::move(begin_update_operation(*state).value());
  // A second owner of the flag, so the test can still read it after the state is dropped.
  const auto flag = state->operation_busy;
  state.reset();
  // The guard can outlive the state because it does not reach the flag through it: the flag is
  // still set here and is cleared when the guard goes.
  EXPECT_TRUE(flag->load());
  kept.reset();
  EXPECT_FALSE(flag->load());

  auto racing = make_state(dir.path());
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and nothing is moved in
  // memory. The winner's guard stays here past the join; if it ended with the thread, the slot
  // would be free again and a later thread could win as well.
  std::vector<std::optional<OperationSlot>> slots(8);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    threads.emplace_back([&, i] {
      if (auto slot = begin_update_operation(*racing)) {
        ++winners;
        slots[i] = std::move(*slot);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners.load(), 1);
}

TEST(OperationSlot, DisabledIsTestedFirst) {
  TempDir dir;
  auto state = make_state(dir.path(), false);
  // Both reasons to refuse hold at once, so the answer shows which one is tested first.
  state->operation_busy->store(true);
  EXPECT_EQ(begin_update_operation(*state).error(), UpdateError::disabled);
}

TEST(PersistUpdatePreferences, CreatesTheUpdatesFolderAndSaves) {
  TempDir dir;
  auto state = make_state(dir.path());
  // The folder does not exist yet, so the save has to create it before it writes the file.
  ASSERT_TRUE(persist_update_preferences(*state, {"0.2.0", 5, std::nullopt}));
  EXPECT_EQ(read_file(dir / ".updates" / "preferences.json"),
            R"({"skippedVersion":"0.2.0","lastCheckedAt":5,"installationError":null})");
}

TEST(PersistUpdatePreferences, MapsFolderFailuresToASaveFailure) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked");
  // ensure_updates_dir reports a linked or missing data directory as backup_failed; callers of the
  // save see save_failed instead.
  EXPECT_EQ(persist_update_preferences(*make_state(dir / "linked"), {}).error(), UpdateError::save_failed);
  EXPECT_EQ(persist_update_preferences(*make_state(dir / "missing"), {}).error(), UpdateError::save_failed);

  // A bare file name has no parent folder to prepare, which counts as a failed save too.
  UpdateState no_folder("preferences.json", true, true, {});
  EXPECT_EQ(persist_update_preferences(no_folder, {}).error(), UpdateError::save_failed);

  // The file itself as a link keeps the link check's code.
  std::filesystem::create_directories(dir / "data" / ".updates");
  // The folder is fine here, so the error comes from the write itself and is passed on unchanged.
  std::filesystem::create_symlink(dir / "real", dir / "data" / ".updates" / "preferences.json");
  EXPECT_EQ(persist_update_preferences(*make_state(dir / "data"), {}).error(), UpdateError::backup_failed);
}

TEST(RecordInstallFailure, StoresTheCodeAndShowsIt) {
  TempDir dir;
  auto state = make_state(dir.path());
  // The lock lasts until the end of this statement, so the calls below can take it. The release is
  // set to show that recording a failure keeps it.
  state->inner.lock()->snapshot.release = ReleaseSummary{"0.2.0", "", ""};
  record_install_failure(*state, UpdateError::shutdown_failed);
  const auto snapshot = snapshot_update_state(*state);
  EXPECT_EQ(snapshot.phase, UpdatePhase::error);
  EXPECT_EQ(snapshot.error, "update_shutdown_failed");
  // The stored preference and the visible snapshot both change, but that counts as one revision.
  EXPECT_EQ(snapshot.revision, 1u);
  EXPECT_TRUE(snapshot.release);  // nothing else changes
  EXPECT_EQ(read_preferences(read_file(dir / ".updates" / "preferences.json"))->installation_error,
            "update_shutdown_failed");
}

TEST(RecordInstallFailure, ShowsTheFailureWhenThePreferencesCannotBeSaved) {
  TempDir dir;
  // A folder that is not empty stands where the file belongs, so the preferences cannot be moved
  // into place.
  std::filesystem::create_directories(dir / ".updates" / "preferences.json" / "inside");
  auto state = make_state(dir.path());
  record_install_failure(*state, UpdateError::install_failed);
  const auto snapshot = snapshot_update_state(*state);
  EXPECT_EQ(snapshot.phase, UpdatePhase::error);
  EXPECT_EQ(snapshot.error, "update_install_failed");
  // The preferences in memory keep the code even though the disk does not have it.
  EXPECT_EQ(state->inner.lock()->preferences.installation_error, "update_install_failed");
}

TEST(StateChanges, EachRaisesTheRevisionByOne) {
  TempDir dir;
  auto state = make_state(dir.path());
  // Moves to ready from idle: the call does not demand an earlier phase.
  const auto ready = return_to_ready(*state, UpdateError::service_unavailable);
  EXPECT_EQ(ready.phase, UpdatePhase::ready);
  EXPECT_EQ(ready.error, "update_service_unavailable");
  EXPECT_EQ(ready.revision, 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / ".updates"));  // nothing saved

  auto backing_up = mark_backing_up(*state);
  // Repeating the call changes no phase but still raises the revision, from 1 to 3 over the two
  // calls.
  backing_up = mark_backing_up(*state);
  EXPECT_EQ(backing_up.phase, UpdatePhase::backing_up);
  EXPECT_EQ(backing_up.error, "update_service_unavailable");  // kept
  EXPECT_EQ(backing_up.revision, 3u);

  publish_backup_progress(*state, {1, 2, 3, 4});
  // Progress replaces the earlier figures and is not added to them: 2 files are shown, not 3. The
  // two calls take the revision from 3 to 5 and leave the phase alone.
  publish_backup_progress(*state, {2, 2, 4, 4});
  const auto snapshot = snapshot_update_state(*state);
  EXPECT_EQ(snapshot.backup, (BackupProgress{2, 2, 4, 4}));
  EXPECT_EQ(snapshot.revision, 5u);
  EXPECT_EQ(snapshot.phase, UpdatePhase::backing_up);
}

}  // namespace
}  // namespace tarnwey::update
