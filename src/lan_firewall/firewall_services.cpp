/*
 * Passes both firewall services on to the `platform::Firewall` that the caller supplies and keeps
 * no state of its own; the inspection alone adds a check, on the shape of the report.
 */
#include "lan_firewall/firewall_services.h"

#include "platform/firewall_errors.h"

namespace tarnwey {

std::expected<nlohmann::json, std::string> inspect_firewall(platform::Firewall& firewall,
                                                            const std::filesystem::path& runtime,
                                                            std::uint16_t port,
                                                            std::uint32_t process_id) {
  auto report = firewall.inspect(runtime, port, process_id);
  if (!report) return report;
  // Reached only with a value, so `report->` is valid here. An array or a JSON null counts as a
  // failure too.
  if (!report->is_object()) return std::unexpected(std::string(firewall_error::inspection_failed));
  return report;
}

std::expected<void, std::string> run_firewall_elevated(platform::Firewall& firewall,
                                                       const std::filesystem::path& runtime,
                                                       platform::FirewallAction action,
                                                       bool allow_public) {
  return firewall.run_elevated(runtime, action, allow_public);
}

}  // namespace tarnwey
