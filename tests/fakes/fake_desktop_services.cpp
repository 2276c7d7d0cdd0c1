#include "fakes/fake_desktop_services.h"

namespace tarnwey::testing {

std::expected<void, std::string> FakeShellLaunch::open_with_default(const std::filesystem::path& path) {
  return record("open " + path.string());
}
std::expected<void, std::string> FakeShellLaunch::reveal_in_folder(const std::filesystem::path& file) {
  return record("reveal " + file.string());
}
std::expected<void, std::string> FakeShellLaunch::open_with_chooser(const std::filesystem::path& file) {
  return record("choose " + file.string());
}
std::expected<void, std::string> FakeShellLaunch::open_in_browser(platform::Browser browser,
                                                                  const std::string& file_url) {
  return record(std::string("browser ") + (browser == platform::Browser::edge ? "edge " : "chrome ") + file_url);
}
std::vector<std::string> FakeShellLaunch::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}
std::expected<void, std::string> FakeShellLaunch::record(std::string request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
  return outcome;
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
