#include "update_backup/update_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "common/bounded_file.h"
#include "common/try.h"

namespace tarnwey::update {
namespace {


}  // namespace

std::expected<LinkFreeMetadata, UpdateError> read_link_free_metadata(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::unexpected(UpdateError::backup_failed);
  // Only plain files and folders: a link could lead out of the data directory, and a FIFO or
  // device could block or have effects when opened.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return std::unexpected(UpdateError::backup_failed);
  LinkFreeMetadata metadata;
  metadata.size = static_cast<std::uint64_t>(info.st_size);
  metadata.is_directory = S_ISDIR(info.st_mode);
  const auto since_epoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  metadata.last_write_time = std::filesystem::file_time_type::clock::from_sys(
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch)));
  return metadata;
}

std::optional<std::string> read_file_bounded(const std::filesystem::path& path, std::uint64_t limit) {
  auto metadata = read_link_free_metadata(path);
  if (!metadata || metadata->is_directory || metadata->size > limit) return std::nullopt;
  auto bytes = read_bounded_file(path, {.max_bytes = static_cast<std::size_t>(limit),
                                        .links = LinkPolicy::refuse,
                                        .require_utf8 = false});
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::expected<std::filesystem::path, UpdateError> ensure_updates_dir(const std::filesystem::path& data_dir) {
  auto data = TRY(read_link_free_metadata(data_dir));
  if (!data.is_directory) return std::unexpected(UpdateError::backup_failed);

  const std::filesystem::path updates = data_dir / ".updates";
  struct stat followed {};
  if (::stat(updates.c_str(), &followed) != 0) {
    // Missing (or a link to nothing): make the one folder; its parents must already be there.
    if (::mkdir(updates.c_str(), 0755) != 0) return std::unexpected(UpdateError::backup_failed);
    return updates;
  }
  TRY(read_link_free_metadata(updates));
  return updates;
}

}  // namespace tarnwey::update
