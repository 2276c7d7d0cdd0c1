#include "platform/linux/runtime_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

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

}  // namespace

std::expected<fs::path, std::string> private_runtime_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    if (is_private_folder(runtime)) return fs::path(runtime);
  }
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  if (error || !temporary.is_absolute()) temporary = "/tmp";
  auto in_temporary = own_folder(temporary / ("tarnwey-" + std::to_string(getuid())));
  if (in_temporary) return in_temporary;
  // Any local user can take that name first; the user's own cache folder is out of their reach.
  const auto cache = user_cache_folder();
  if (!cache) return in_temporary;
  fs::create_directories(*cache, error);
  auto in_cache = own_folder(*cache / "tarnwey-runtime");
  if (in_cache) return in_cache;
  return std::unexpected(in_temporary.error() + "; " + in_cache.error());
}

}  // namespace tarnwey::platform
