// Restart and installer hand-off on Linux. Both end the running image without its exit work:
// the restart replaces it (execv), the hand-off leaves with _exit once the installer runs, so no
// exit handler or destructor runs under the live GTK and Asio threads.
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <glib.h>

#include "common/try.h"
#include "common/unique_fd.h"
#include "platform/linux/exec_strings.h"
#include "platform/linux/process_tree.h"
#include "platform/linux/spawn_setup.h"
#include "platform/process_control.h"

extern char** environ;

namespace tarnwey::platform {
namespace {

std::string error_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// Descriptors that GTK, WebKit, GLib, libcurl or D-Bus opened without close-on-exec must not
// reach the new image: the single-instance lock among them has to be released and retaken.
void close_everything_above_standard_streams_on_exec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

std::vector<std::string> own_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string::size_type start = 0;
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U  // newer kernels ask a memory file meant to run to say so
#endif

// The descriptor the installer finds its own image at. A script's interpreter opens
// "/proc/self/fd/3" by path, so it stays open across the start, and only it stays above 2.
constexpr int installer_descriptor = 3;

// The verified bytes in a sealed memory file: what starts is what was checked, and neither this
// program nor anyone else can change it between the check and the start.
std::expected<UniqueFd, std::string> sealed_copy(std::span<const std::uint8_t> package) {
  const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  UniqueFd file(::memfd_create("tarnwey-installer", flags | MFD_EXEC));
  if (!file && errno == EINVAL) file.reset(::memfd_create("tarnwey-installer", flags));  // a kernel before 6.3
  if (!file) return std::unexpected("no memory file for the installer: " + error_text(errno));
  if (auto written = write_all(file.get(), package); !written)
    return std::unexpected("the installer cannot be written: " + written.error().message());
  if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
    return std::unexpected("the installer cannot be sealed: " + error_text(errno));
  // Read back through the sealed descriptor that will start: exactly the verified bytes.
  std::vector<std::uint8_t> chunk(1 << 16);
  std::size_t offset = 0;
  while (offset < package.size()) {
    const ssize_t got = ::pread(file.get(), chunk.data(), std::min(chunk.size(), package.size() - offset),
                                static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !std::equal(chunk.begin(), chunk.begin() + got, package.begin() + static_cast<std::ptrdiff_t>(offset)))
      return std::unexpected(std::string("the sealed installer differs from the verified bytes"));
    offset += static_cast<std::size_t>(got);
  }
  // Kept clear of the standard streams and of the descriptor the child moves it to.
  UniqueFd moved(::fcntl(file.get(), F_DUPFD_CLOEXEC, installer_descriptor + 1));
  if (!moved) return std::unexpected("the installer cannot be kept open: " + error_text(errno));
  return moved;
}

std::expected<void, std::string> start_installer(int installer) {
  SpawnActions actions;
  // A new descriptor made by dup2 is not close-on-exec: the image stays open for its interpreter.
  posix_spawn_file_actions_adddup2(actions.get(), installer, installer_descriptor);
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(actions.get(), installer_descriptor + 1);
  SpawnAttributes attributes(POSIX_SPAWN_SETSID);
  // The child starts the descriptor itself, as fexecve does: no path anyone could swap.
  std::string program = "/proc/self/fd/" + std::to_string(installer_descriptor);
  char* arguments[] = {program.data(), nullptr};
  pid_t pid = 0;
  if (const int failed = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), arguments, environ))
    return std::unexpected("the installer did not start: " + error_text(failed));
  return {};
}

// Set by a restart to the process id it keeps: the new image finds its own id there, where a
// marker that a user set or that leaked from an earlier start names another process or none.
constexpr std::string_view restart_marker = "TARNWEY_RESTARTED_PROCESS";

// This process's environment with the marker of a restart added (any earlier one dropped): passed
// to execve, since setting a variable while other threads may read the environment is unsafe.
std::vector<std::string> environment_marked_as_restart() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const bool earlier_marker = text.starts_with(restart_marker) && text.substr(restart_marker.size()).starts_with('=');
    if (!earlier_marker) entries.emplace_back(text);
  }
  entries.push_back(std::string(restart_marker) + "=" + std::to_string(::getpid()));
  return entries;
}

std::filesystem::path running_image() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

class LinuxProcessControl final : public ProcessControl {
 public:
  // Taken at start, while the installed file is still the one running.
  LinuxProcessControl() : installed_(running_image()) {}

  std::expected<void, std::string> restart() override {
    // Once the installer has replaced the file, the running image reads "<path> (deleted)" and
    // cannot be started again; the installation's own path then starts the new version.
    std::vector<std::filesystem::path> candidates;
    if (auto running = running_image(); !running.empty()) candidates.push_back(std::move(running));
    if (!installed_.empty() && (candidates.empty() || candidates.front() != installed_)) candidates.push_back(installed_);
    if (candidates.empty()) return std::unexpected("the program's own path is unknown");
    std::vector<std::string> texts = own_arguments();
    if (texts.empty()) texts.push_back(candidates.front().string());
    const std::vector<char*> arguments = exec_pointers(texts);
    std::vector<std::string> environment_texts = environment_marked_as_restart();
    const std::vector<char*> environment = exec_pointers(environment_texts);
    close_everything_above_standard_streams_on_exec();
    // execve keeps the calling thread's mask; the new image must start with none blocked.
    sigset_t none, previous;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, &previous);
    std::string failures;
    for (const auto& program : candidates) {
      ::execve(program.c_str(), arguments.data(), environment.data());
      failures += (failures.empty() ? "" : "; ") + program.string() + ": " + error_text(errno);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return std::unexpected(failures);
  }

  std::expected<void, std::string> hand_off(std::span<const std::uint8_t> package) override {
    auto installer = TRY(sealed_copy(package));
    TRY(start_installer(installer.get()));
    ::_exit(0);
  }

 private:
  std::filesystem::path installed_;
};

}  // namespace

std::shared_ptr<ProcessControl> make_process_control() { return std::make_shared<LinuxProcessControl>(); }

void reap_children_left_by_restart() {
  const char* marker = std::getenv(std::string(restart_marker).c_str());
  const bool restarted = marker != nullptr && std::string_view(marker) == std::to_string(::getpid());
  // Still the only thread: the marker goes before anything could pass it on to a child.
  ::unsetenv(std::string(restart_marker).c_str());
  if (!restarted) return;
  // Nothing has been started yet, so every child is one the old image left. GLib's child watch
  // waits for exactly the id it is given (never any child), in the main loop, and reaps it.
  for (const pid_t child : children_of(::getpid())) {
    g_child_watch_add(child, [](GPid, gint, gpointer) {}, nullptr);
  }
}

}  // namespace tarnwey::platform
