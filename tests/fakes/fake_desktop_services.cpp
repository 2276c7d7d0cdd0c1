#include "fakes/fake_desktop_services.h"

namespace tarnwey::testing {

std::expected<void, std::string> FakeToasts::show(const platform::Toast& toast) {
  std::lock_guard lock(mutex_);
  if (outcome) shown_.push_back(toast);
  return outcome;
}
void FakeToasts::set_activation_handler(platform::ToastActivated handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}
std::vector<platform::Toast> FakeToasts::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}
bool FakeToasts::activate(const std::string& target) {
  platform::ToastActivated handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  if (!handler) return false;
  handler(target);
  return true;
}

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
