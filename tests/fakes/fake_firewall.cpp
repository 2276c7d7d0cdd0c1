#include "fakes/fake_firewall.h"

namespace tarnwey::testing {

std::expected<nlohmann::json, std::string> FakeFirewall::inspect(const std::filesystem::path& runtime,
                                                                 std::uint16_t port, std::uint32_t process_id) {
  record("inspect " + runtime.string() + " " + std::to_string(port) + " " + std::to_string(process_id));
  return report;
}

std::expected<void, std::string> FakeFirewall::run_elevated(const std::filesystem::path& runtime,
                                                            platform::FirewallAction action, bool allow_public) {
  record(std::string("elevated ") + (action == platform::FirewallAction::remove ? "remove " : "repair ") +
         runtime.string() + " public=" + (allow_public ? "true" : "false"));
  return elevated_outcome;
}

std::vector<std::string> FakeFirewall::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeFirewall::record(std::string call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  if (on_call) on_call(call);
}

}  // namespace tarnwey::testing
