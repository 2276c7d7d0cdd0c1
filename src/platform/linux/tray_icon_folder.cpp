/*
 * Ties each icon folder to a process by the id in its name, so that a folder whose process is gone
 * can be told apart and removed before a new one is made.
 */
#include "platform/linux/tray_icon_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace tarnwey::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view folder_prefix = "tarnwey-tray-";

// The process id a folder name carries, when it is one of ours.
std::optional<pid_t> owner_of(std::string_view name) {
  if (!name.starts_with(folder_prefix)) return std::nullopt;
  name.remove_prefix(folder_prefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // The rest of the name must be one positive number: "tarnwey-tray-12" gives 12,
  // "tarnwey-tray-12x" and "tarnwey-tray-0" give none.
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Signal 0 only tests for the process. A refusal (EPERM) means it exists under another user, so
// only ESRCH counts as gone.
bool runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

void remove_stale_tray_icon_folders(const fs::path& base) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(base, error)) {
    const auto pid = owner_of(entry.path().filename().native());
    if (!pid || *pid == ::getpid() || runs(*pid)) continue;
    struct stat status {};
    // lstat does not follow links, so a symbolic link with a matching name is skipped.
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

std::expected<fs::path, std::string> create_tray_icon_folder(const fs::path& base) {
  remove_stale_tray_icon_folders(base);
  const fs::path folder = base / (std::string(folder_prefix) + std::to_string(::getpid()));
  std::error_code ignored;
  fs::remove_all(folder, ignored);  // an earlier icon of this process, or a stale one under a reused id
  if (::mkdir(folder.c_str(), 0700) != 0)
    return std::unexpected("cannot create " + folder.string() + ": " + std::strerror(errno));
  return folder;
}

}  // namespace tarnwey::platform
