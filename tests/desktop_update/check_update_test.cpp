// The check, the skip and the cancel on the shared state, with the manifest query and the clock
// given by the test.
#include <gtest/gtest.h>

#include <future>

#include "desktop_update/check_update.h"
#include "desktop_update/pending_install.h"
#include "desktop_update/update_commands.h"
#include "support/test_support.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
using tarnwey::testing::write_file;

// Milliseconds since the epoch. The same digits stand in the expected preferences texts below, so
// both have to change together.
constexpr std::uint64_t checked_at = 1765000000123;

std::chrono::system_clock::time_point fixed_time() {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(checked_at));
}

// A release as the manifest query would report it. The notes and the date are set in the record
// alone, and the first test expects them in the snapshot's summary.
NewerRelease newer_release(std::string version = "0.1.36") {
  NewerRelease found;
  found.release.version = version;
  found.record.version = version;
  found.record.notes = "notes";
  found.record.published_at = "2026-12-01";
  found.record.bytes = 10;
  return found;
}

// Drives one coroutine to its end on a context of its own. run() returns when no work is left, so
// the future is ready by then, and get() rethrows what the task threw.
template <class T>
T run(asio::awaitable<T> task) {
  asio::io_context context;
  auto future = asio::co_spawn(context, std::move(task), asio::use_future);
  context.run();
  return future.get();
}

// Each test works on one temporary data folder, and load() builds a fresh state from what that
// folder holds. Calling it a second time therefore stands for a restart of the program.
class UpdateCheck : public ::testing::Test {
 protected:
  std::shared_ptr<UpdateState> load() { return load_update_state(dir_.path(), "com.tarnwey.desktop", "0.1.35", "updates.test"); }
  std::expected<UpdateSnapshot, UpdateError> check(const std::shared_ptr<UpdateState>& state, bool manual,
                                                   ManifestOutcome outcome) {
    ++queries_;
    // The lambda's captures live in the closure, not in the coroutine's frame. It is enough that
    // run() finishes the check before this function returns and `query` goes out of scope.
    auto query = [outcome, this]() -> asio::awaitable<ManifestOutcome> {
      ++asked_;
      co_return outcome;
    };
    return run(check_for_update(state, manual, query, fixed_time));
  }
  std::filesystem::path preferences() const { return dir_ / ".updates" / "preferences.json"; }
  // Leaves the two files of a failed install: the error in the preferences and the record of the
  // unfinished install. It has to run before load(), which takes the error from the file.
  void store_failed_install(std::string_view to_version) {
    std::filesystem::create_directories(dir_ / ".updates");
    write_file(preferences(), R"({"skippedVersion":null,"lastCheckedAt":null,"installationError":"update_install_failed"})");
    write_file(pending_install_path(dir_.path()), serialize_pending_install({"0.1.35", std::string(to_version),
                                                                            "0.1.35-to-" + std::string(to_version) + "-42"}));
  }

  TempDir dir_;
  int queries_ = 0;
  // Raised in the query's body, so it counts the queries that really ran; a check that ends early
  // leaves it as it was.
  int asked_ = 0;
};

TEST_F(UpdateCheck, MovesThroughCheckingToTheOutcome) {
  auto state = load();
  const auto found = check(state, false, newer_release());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->phase, UpdatePhase::available);
  EXPECT_EQ(found->release, (ReleaseSummary{"0.1.36", "notes", "2026-12-01"}));
  EXPECT_EQ(found->last_checked_at, checked_at);
  // One check raises the revision twice, on entering the checking phase and on reaching the
  // outcome. The three checks of this test thus end at 2, 4 and 6.
  EXPECT_EQ(found->revision, 2u);
  EXPECT_EQ(read_file(preferences()),
            R"({"skippedVersion":null,"lastCheckedAt":1765000000123,"installationError":null})");

  // A failed query keeps the release found earlier; no newer release empties it.
  const auto failed = check(state, true, std::unexpected(UpdateError::check_failed));
  EXPECT_EQ(failed->phase, UpdatePhase::error);
  EXPECT_EQ(failed->error, "update_check_failed");
  EXPECT_TRUE(failed->release.has_value());
  EXPECT_TRUE(state->inner.lock()->available_release.has_value());
  // An empty optional means that the query worked and found nothing newer, in contrast to the
  // unexpected value above, which means that it failed.
  const auto none = check(state, true, std::optional<NewerRelease>());
  EXPECT_EQ(none->phase, UpdatePhase::idle);
  EXPECT_EQ(none->release, std::nullopt);
  EXPECT_FALSE(state->inner.lock()->verified_release.has_value());
  EXPECT_EQ(none->revision, 6u);
}

