/*
 * Sets up a throwaway installation for a test, starts the program in it and watches it from
 * outside through /proc, waitpid, its record file and xdotool. The installation has to exist
 * first, since the program takes its executable, working folder and private runtime folder from
 * it. InstalledProgram owns the child process: its wait() reaps the child and keeps the status,
 * which the destructor and wait_for_runtime_record() build on. The waiting helpers poll against a
 * steady-clock deadline, so a hang ends in an empty or false result.
 */
#include "support/installation.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

#include "common/strict_json.h"
#include "platform/linux/process_tree.h"
#include "platform/linux/supervisor_protocol.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tarnwey::testing {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path built_installation = TARNWEY_INSTALLATION_DIR;

// Sets `entry` ("NAME=value") in `environment`, in place of the entry of its name; a bare "NAME"
// removes that entry.
void set_entry(std::vector<std::string>& environment, const std::string& entry) {
  const std::size_t equals = entry.find('=');
  // The equals sign belongs to the prefix: `PATH=/x` replaces `PATH=...` but leaves
  // `PATH_EXTRA=...` alone.
  const std::string prefix = equals == std::string::npos ? entry + "=" : entry.substr(0, equals + 1);
  std::erase_if(environment, [&prefix](const std::string& other) { return other.starts_with(prefix); });
  if (equals != std::string::npos) environment.push_back(entry);
}

// Our own environment with the program's data directory and runtime folder in place of ours,
// and then `replacements`.
std::vector<std::string> program_environment(const std::string& data_dir, const std::filesystem::path& runtime_dir,
                                             const std::vector<std::string>& replacements) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  // GTK, WebKit and fontconfig keep allocations for the life of the process; the leak report at
  // exit would turn every exit status into 1.
  set_entry(environment, "ASAN_OPTIONS=detect_leaks=0");
  set_entry(environment, "TARNWEY_DATA_DIR=" + data_dir);
  set_entry(environment, "XDG_RUNTIME_DIR=" + runtime_dir.string());
  // Applied last, so that a test can override or remove even the entries set above.
  for (const std::string& entry : replacements) set_entry(environment, entry);
  return environment;
}

}  // namespace

TestInstallation::TestInstallation(bool with_executable) {
  // The runtime folder is a real one, because scenario.json is written into it; only its contents
  // are links. `node` must itself be a link in the build's folder, as read_symlink throws for
  // anything else.
  std::filesystem::create_directories(runtime());
  // The service's code is shared; what differs per test (the scenario, the data) is not.
  std::filesystem::create_symlink(std::filesystem::read_symlink(built_installation / "runtime" / "node"),
                                  runtime() / "node");
  std::filesystem::create_directory_symlink(built_installation / "runtime" / "server", runtime() / "server");
  if (with_executable) {
    // Copied and not linked: the system reports a running program's path with links resolved,
    // which would lead back to the build's folder.
    std::filesystem::copy_file(built_installation / "Tarnwey", executable());
    // The service's supervisor is found beside the program.
    std::filesystem::create_symlink(built_program_folder() / platform::supervisor::helper_file_name,
                                    root() / platform::supervisor::helper_file_name);
  }
}

std::filesystem::path built_program_folder() { return built_installation; }

void TestInstallation::set_process_faults(const nlohmann::json& process) {
  write_file(runtime() / "scenario.json", nlohmann::json{{"process", process}}.dump());
}

std::vector<pid_t> TestInstallation::service_processes() const {
  std::vector<pid_t> found;
  std::error_code ignored;
  // The `cwd` links in /proc hold resolved paths, so a temporary folder reached through a link
  // would never compare equal without this.
  const auto wanted = std::filesystem::canonical(runtime(), ignored);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const auto name = entry.path().filename().string();
    // /proc also has entries such as `self` and `meminfo`; past this check the name is all digits,
    // as stoi needs.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    // A process may end during the scan or belong to another user. Its link then cannot be read,
    // and it is skipped.
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    if (!error && cwd == wanted && process_runs(std::stoi(name))) found.push_back(std::stoi(name));
  }
  return found;
}

