/*
 * Runs one update check as a coroutine and repeats it from a background loop. A check takes the
 * operation slot, publishes the checking phase and awaits the query without holding the state
 * lock. It then locks again to turn the outcome into a snapshot, save the preferences and answer
 * with a copy. The loop sleeps, asks its services anew and skips the check while the interface is
 * busy.
 */
#include "desktop_update/check_update.h"

#include "desktop_update/update_commands.h"

namespace tarnwey::update {
namespace {

asio::awaitable<void> sleep_on_timer(std::chrono::milliseconds delay) {
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

asio::awaitable<std::expected<UpdateSnapshot, UpdateError>> check_for_update(std::shared_ptr<UpdateState> state,
                                                                             bool manual, ManifestQuery query,
                                                                             WallClock clock) {
  auto slot = begin_update_operation(*state);
  if (!slot) co_return std::unexpected(slot.error());
  {
    auto inner = state->inner.lock();
    // A downloaded package waits for its install; an automatic check leaves a stored
    // installation error on show.
    if (inner->downloaded_package || (!manual && inner->preferences.installation_error)) co_return inner->snapshot;
    inner->snapshot.phase = UpdatePhase::checking;
    inner->snapshot.error.reset();
    inner->snapshot.blockers.reset();
    ++inner->snapshot.revision;
  }

  // Preset to a failure, so a query that throws ends in the error phase below instead of leaving
  // the phase at checking.
  ManifestOutcome outcome = std::unexpected(UpdateError::check_failed);
  try {
    // Named local, not a temporary of the co_await expression: g++ 12 may destroy those twice.
    auto asked = query();
    outcome = co_await std::move(asked);
  } catch (...) {
    // A query that ends abnormally is a failed check.
  }

  auto inner = state->inner.lock();
  const std::uint64_t now = unix_millis_now(clock);
  // Must be read before the stored error is reset below, which would make it false every time.
  const bool clears_error = manual && inner->preferences.installation_error.has_value();
  inner->preferences.last_checked_at = now;
  if (manual) inner->preferences.installation_error.reset();
  auto& snapshot = inner->snapshot;
  snapshot.last_checked_at = now;
  snapshot.downloaded_bytes = 0;
  snapshot.total_bytes.reset();
  // A failed query keeps a release found earlier, an empty answer clears it, and a found release
  // replaces it.
  if (!outcome) {
    snapshot.phase = UpdatePhase::error;
    snapshot.error = std::string(to_string(outcome.error()));
  } else if (!*outcome) {
    snapshot.phase = UpdatePhase::idle;
    snapshot.release.reset();
    inner->available_release.reset();
    inner->verified_release.reset();
  } else {
    auto& found = **outcome;
    snapshot.release = ReleaseSummary{found.record.version, found.record.notes, found.record.published_at};
    snapshot.phase = UpdatePhase::available;
    inner->available_release = std::move(found.release);
    inner->verified_release = std::move(found.record);
  }
  // The install record is dropped only once the preferences without the error are saved. A failed
  // save sets the error but keeps the phase.
  if (persist_update_preferences(*state, inner->preferences)) {
    if (clears_error) drop_unfinished_install_record(*state, *inner);
  } else {
    snapshot.error = std::string(to_string(UpdateError::save_failed));
  }
  ++snapshot.revision;
  // Copied while the lock is held; the lock is then given up before the slot is released.
  UpdateSnapshot answer = snapshot;
  { [[maybe_unused]] auto released = std::move(inner); }
  slot->release();
  co_return answer;
}

asio::awaitable<void> update_check_loop(CheckLoopServices services, CheckLoopTimings timings) {
  if (!services.sleep) services.sleep = sleep_on_timer;
  auto delay = timings.first;
  for (;;) {
    {
      auto waited = services.sleep(delay);
      co_await std::move(waited);
    }
    const auto state = services.update_state ? services.update_state() : nullptr;
    if (!state || !state->enabled) co_return;
    // A busy pass is not retried early: with the default timings the next try comes 21600000 ms (6
    // hours) later.
    if (!(services.ui_busy && services.ui_busy())) {
      auto checked = services.check();
      co_await std::move(checked);
    }
    delay = timings.period;
  }
}

}  // namespace tarnwey::update