TEST_F(UpdateCheck, ASkippedReleaseIsStillAvailable) {
  auto state = load();
  ASSERT_TRUE(check(state, true, newer_release()).has_value());
  // The skip stores the version beside the release and does not filter later checks, so a reader
  // of the snapshot has to compare the two itself.
  ASSERT_EQ(skip_desktop_update(*state)->skipped_version, "0.1.36");
  const auto again = check(state, true, newer_release());
  EXPECT_EQ(again->phase, UpdatePhase::available);
  EXPECT_EQ(again->skipped_version, "0.1.36");
}

TEST_F(UpdateCheck, AHeldPackageOrAStoredErrorLeavesTheSnapshot) {
  auto state = load();
  ASSERT_TRUE(check(state, true, newer_release()).has_value());
  // The package is put into the state by hand, which spares the test a download. The lock is a
  // temporary and is released at the end of this statement, before the snapshot is taken.
  state->inner.lock()->downloaded_package = std::make_shared<const std::vector<std::uint8_t>>(10, 0);
  const auto before = snapshot_update_state(*state);
  EXPECT_EQ(*check(state, true, newer_release()), before);
  // Still the one query of the first check: with a package held, the second check answered with
  // the unchanged snapshot and did not ask.
  EXPECT_EQ(asked_, 1);

  std::filesystem::create_directories(dir_ / ".updates");
  write_file(preferences(), R"({"skippedVersion":null,"lastCheckedAt":null,"installationError":"update_install_failed"})");
  auto failed_install = load();
  const auto shown = snapshot_update_state(*failed_install);
  // An automatic check leaves a stored install error on display, however often it runs. The manual
  // check below is the one that queries and clears the error, in the snapshot and in the file.
  EXPECT_EQ(*check(failed_install, false, newer_release()), shown);
  EXPECT_EQ(*check(failed_install, false, newer_release()), shown);
  EXPECT_EQ(asked_, 1);
  const auto manual = check(failed_install, true, newer_release());
  EXPECT_EQ(manual->phase, UpdatePhase::available);
  EXPECT_EQ(read_file(preferences()), R"({"skippedVersion":null,"lastCheckedAt":1765000000123,"installationError":null})");
}

TEST_F(UpdateCheck, RefusalsChangeNothing) {
  auto disabled = load_update_state(dir_.path(), "com.tarnwey.desktop", "0.1.35", "");
  EXPECT_EQ(check(disabled, true, newer_release()).error(), UpdateError::disabled);
  EXPECT_EQ(skip_desktop_update(*disabled).error(), UpdateError::disabled);
  // Revision 0 and the absent folder show that a disabled state is refused before anything is
  // changed or written.
  EXPECT_EQ(snapshot_update_state(*disabled).revision, 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".updates"));

  auto state = load();
  // The slot is kept in a variable so that the operation stays taken during the check, which then
  // answers busy without running its query.
  auto slot = begin_update_operation(*state);
  EXPECT_EQ(check(state, true, newer_release()).error(), UpdateError::busy);
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(snapshot_update_state(*state).revision, 0u);
}

TEST_F(UpdateCheck, AFailedSaveIsReportedInThePhaseReached) {
  auto state = load();
  // A directory where the save puts its temporary file makes the write fail. Unlike file
  // permissions, this also works when the tests run as root.
  std::filesystem::create_directories(dir_ / ".updates" / "preferences.tmp");
  const auto answer = check(state, true, newer_release());
  // The answer is a value and not an error: the check itself succeeded, so the phase and the time
  // stay in memory and the failed save shows up in the error field.
  EXPECT_EQ(answer->phase, UpdatePhase::available);
  EXPECT_EQ(answer->error, "update_save_failed");
  EXPECT_EQ(answer->last_checked_at, checked_at);
}

