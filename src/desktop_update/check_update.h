#pragma once
// The update check, on request or from the background loop, and the loop itself.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

#include <asio.hpp>

#include "desktop_update/fetch_manifest.h"
#include "desktop_update/release_rules.h"
#include "desktop_update/update_state.h"

namespace tarnwey::update {

using ManifestQuery = std::function<asio::awaitable<ManifestOutcome>()>;

// One check. `manual` checks also run while an installation error is stored, and remove it.
// Rejects only with "update_disabled" or "update_busy"; a failed query is the phase "error".
asio::awaitable<std::expected<UpdateSnapshot, UpdateError>> check_for_update(std::shared_ptr<UpdateState> state,
                                                                             bool manual, ManifestQuery query,
                                                                             WallClock clock = std::chrono::system_clock::now);

struct CheckLoopTimings {
  std::chrono::milliseconds first{12000};
  std::chrono::milliseconds period{21600000};
};

// What one pass of the loop needs; each is asked anew at every pass.
struct CheckLoopServices {
  std::function<std::shared_ptr<UpdateState>()> update_state;
  std::function<bool()> ui_busy;
  std::function<asio::awaitable<void>()> check;  // an automatic check; its result is dropped
  // The delay between passes; a one-shot timer on the task's executor unless tests give one.
  std::function<asio::awaitable<void>(std::chrono::milliseconds)> sleep;
};

// Endless: first pass after `first`, each later one `period` after the previous pass ended.
// Ends at its first pass when updates are disabled.
asio::awaitable<void> update_check_loop(CheckLoopServices services, CheckLoopTimings timings = {});

}  // namespace tarnwey::update
