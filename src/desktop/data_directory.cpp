#include "desktop/data_directory.h"

#include <system_error>

#include "common/try.h"

namespace tarnwey {

std::expected<std::filesystem::path, std::string> resolve_data_directory(
    const std::optional<std::string>& configured, const platform::KnownFolders& folders,
    std::string_view identifier) {
  std::filesystem::path data_dir;
  if (configured) {
    data_dir = *configured;
  } else {
    auto user_data = TRY(folders.user_data_folder());
    data_dir = user_data / identifier / "workspace";
  }
  if (!data_dir.is_absolute()) return std::unexpected(std::string(data_dir_not_absolute));
  return data_dir;
}

std::expected<void, std::string> create_data_directory(const std::filesystem::path& data_dir) {
  std::error_code error;
  std::filesystem::create_directories(data_dir, error);
  if (error) return std::unexpected(error.message());
  // create_directories accepts an existing path only when it is a folder (or a link to one).
  return {};
}

}  // namespace tarnwey
