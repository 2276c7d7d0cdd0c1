// Linux has neither Windows' system folder with Windows PowerShell nor an elevated start of its
// kind, so the firewall runner answers "firewall_unavailable" before it would need either.
#include "platform/firewall_host.h"

namespace tarnwey::platform {
namespace {

class LinuxFirewallHost final : public FirewallHost {
 public:
  std::optional<std::filesystem::path> system_folder() override { return std::nullopt; }
  std::expected<std::uint32_t, ElevatedRunFailure> run_elevated(const std::filesystem::path&,
                                                                 const std::string&) override {
    return std::unexpected(ElevatedRunFailure::start_failed);
  }
};

}  // namespace

std::unique_ptr<FirewallHost> make_firewall_host() { return std::make_unique<LinuxFirewallHost>(); }

}  // namespace tarnwey::platform
