// The system of the test build of the executable: its system folder holds the fake Windows
// PowerShell, and its elevated start runs that directly, without a prompt. Only the test
// executable links this file; the shipped program has the system's own.
#include "fakes/fake_firewall_host.h"

namespace tarnwey::platform {
namespace {

class ProbeFirewallHost final : public FirewallHost {
 public:
  std::optional<std::filesystem::path> system_folder() override { return TARNWEY_FAKE_SYSTEM_FOLDER; }
  std::expected<std::uint32_t, ElevatedRunFailure> run_elevated(const std::filesystem::path& program,
                                                                 const std::string& parameters) override {
    return testing::run_directly(*processes_, program, parameters, std::chrono::seconds(60));
  }

 private:
  std::unique_ptr<ChildProcesses> processes_ = make_child_processes({});
};

}  // namespace

std::unique_ptr<FirewallHost> make_firewall_host() { return std::make_unique<ProbeFirewallHost>(); }

}  // namespace tarnwey::platform
