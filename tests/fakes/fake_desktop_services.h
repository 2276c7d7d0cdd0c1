#pragma once
// Fake of the sound facility: it records its requests in order and keeps each clip's answer,
// with the outcome the test set when the clip was asked for, until the test lets them go.
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound.h"

namespace tarnwey::testing {

class FakeSoundPlayer final : public platform::SoundPlayer {
 public:
  std::expected<void, std::string> outcome;

  void play(std::span<const std::uint8_t> wav, platform::ClipStarted told) override;
  void stop() override;

  // Tells every clip not yet told how its start went; answers how many were told.
  int tell();

  // The clip that plays now (its bytes), if any.
  std::optional<std::vector<std::uint8_t>> playing() const;
  int stops() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::vector<std::uint8_t>> playing_;
  std::vector<std::pair<platform::ClipStarted, std::expected<void, std::string>>> untold_;
  int stops_ = 0;
};

}  // namespace tarnwey::testing
