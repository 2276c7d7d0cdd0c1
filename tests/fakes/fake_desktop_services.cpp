/*
 * Holds back each clip's start report until `tell` hands it out, so the test decides when a caller
 * learns whether its clip plays.
 */
#include "fakes/fake_desktop_services.h"

namespace tarnwey::testing {

void FakeSoundPlayer::play(std::span<const std::uint8_t> wav, platform::ClipStarted told) {
  std::lock_guard lock(mutex_);
  if (outcome) playing_.emplace(wav.begin(), wav.end());
  untold_.emplace_back(std::move(told), outcome);
}
void FakeSoundPlayer::stop() {
  std::lock_guard lock(mutex_);
  playing_.reset();
  ++stops_;
}
int FakeSoundPlayer::tell() {
  decltype(untold_) telling;
  {
    std::lock_guard lock(mutex_);
    telling = std::exchange(untold_, {});
  }
  // Callbacks run without the lock, so one may call `play` again; the clip it adds waits for the
  // next `tell`.
  for (auto& [told, started] : telling) told(std::move(started));
  return static_cast<int>(telling.size());
}
std::optional<std::vector<std::uint8_t>> FakeSoundPlayer::playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}
int FakeSoundPlayer::stops() const {
  std::lock_guard lock(mutex_);
  return stops_;
}

}  // namespace tarnwey::testing
