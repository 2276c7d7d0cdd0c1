#pragma once
// Fake of the sound facility: it records its requests in order
// and answers with the outcome the test sets.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace tarnwey::testing {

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
