/*
 * Logs shell requests as lines of text and answers each with the outcome the test has set. The
 * four launch methods go through `record`, which appends the line and picks the answer under one
 * mutex, so worker threads may launch while the test reads. A chooser can also be made to block
 * until it is released.
 */
#include "fakes/fake_shell_launch.h"

#include <stdexcept>

namespace tarnwey::testing {

std::expected<void, std::string> FakeShellLaunch::open_with_default(const std::filesystem::path& path) {
  return record("open " + path.string());
}
std::expected<void, std::string> FakeShellLaunch::reveal_in_folder(const std::filesystem::path& file) {
  return record("reveal " + file.string());
}
std::expected<void, std::string> FakeShellLaunch::open_with_chooser(const std::filesystem::path& file) {
  // Recorded before the wait, so a test sees the request while the chooser is open. The answer is
  // fixed here too: a later `fail_with` doesn't change it.
  auto outcome = record("choose " + file.string());
  std::unique_lock lock(mutex_);
  // Bounded, so that a test that never releases still ends.
  choosers_released_.wait_for(lock, std::chrono::seconds(60), [this] { return !choosers_held_; });
  return outcome;
}
std::expected<void, std::string> FakeShellLaunch::start_program(const std::filesystem::path& program,
                                                                const std::string& argument) {
  return record("start " + program.string() + " " + argument);
}
std::vector<std::string> FakeShellLaunch::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}
void FakeShellLaunch::fail_with(std::string reason) {
  std::lock_guard lock(mutex_);
  outcome_ = std::unexpected(std::move(reason));
}
void FakeShellLaunch::throw_instead() {
  std::lock_guard lock(mutex_);
  throws_ = true;
}
void FakeShellLaunch::hold_choosers() {
  std::lock_guard lock(mutex_);
  choosers_held_ = true;
}
void FakeShellLaunch::release_choosers() {
  {
    std::lock_guard lock(mutex_);
    choosers_held_ = false;
  }
  choosers_released_.notify_all();
}
std::expected<void, std::string> FakeShellLaunch::record(std::string request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
  // The request is already logged, so a launch that throws still appears in `requests`.
  if (throws_) throw std::runtime_error("the launch ended abnormally");
  return outcome_;
}

}  // namespace tarnwey::testing
