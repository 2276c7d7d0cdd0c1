#pragma once
// Stand-ins for what the update install asks of the system: the loopback HTTP client that talks
// to the local service, and the process control that restarts or hands off.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/local_http.h"
#include "platform/process_control.h"

namespace tarnwey::fakes {

class FakeLocalHttp final : public platform::LocalHttpClient {
 public:
  using Answer = std::function<std::expected<platform::LocalAnswer, std::string>(const platform::LocalPost&)>;

  // Per step ("prepare", "commit", "cancel"); a step without one answers 200 with "{}".
  void answer(const std::string& step, Answer answer);
  std::expected<platform::LocalAnswer, std::string> post(const platform::LocalPost& request) override;

  std::vector<platform::LocalPost> requests();
  std::vector<std::string> steps();

 private:
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<platform::LocalPost> requests_;
};

class FakeProcessControl final : public platform::ProcessControl {
 public:
  std::expected<void, std::string> restart() override;
  std::expected<void, std::string> hand_off(std::span<const std::uint8_t> package) override;

  std::atomic<int> restarts{0};
  std::optional<std::string> restart_failure;   // none: the restart is only recorded, as if it had worked
  std::optional<std::string> hand_off_failure;  // none: the hand-off comes back without an error
  std::mutex mutex;
  std::vector<std::size_t> hand_offs;  // the bytes handed over
};

// A child whose end the test decides: running until `end` is called.
class ScriptedChild final : public platform::ChildProcess {
 public:
  std::uint32_t id() const override { return 4242; }
  std::expected<std::optional<platform::ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds) override;
  std::error_code kill_tree() override;
  void end(int status) { status_.store(status); }
  void fail_waits() { failing_.store(true); }
  // Called with the limit of each wait that finds the child running, as the time that wait takes.
  std::function<void(std::chrono::milliseconds)> on_wait;

 private:
  std::atomic<int> status_{-1};
  std::atomic<bool> failing_{false};
};

}  // namespace tarnwey::fakes
