#pragma once
// A single-instance guard that tests drive: `hand_over` plays a later start of the program.
#include <mutex>
#include <optional>

#include "platform/single_instance.h"

namespace tarnwey::testing {

class FakeSingleInstanceGuard final : public platform::SingleInstanceGuard {
 public:
  void serve(platform::SecondStartHandler handler) override;
  // Delivers `start` like a later start would and answers what the running instance answered
  // (true: taken, false: it exits); none while nothing is served yet.
  std::optional<bool> hand_over(platform::SecondStart start);
  bool serving() const;

 private:
  mutable std::mutex mutex_;
  std::optional<platform::SecondStartHandler> handler_;
};

}  // namespace tarnwey::testing
