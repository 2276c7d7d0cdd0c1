#pragma once
// Fakes of the toast and sound facilities: each records its requests in order
// and answers with the outcome the test sets.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/toasts.h"

namespace tarnwey::testing {

class FakeToasts final : public platform::Toasts {
 public:
  std::expected<void, std::string> outcome;

  std::expected<void, std::string> show(const platform::Toast& toast) override;
  void set_activation_handler(platform::ToastActivated handler) override;

  std::vector<platform::Toast> shown() const;
  // Plays a click on a toast with `target`; false when no handler is set.
  bool activate(const std::string& target);

 private:
  mutable std::mutex mutex_;
  std::vector<platform::Toast> shown_;
  platform::ToastActivated handler_;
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
