// Restart and installer hand-off on Linux. Both end the running image without its exit work:
// the restart replaces it (execv), the hand-off leaves with _exit once the installer runs, so no
// exit handler or destructor runs under the live GTK and Asio threads.
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "common/unique_fd.h"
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

std::string write_installer(std::span<const std::uint8_t> package, const std::filesystem::path& updates_dir,
                            std::filesystem::path& program) {
  UniqueFd updates(::open(updates_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!updates) return "the update folder cannot be opened: " + error_text(errno);
  const auto stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::string folder_name = std::string(installer_folder_prefix) + std::to_string(stamp);
  if (::mkdirat(updates.get(), folder_name.c_str(), 0700) != 0) return "no installer folder: " + error_text(errno);
  UniqueFd folder(::openat(updates.get(), folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder || ::fchmod(folder.get(), 0700) != 0) return "the installer folder cannot be opened: " + error_text(errno);
  UniqueFd file(::openat(folder.get(), "installer", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!file) return "the installer cannot be created: " + error_text(errno);
  std::size_t written = 0;
  while (written < package.size()) {
    const ssize_t n = ::write(file.get(), package.data() + written, package.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "the installer cannot be written: " + error_text(errno);
    written += static_cast<std::size_t>(n);
  }
  if (::fchmod(file.get(), 0700) != 0 || ::fsync(file.get()) != 0) return "the installer cannot be flushed: " + error_text(errno);
  file.reset();
  ::fsync(folder.get());
  program = updates_dir / folder_name / "installer";
  return {};
}

class LinuxProcessControl final : public ProcessControl {
 public:
  void restart() override {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    std::vector<std::string> texts = own_arguments();
    if (texts.empty()) texts.push_back(program.string());
    std::vector<char*> arguments;
    for (auto& text : texts) arguments.push_back(text.data());
    arguments.push_back(nullptr);
    close_everything_above_standard_streams_on_exec();
    // execve keeps the calling thread's mask; the new image must start with none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::execv(program.c_str(), arguments.data());
  }

  std::string hand_off(std::span<const std::uint8_t> package, const std::filesystem::path& updates_dir) override {
    std::filesystem::path program;
    if (auto failed = write_installer(package, updates_dir, program); !failed.empty()) return failed;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program_text = program.string();
    char* arguments[] = {program_text.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return "the installer did not start: " + error_text(failed);
    ::_exit(0);
  }
};

}  // namespace

std::shared_ptr<ProcessControl> make_process_control() { return std::make_shared<LinuxProcessControl>(); }

}  // namespace tarnwey::platform
