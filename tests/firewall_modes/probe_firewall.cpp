// The firewall of the test build of the executable: a fake that reads what to answer from the
// scenario file named by TARNWEY_PROBE_FIREWALL and appends every call to the scenario's log.
// Only the test executable links this file; the shipped program has the system's firewall.
//
// Scenario: {"report": <any JSON>} or {"inspectError": "<code>"}, optional
// "elevatedError": "<code>", and "log": "<file>".
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fakes/fake_firewall.h"

namespace tarnwey::platform {

std::unique_ptr<Firewall> make_firewall() {
  auto firewall = std::make_unique<testing::FakeFirewall>();
  const char* scenario_path = std::getenv("TARNWEY_PROBE_FIREWALL");
  if (scenario_path == nullptr) {
    firewall->report = std::unexpected(std::string("firewall_unavailable"));
    return firewall;
  }
  std::ifstream in(scenario_path);
  std::stringstream text;
  text << in.rdbuf();
  const auto scenario = nlohmann::json::parse(text.str(), nullptr, false);
  if (scenario.is_discarded()) std::abort();  // a broken test, not a case
  if (scenario.contains("inspectError")) {
    firewall->report = std::unexpected(scenario["inspectError"].get<std::string>());
  } else {
    firewall->report = scenario["report"];
  }
  if (scenario.contains("elevatedError")) {
    firewall->elevated_outcome = std::unexpected(scenario["elevatedError"].get<std::string>());
  }
  const std::string log = scenario.value("log", "");
  firewall->on_call = [log](const std::string& call) {
    std::ofstream(log, std::ios::app) << call << "\n";
  };
  return firewall;
}

}  // namespace tarnwey::platform
