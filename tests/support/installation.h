#pragma once
// A private copy of the build's installation in a temporary folder, with its own scenario file
// and data directory, a look at the processes that run in its runtime folder, and the installed
// program started from it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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
  // The XDG_RUNTIME_DIR of every program started from this installation.
  std::filesystem::path xdg_runtime_dir() const { return root() / "xdg-runtime"; }

  // Writes "scenario.json" with `process` as its process-level faults.
  void set_process_faults(const nlohmann::json& process);

  // Processes whose working folder is this installation's runtime folder (live ones only).
  std::vector<pid_t> service_processes() const;

 private:
  TempDir temp_;
};

// The build's installation folder, where the program's helpers are: what a test passes as the
// program folder when it starts the service itself.
std::filesystem::path built_program_folder();

// Children of this process that have ended and were never reaped.
int zombie_children();

// Whether `pid` names a process that still runs (a zombie counts as ended).
bool process_runs(pid_t pid);

// How long a test waits for the installed program to reach a state it must reach (its runtime
// record, its exit, a dialog): a guard against a hang, never a measure of speed, so it lies far
// above what the sanitised program needs to start on a busy machine. Each test still ends within
// ctest's limit.
inline constexpr std::chrono::seconds program_hang_limit{120};

// The installation's executable, started in the installation's folder with our environment
// except for its data directory and the installation's own runtime folder: the private runtime
// folder gives the installation its own single-instance name, so tests (and a program the
// developer runs) never hand over to one another. A program still running at the end is killed.
class InstalledProgram {
 public:
  // `data_dir` is passed as written, so that a relative or empty one can be tried; `arguments`
  // follow the program's name. A `standard_error` file takes what the program writes there.
  // `replacements` ("NAME=value") take the place of the environment's entries of their names; a
  // bare "NAME" removes its entry.
  InstalledProgram(const TestInstallation& installation, const std::string& data_dir,
                   std::vector<std::string> arguments = {}, const std::filesystem::path& standard_error = {},
                   const std::vector<std::string>& replacements = {});
  ~InstalledProgram();
  InstalledProgram(const InstalledProgram&) = delete;
  InstalledProgram& operator=(const InstalledProgram&) = delete;

  // Not above 0 when the program could not be started.
  pid_t pid() const { return pid_; }
  // The exit status once the program has ended within `limit`. It looks at least once, so a
  // zero limit asks whether it has ended already.
  std::optional<int> wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The runtime record the program writes into `data_dir`, once it is there and whole; none when
// the program ends first or `program_hang_limit` passes.
std::optional<nlohmann::json> wait_for_runtime_record(InstalledProgram& program, const std::filesystem::path& data_dir);

// The ids of the visible windows of process `pid` titled exactly `title` on the display.
std::vector<std::string> windows_titled(pid_t pid, const std::string& title);

// Waits until process `pid` shows a window titled `title` (true), `stop()` holds or `limit` passes
// (false). Each look starts xdotool, so it looks every 100 ms; `stop` is asked as often.
bool wait_for_window(pid_t pid, const std::string& title, const std::function<bool()>& stop = {},
                     std::chrono::milliseconds limit = program_hang_limit);

// Answers the dialog `window` with its default button, as a person pressing Return does.
void press_return_in(const std::string& window);

}  // namespace tarnwey::testing