// A cleared installation error takes the unfinished install's record with it, so the next start
// does not report the install as incomplete again.
TEST_F(UpdateCheck, ClearingAnInstallErrorDropsTheUnfinishedInstallRecord) {
  for (const bool by_skip : {false, true}) {
    SCOPED_TRACE(by_skip ? "skip" : "manual check");
    store_failed_install("0.1.36");
    auto state = load();
    ASSERT_EQ(snapshot_update_state(*state).error, "update_install_failed");
    if (by_skip) {
      // A freshly loaded state knows no release, and a skip without one is refused, so the release
      // is set by hand here. The other branch gets it from its check.
      state->inner.lock()->snapshot.release = ReleaseSummary{"0.1.36", "", ""};
      ASSERT_EQ(skip_desktop_update(*state)->phase, UpdatePhase::available);
    } else {
      ASSERT_EQ(check(state, true, newer_release())->phase, UpdatePhase::available);
    }
    EXPECT_FALSE(std::filesystem::exists(pending_install_path(dir_.path())));
    // Loading again reads the files alone, which proves that the error is gone from disk and not
    // just from the first state's memory.
    const auto next = snapshot_update_state(*load());
    EXPECT_EQ(next.phase, UpdatePhase::idle);
    EXPECT_EQ(next.error, std::nullopt);
  }
}

// A record whose target is the running version belongs to an install that arrived. The start-up
// check removes that one together with its backup, so a manual check must not take it away first.
TEST_F(UpdateCheck, ARecordOfTheRunningVersionIsLeftAlone) {
  store_failed_install("0.1.35");
  auto state = load();
  ASSERT_TRUE(check(state, true, newer_release()).has_value());
  EXPECT_TRUE(std::filesystem::exists(pending_install_path(dir_.path())));
}

