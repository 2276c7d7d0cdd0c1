// The desktop executable's entry. The first argument chooses the mode: one of the three
// windowless LAN firewall modes, or else the desktop application.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/embedded_assets.h"
#include "app/identity.gen.h"
#include "desktop/desktop_start.h"
#include "desktop/service_process.h"
#include "lan_firewall/firewall_modes.h"
#include "lan_firewall/firewall_runner.h"
#include "platform/child_process.h"
#include "platform/firewall_host.h"
#include "platform/known_folders.h"
#include "platform/process_control.h"
#include "platform/single_instance.h"
#include "platform/standard_output.h"

namespace {

using namespace tarnwey;

// Nothing is printed but the inspect report; error codes stay inside the process.
int run_firewall(const FirewallRun& run) {
  const auto folders = platform::make_known_folders();
  std::shared_ptr<platform::ChildProcesses> processes = 
      platform::make_child_processes(folders->installation_folder().value_or(std::filesystem::path()));
  FirewallRunner firewall(platform::make_firewall_host(), processes);
  return run_firewall_mode(run, folders->executable_path(), processes->executable_file_name("node"), firewall,
                           platform::write_standard_output)
      .exit_code;
}

// The desktop's token for this start, which lets the running instance take the focus for it.
std::string activation_token() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    if (auto value = process_environment_variable(name); value && !value->empty()) return *value;
  }
  return {};
}

// A running instance that answers that it exits ends within its service's stop: the grace
// period and the bounded wait after the forced end. The margin covers the rest of its exit.
constexpr std::chrono::milliseconds exit_margin{5000};
std::chrono::milliseconds instance_exit_wait() {
  const StopTimings stop;
  return stop.grace + stop.after_kill + exit_margin;
}

int start_desktop(std::vector<std::string> arguments) {
  std::error_code error;
  std::filesystem::path working_directory = std::filesystem::current_path(error);
  auto claim = platform::claim_single_instance({.identifier = std::string(identity::identifier),
                                                .this_start = {.arguments = arguments,
                                                               .working_directory = std::move(working_directory),
                                                               .activation_token = activation_token()},
                                                .exit_wait = instance_exit_wait()});

  if (!claim) {
    std::fprintf(stderr, "Tarnwey single instance: %s\n", claim.error().reason.c_str());
    // Without the guard nothing keeps a second start from running a second service on the same
    // data folder, beside a running instance that does not answer or one this start cannot see.
    if (!claim.error().another_instance_runs) return exit_start_failed;
    // A person who started the program from the desktop sees no standard error: where a display
    // is usable, the start-up failure dialog tells them which program does not answer.
    return run_desktop({.arguments = std::move(arguments),
                        .assets = embedded_web_assets(),
                        .instance_guard = nullptr,
                        .refuse_beside_silent_instance = true});
  }
  if (std::holds_alternative<platform::HandedOver>(*claim)) return exit_success;

  // The guard holds the name for as long as the desktop application runs.
  return run_desktop({.arguments = std::move(arguments),
                      .assets = embedded_web_assets(),
                      .instance_guard = std::move(std::get<std::unique_ptr<platform::SingleInstanceGuard>>(*claim))});
}

}  // namespace

int main(int argc, char** argv) {
  platform::reap_children_left_by_restart();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ProgramMode mode = select_program_mode(arguments);
  if (std::holds_alternative<UsageError>(mode)) return exit_usage;
  if (const auto* run = std::get_if<FirewallRun>(&mode)) return run_firewall(*run);
  return start_desktop(std::move(arguments));
}
