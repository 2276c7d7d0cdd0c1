#include "desktop_update/update_files.h"

#include <sys/stat.h>

#include "common/bounded_file.h"

namespace tarnwey::update {

std::expected<std::filesystem::path, UpdateError> ensure_updates_dir(const std::filesystem::path& data_dir) {
  const auto data = link_free_metadata(data_dir);
  if (!data || !data->is_directory) return std::unexpected(UpdateError::backup_failed);

  const std::filesystem::path updates = data_dir / ".updates";
  struct stat followed {};
  if (::stat(updates.c_str(), &followed) != 0) {
    // Missing (or a link to nothing): make the one folder; its parents must already be there.
    if (::mkdir(updates.c_str(), 0755) != 0) return std::unexpected(UpdateError::backup_failed);
    return updates;
  }
  if (!link_free_metadata(updates)) return std::unexpected(UpdateError::backup_failed);
  return updates;
}

}  // namespace tarnwey::update
