/*
 * Sets up a temporary installation around links into the built one, and finds the processes at
 * work in it. The constructor makes the runtime folder first, since the links and the scenario
 * file go into it. A process is recognised by its working folder in /proc, and process_runs then
 * drops those that have ended.
 */
#include "test_installation.h"

#include <signal.h>

#include <fstream>

namespace tarnwey::testing {
namespace {

const std::filesystem::path built_installation = TARNWEY_INSTALLATION_DIR;

}  // namespace

TestInstallation::TestInstallation(bool with_executable) {
  std::filesystem::create_directories(runtime());
  // The service's code is shared; what differs per test (the scenario, the data) is not.
  std::filesystem::create_symlink(std::filesystem::read_symlink(built_installation / "runtime" / "node"),
                                  runtime() / "node");
  std::filesystem::create_directory_symlink(built_installation / "runtime" / "server", runtime() / "server");
  if (with_executable) std::filesystem::copy_file(built_installation / "Tarnwey", executable());
}

void TestInstallation::set_process_faults(const nlohmann::json& process) {
  write_file(runtime() / "scenario.json", nlohmann::json{{"process", process}}.dump());
}

std::vector<pid_t> TestInstallation::service_processes() const {
  std::vector<pid_t> found;
  std::error_code ignored;
  // The cwd links in /proc hold resolved paths, so a temporary folder reached through a symlink
  // would not compare equal without this.
  const auto wanted = std::filesystem::canonical(runtime(), ignored);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    if (!error && cwd == wanted && process_runs(std::stoi(name))) found.push_back(std::stoi(name));
  }
  return found;
}

bool process_runs(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may itself hold spaces or ')', so the last ')' counts: in "7 (sh) Z 1"
  // it is at 5 and the state at 7.
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace tarnwey::testing
