/*
 * Answers HTTP posts, process requests and waits on a child as the test has scripted them, and
 * records the posts, restarts and hand-offs. A post finds its answer by the last part of its URL
 * and succeeds if none was set. The child's state is atomic, so another thread may end it during a
 * wait.
 */
#include "fakes/fake_update_install.h"

namespace tarnwey::fakes {

void FakeLocalHttp::answer(const std::string& step, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[step] = std::move(answer);
}

std::expected<platform::LocalAnswer, std::string> FakeLocalHttp::post(const platform::LocalPost& request) {
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    // A URL ending in "/update/commit" gives "commit". Without a slash, npos + 1 wraps to 0 and
    // the whole URL is the step.
    const auto step = request.url.substr(request.url.rfind('/') + 1);
    if (const auto found = answers_.find(step); found != answers_.end()) answer = found->second;
  }
  // Runs without the mutex, so an answer may itself call `requests` or `answer`.
  if (answer) return answer(request);
  platform::LocalAnswer ok{.status = 200, .body = std::nullopt};
  if (request.read_body) ok.body = "{}";
  return ok;
}

std::vector<platform::LocalPost> FakeLocalHttp::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FakeLocalHttp::steps() {
  std::vector<std::string> names;
  for (const auto& request : requests()) names.push_back(request.url.substr(request.url.rfind('/') + 1));
  return names;
}

std::expected<void, std::string> FakeProcessControl::restart() {
  ++restarts;
  if (restart_failure) return std::unexpected(*restart_failure);
  return {};
}

std::expected<void, std::string> FakeProcessControl::hand_off(std::span<const std::uint8_t> package) {
  std::lock_guard lock(mutex);
  hand_offs.push_back(package.size());
  if (hand_off_failure) return std::unexpected(*hand_off_failure);
  return {};
}

std::expected<std::optional<platform::ExitStatus>, std::error_code> ScriptedChild::wait_for(
    std::chrono::milliseconds limit) {
  // A child that has ended answers at once; one that runs takes the whole limit.
  if (on_wait && status_.load() < 0) on_wait(limit);
  if (failing_.load()) return std::unexpected(std::make_error_code(std::errc::io_error));
  // Read again because `on_wait` may have called `end`; this wait then already answers that
  // status.
  const int status = status_.load();
  if (status < 0) return std::optional<platform::ExitStatus>();
  return std::optional<platform::ExitStatus>(status);
}

std::error_code ScriptedChild::kill_tree() {
  int running = -1;
  // Changes the status only while it is still -1: a child that ended with 0 keeps 0.
  status_.compare_exchange_strong(running, 137);
  return {};
}

}  // namespace tarnwey::fakes
