#include "platform/linux/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarnwey::platform {
namespace {

namespace fs = std::filesystem;

bool is_private_folder(const fs::path& folder) {
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

std::expected<fs::path, std::string> private_runtime_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    if (is_private_folder(runtime)) return fs::path(runtime);
  }
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  if (error || !temporary.is_absolute()) temporary = "/tmp";
  const fs::path folder = temporary / ("tarnwey-" + std::to_string(getuid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot create " + folder.string() + ": " + std::strerror(errno));
  }
  // Someone else's folder, a link or a folder others can enter must hold nothing of ours.
  if (!is_private_folder(folder)) {
    return std::unexpected(folder.string() + " is not a private folder of this user");
  }
  return folder;
}

}  // namespace tarnwey::platform
