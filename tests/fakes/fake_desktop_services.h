#pragma once
// Fakes of the shell launch and sound facilities: each records its requests in order
// and answers with the outcome the test sets.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell_launch.h"
#include "platform/sound.h"

namespace tarnwey::testing {

class FakeShellLaunch final : public platform::ShellLaunch {
 public:
  std::expected<void, std::string> outcome;  // what every request answers

  std::expected<void, std::string> open_with_default(const std::filesystem::path& path) override;
  std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file) override;
  std::expected<void, std::string> open_with_chooser(const std::filesystem::path& file) override;
  std::expected<void, std::string> open_in_browser(platform::Browser browser, const std::string& file_url) override;

  // "open <path>", "reveal <path>", "choose <path>", "browser <edge|chrome> <url>".
  std::vector<std::string> requests() const;

 private:
  std::expected<void, std::string> record(std::string request);
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

class FakeSoundPlayer final : public platform::SoundPlayer {
 public:
  std::expected<void, std::string> outcome;

  std::expected<void, std::string> play(std::span<const std::uint8_t> wav) override;
  void stop() override;

  // The clip that plays now (its bytes), if any.
  std::optional<std::vector<std::uint8_t>> playing() const;
  int stops() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::vector<std::uint8_t>> playing_;
  int stops_ = 0;
};

}  // namespace tarnwey::testing
