// Linux has no Windows Defender Firewall to inspect or change.
#include "platform/firewall.h"

#include "platform/firewall_errors.h"

namespace tarnwey::platform {
namespace {

// Answers both calls with the same error without looking at their arguments, so it keeps no state.
class UnavailableFirewall final : public Firewall {
 public:
  std::expected<nlohmann::json, std::string> inspect(const std::filesystem::path&, std::uint16_t,
                                                     std::uint32_t) override {
    return std::unexpected(std::string(firewall_error::unavailable));
  }
  // Starts nothing, whichever action is asked for.
  std::expected<void, std::string> run_elevated(const std::filesystem::path&, FirewallAction,
                                                bool) override {
    return std::unexpected(std::string(firewall_error::unavailable));
  }
};

}  // namespace

// A caller always gets an object and learns that there is no firewall from the error of its first
// call.
std::unique_ptr<Firewall> make_firewall() { return std::make_unique<UnavailableFirewall>(); }

}  // namespace tarnwey::platform