TEST(SkipAndCancel, CancelRaisesTheRevisionAndFlagsOnlyADownload) {
  TempDir dir;
  auto state = load_update_state(dir.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  const auto idle = cancel_desktop_update(*state);
  EXPECT_EQ(idle.phase, UpdatePhase::idle);
  // The revision rises from 0 to 1 even though there was nothing to cancel.
  EXPECT_EQ(idle.revision, 1u);
  EXPECT_FALSE(state->cancel_requested.load());
  state->inner.lock()->snapshot.phase = UpdatePhase::downloading;
  // Cancelling does not change the phase itself; it sets the flag and leaves the phase at
  // downloading.
  EXPECT_EQ(cancel_desktop_update(*state).phase, UpdatePhase::downloading);
  EXPECT_TRUE(state->cancel_requested.load());
}

TEST(SkipAndCancel, SkipNeedsAKnownRelease) {
  TempDir dir;
  auto state = load_update_state(dir.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  EXPECT_EQ(skip_desktop_update(*state).error(), UpdateError::manifest_invalid);
  EXPECT_EQ(snapshot_update_state(*state).revision, 0u);
  // The refusal must also give the operation back, or later checks and skips would answer busy.
  EXPECT_FALSE(state->operation_busy->load());
}

TEST(SkipAndCancel, SkipInReadyDropsThePackage) {
  TempDir dir;
  auto state = load_update_state(dir.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  {
    // The block ends the lock's life before the skip, which needs the inner state itself.
    auto inner = state->inner.lock();
    inner->snapshot.phase = UpdatePhase::ready;
    inner->snapshot.release = ReleaseSummary{"0.1.36", "", ""};
    inner->snapshot.downloaded_bytes = 10;
    inner->snapshot.total_bytes = 10;
    inner->downloaded_package = std::make_shared<const std::vector<std::uint8_t>>(10, 0);
  }
  const auto answer = skip_desktop_update(*state);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->phase, UpdatePhase::available);
  // The byte counts describe the dropped package, so they are reset with it: 10 of 10 becomes 0 of
  // unknown.
  EXPECT_EQ(answer->downloaded_bytes, 0u);
  EXPECT_EQ(answer->total_bytes, std::nullopt);
  EXPECT_EQ(state->inner.lock()->downloaded_package, nullptr);
  EXPECT_EQ(read_file(dir / ".updates" / "preferences.json"),
            R"({"skippedVersion":"0.1.36","lastCheckedAt":null,"installationError":null})");
}

TEST(SkipAndCancel, ASkipThatCannotSaveKeepsThePhase) {
  TempDir dir;
  auto state = load_update_state(dir.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  {
    auto inner = state->inner.lock();
    inner->snapshot.phase = UpdatePhase::error;
    inner->snapshot.error = "update_check_failed";
    inner->snapshot.release = ReleaseSummary{"0.1.36", "", ""};
  }
  std::filesystem::create_directories(dir / ".updates" / "preferences.tmp");
  const auto answer = skip_desktop_update(*state);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->phase, UpdatePhase::error);
  EXPECT_EQ(answer->error, "update_save_failed");
  // The version is not taken as skipped when it could not be stored, so memory and file agree. The
  // revision still rises, because the error text changed.
  EXPECT_EQ(answer->skipped_version, std::nullopt);
  EXPECT_EQ(answer->revision, 1u);
}

// The loop's passes, with the delays recorded instead of waited.
struct LoopRun {
  // Also holds the delay that ended the run, so a loop that does not stop by itself leaves one
  // entry more than its passes.
  std::vector<std::chrono::milliseconds> delays;
  int checks = 0;
};

// The loop has no end of its own while updates are enabled, so the sleep throws to stop it, and
// the empty completion handler swallows the exception. Passes count from 1, because a delay is
// recorded before the first pass.
LoopRun run_loop(std::shared_ptr<UpdateState> state, std::function<bool(int pass)> busy, int passes) {
  LoopRun seen;
  CheckLoopServices services{
      .update_state = [state] { return state; },
      .ui_busy = [&] { return busy(static_cast<int>(seen.delays.size())); },
      .check = [&]() -> asio::awaitable<void> {
        ++seen.checks;
        co_return;
      },
      .sleep = [&](std::chrono::milliseconds delay) -> asio::awaitable<void> {
        seen.delays.push_back(delay);
        // With 3 passes the fourth sleep throws, after the third pass has run.
        if (static_cast<int>(seen.delays.size()) > passes) throw std::runtime_error("enough passes");
        co_return;
      },
  };
  asio::io_context context;
  asio::co_spawn(context, update_check_loop(std::move(services)), [](std::exception_ptr) {});
  context.run();
  return seen;
}

TEST(CheckLoop, WaitsTwelveSecondsThenSixHoursBetweenPasses) {
  TempDir dir;
  auto state = load_update_state(dir.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  const auto seen = run_loop(state, [](int) { return false; }, 3);
  using std::chrono::milliseconds;
  // Twelve seconds are 12,000 ms and six hours are 6 * 3,600,000 = 21,600,000 ms. The fourth entry
  // is the sleep that stopped the run.
  EXPECT_EQ(seen.delays, (std::vector<milliseconds>{milliseconds(12000), milliseconds(21600000), milliseconds(21600000),
                                                    milliseconds(21600000)}));
  EXPECT_EQ(seen.checks, 3);
}

TEST(CheckLoop, SkipsAPassWhileTheUiIsBusyAndEndsWhenDisabled) {
  TempDir dir;
  auto state = load_update_state(dir.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  // Passes 1 and 3 check and pass 2 is left out, which gives two checks; a busy pass does not end
  // the loop.
  const auto busy_second = run_loop(state, [](int pass) { return pass == 2; }, 3);
  EXPECT_EQ(busy_second.checks, 2);

  auto disabled = load_update_state(dir.path(), "com.tarnwey.desktop", "0.1.35", "");
  const auto ended = run_loop(disabled, [](int) { return false; }, 3);
  // A single delay shows that the loop returned by itself after the first wait, since the throwing
  // sleep would have left four.
  EXPECT_EQ(ended.delays.size(), 1u);
  EXPECT_EQ(ended.checks, 0);
}

}  // namespace
}  // namespace tarnwey::update
