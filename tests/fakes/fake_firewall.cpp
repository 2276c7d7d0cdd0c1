/*
 * Notes each firewall request as a line of text and then answers with what the test has set,
 * without touching a real firewall.
 */
#include "fakes/fake_firewall.h"

namespace tarnwey::testing {

std::expected<nlohmann::json, FirewallError> FakeFirewall::inspect_firewall(const std::filesystem::path& program,
                                                                           std::uint16_t port,
                                                                           std::uint32_t process_id) {
  record("inspect " + program.string() + " " + std::to_string(port) + " " + std::to_string(process_id));
  // Read after `record`, so an `on_call` that changes `report` changes the answer to this very
  // call.
  return report;
}

std::expected<void, FirewallError> FakeFirewall::run_firewall_elevated(const std::filesystem::path& program,
                                                                      std::string_view action, bool allow_public) {
  record("elevated " + std::string(action) + " " + program.string() + " public=" + (allow_public ? "true" : "false"));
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
  // Called without the lock, so the hook may block or ask for `calls()`, which already holds this
  // call.
  if (on_call) on_call(call);
}

}  // namespace tarnwey::testing
