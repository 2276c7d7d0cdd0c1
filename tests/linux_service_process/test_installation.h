#pragma once
// A private copy of the build's installation in a temporary folder, with its own scenario file
// and data directory, and a look at the processes that run in its runtime folder.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace tarnwey::testing {

class TestInstallation {
 public:
  // `with_executable`: also copies the program itself (its folder is the installation).
  explicit TestInstallation(bool with_executable = false);

  std::filesystem::path root() const { return temp_.path(); }
  std::filesystem::path runtime() const { return root() / "runtime"; }
  std::filesystem::path data_dir() const { return root() / "data"; }
  std::filesystem::path executable() const { return root() / "Tarnwey"; }

  // Writes "scenario.json" with `process` as its process-level faults.
  void set_process_faults(const nlohmann::json& process);

  // Processes whose working folder is this installation's runtime folder (live ones only).
  std::vector<pid_t> service_processes() const;

 private:
  TempDir temp_;
};

// Whether `pid` names a process that still runs (a zombie counts as ended).
bool process_runs(pid_t pid);

}  // namespace tarnwey::testing
