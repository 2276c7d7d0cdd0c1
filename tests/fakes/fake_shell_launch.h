#pragma once
// A shell launch that records each request in order and answers with the outcome the test sets.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell_launch.h"

namespace tarnwey::testing {

class FakeShellLaunch final : public platform::ShellLaunch {
 public:
  std::expected<void, std::string> open_with_default(const std::filesystem::path& path) override;
  std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file) override;
  std::expected<void, std::string> open_with_chooser(const std::filesystem::path& file) override;
  std::expected<void, std::string> start_program(const std::filesystem::path& program,
                                                 const std::string& argument) override;

  // "open <path>", "reveal <path>", "choose <path>", "start <program> <argument>".
  std::vector<std::string> requests() const;
  // Every later request fails with `reason`.
  void fail_with(std::string reason);
  // Every later request throws, as work that ends abnormally does.
  void throw_instead();
  // Choosers stay open, as a user who has not chosen yet keeps them, until released.
  void hold_choosers();
  void release_choosers();

 private:
  std::expected<void, std::string> record(std::string request);
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::expected<void, std::string> outcome_;
  bool throws_ = false;
  bool choosers_held_ = false;
  std::condition_variable choosers_released_;
};

}  // namespace tarnwey::testing
