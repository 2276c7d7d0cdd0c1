#include "platform/linux/runtime_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace tarnwey::platform {
namespace {

namespace fs = std::filesystem;

bool is_private_folder(const fs::path& folder) {
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

// `folder`, created when missing, when it is a private folder of this user.
std::expected<fs::path, std::string> own_folder(const fs::path& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot create " + folder.string() + ": " + std::strerror(errno));
  }
  // Someone else's folder, a link or a folder others can enter must hold nothing of ours.
  if (!is_private_folder(folder)) return std::unexpected(folder.string() + " is not a private folder of this user");
  return folder;
}

// The user's cache folder: $XDG_CACHE_HOME when absolute, else "~/.cache".
std::optional<fs::path> user_cache_folder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') return fs::path(cache);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return fs::path(home) / ".cache";
}

// $XDG_RUNTIME_DIR, links in it resolved, when the folder it leads to is private to the user. A
// start that names the folder through a link must find what a start that names it directly keeps
// there; whether the folder is private is a matter of the folder itself.
std::optional<fs::path> session_runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  std::error_code error;
  fs::path folder = fs::canonical(runtime, error);
  if (error || !is_private_folder(folder)) return std::nullopt;
  return folder;
}

}  // namespace

std::expected<std::vector<fs::path>, std::string> private_runtime_folders() {
  if (auto runtime = session_runtime_folder()) return std::vector<fs::path>{std::move(*runtime)};
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  if (error || !temporary.is_absolute()) temporary = "/tmp";
  std::vector<fs::path> folders;
  auto in_temporary = own_folder(temporary / ("tarnwey-" + std::to_string(getuid())));
  if (in_temporary) folders.push_back(*in_temporary);
  // Any local user can take that name first; the user's own cache folder is out of their reach.
  // Both are offered whenever both are usable, so that a start finds the running instance in
  // either, whichever of them was usable when that instance started.
  const auto cache = user_cache_folder();
  if (!cache) {
    if (folders.empty()) return std::unexpected(in_temporary.error());
    return folders;
  }
  fs::create_directories(*cache, error);
  auto in_cache = own_folder(*cache / "tarnwey-runtime");
  if (in_cache) folders.push_back(*in_cache);
  if (folders.empty()) return std::unexpected(in_temporary.error() + "; " + in_cache.error());
  return folders;
}

std::expected<fs::path, std::string> private_runtime_folder() {
  auto folders = private_runtime_folders();
  if (!folders) return std::unexpected(folders.error());
  return folders->front();
}

}  // namespace tarnwey::platform