int zombie_children() {
  // Only looks at the children and reaps none, so counting does not change the result of a later
  // wait.
  return static_cast<int>(std::ranges::count_if(platform::children_of(::getpid()), [](pid_t child) {
    const auto entry = platform::read_process(child);
    return entry && entry->state == 'Z';
  }));
}

bool process_runs(pid_t pid) {
  const auto entry = platform::read_process(pid);
  // No entry means that the process is gone altogether.
  return entry && entry->state != 'Z';
}

InstalledProgram::InstalledProgram(const TestInstallation& installation, const std::string& data_dir,
                                   std::vector<std::string> arguments, const std::filesystem::path& standard_error,
                                   const std::vector<std::string>& replacements) {
  const auto runtime_dir = installation.xdg_runtime_dir();
  // An existing folder is no error, so one installation can start several programs, which then
  // share it.
  std::filesystem::create_directory(runtime_dir);
  // Set explicitly, because the mode at creation depends on the umask and XDG_RUNTIME_DIR must be
  // open to its owner alone.
  std::filesystem::permissions(runtime_dir, std::filesystem::perms::owner_all);
  auto environment = program_environment(data_dir, runtime_dir, replacements);
  // These pointers lead into the strings of `environment`, which must stay unchanged until the
  // spawn; the null at the end closes the list.
  std::vector<char*> pointers;
  for (auto& text : environment) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  std::string program = installation.executable().string();
  // The program's name goes in before any pointer is taken, since inserting moves the strings.
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child only. The actions run in the order they were added, so a
  // relative `standard_error` is opened in the installation's root.
  posix_spawn_file_actions_addchdir_np(&actions, installation.root().c_str());
  if (!standard_error.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, standard_error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn returns the error and may leave the pid undefined, so -1 is stored to keep wait()
  // and the destructor away from it.
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), pointers.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

InstalledProgram::~InstalledProgram() {
  // Once a status is stored the child has been reaped and its pid may belong to another process,
  // so no signal is sent.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child, which would otherwise stay behind as a zombie and be counted by
    // zombie_children().
    wait(program_hang_limit);
  }
}

std::optional<int> InstalledProgram::wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;  // waitpid would take any child
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!status_) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      // As in a shell, an exit with 3 gives 3 and an end by SIGKILL gives 128 + 9 = 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(20ms);
  }
  // The stored status answers later calls without asking waitpid about a reaped child again.
  return status_;
}

std::optional<nlohmann::json> wait_for_runtime_record(InstalledProgram& program, const std::filesystem::path& data_dir) {
  const auto record_path = data_dir / "desktop-runtime.json";
  const auto deadline = std::chrono::steady_clock::now() + program_hang_limit;
  // wait() serves as both the pause and the check for an early end. The optional is tested, not
  // the number in it, so an exit with 0 ends the loop too.
  while (std::chrono::steady_clock::now() < deadline && !program.wait(100ms)) {
    if (!std::filesystem::exists(record_path)) continue;
    // A record caught half written does not parse, and the loop simply tries again.
    if (auto record = parse_strict_json(read_file(record_path))) return *record;
  }
  return std::nullopt;
}

std::vector<std::string> windows_titled(pid_t pid, const std::string& title) {
  // `--all` demands that process and title both match, where xdotool would otherwise accept
  // either. The name is a pattern that matches anywhere, so `^` and `$` tie it to the whole title.
  const std::string command = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                              title + "$' 2>/dev/null";
  std::vector<std::string> ids;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) ids.emplace_back(std::string(line).substr(0, std::strcspn(line, "\n")));
    ::pclose(pipe);
  }
  return ids;
}

bool wait_for_window(pid_t pid, const std::string& title, const std::function<bool()>& stop,
                     std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // The window is looked for before `stop` is asked, so a window already there wins if both
    // hold.
    if (!windows_titled(pid, title).empty()) return true;
    // An empty std::function throws when called, hence the test before the call.
    if (stop && stop()) return false;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void press_return_in(const std::string& window) {
  // `--sync` waits until the window has the focus; without it the key could reach another window.
  const std::string command = "xdotool windowfocus --sync " + window + " key Return >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace tarnwey::testing
