#include "fakes/fake_desktop_services.h"

namespace tarnwey::testing {


std::expected<void, std::string> FakeSoundPlayer::play(std::span<const std::uint8_t> wav) {
  std::lock_guard lock(mutex_);
  if (outcome) playing_.emplace(wav.begin(), wav.end());
  return outcome;
}
void FakeSoundPlayer::stop() {
  std::lock_guard lock(mutex_);
  playing_.reset();
  ++stops_;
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
