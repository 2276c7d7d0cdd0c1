#include "desktop_update/create_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "common/bounded_file.h"
#include "common/link_free_tree.h"
#include "common/sha256.h"
#include "common/semantic_version.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "desktop_update/update_files.h"

namespace tarnwey::update {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t piece_bytes = 64 * 1024;
constexpr mode_t private_folder = 0700;
// Writing back starts while the copy goes on, so the flush at the end waits for little.
constexpr std::uint64_t writeback_step_bytes = 8 * 1024 * 1024;

std::unexpected<UpdateError> failed() { return std::unexpected(UpdateError::backup_failed); }

std::string manifest_path_text(const std::filesystem::path& relative) {
  std::string text;
  for (const auto& part : relative) {
    if (!text.empty()) text.push_back('/');
    text += lossy_utf8(part.native());
  }
  return text;
}

// A folder of our own: created private, or already there as a plain folder.
bool make_private_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), private_folder) == 0) return true;
  if (errno != EEXIST) return false;
  const auto there = link_free_metadata(path);
  return there && there->is_directory;
}

bool make_parents(const std::filesystem::path& backup, const std::filesystem::path& relative) {
  std::filesystem::path folder = backup;
  for (const auto& part : relative.parent_path()) {
    folder /= part;
    if (!make_private_folder(folder)) return false;
  }
  return true;
}

class ProgressReporter {
 public:
  ProgressReporter(UpdateState& state, const BackupSettings& settings, BackupProgress& progress)
      : state_(state), settings_(settings), progress_(progress) {}

  void report() {
    publish_backup_progress(state_, progress_);
    last_ = settings_.now();
  }
  void report_when_due() {
    if (settings_.now() - last_ >= settings_.report_interval) report();
  }

 private:
  UpdateState& state_;
  const BackupSettings& settings_;
  BackupProgress& progress_;
  Clock::time_point last_{};
};

std::expected<BackupFileEntry, UpdateError> copy_file(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& backup,
                                                      const std::filesystem::path& relative,
                                                      std::vector<std::uint8_t>& buffer, BackupProgress& progress,
                                                      ProgressReporter& reporter, std::filesystem::path& made_folder,
                                                      const BackupSettings& settings) {
  const std::filesystem::path source_path = data_dir / relative;
  const auto before = link_free_metadata(source_path);
  if (!before || before->is_directory) return failed();
  // The list is sorted, so a folder's files follow one another: its folders are made once.
  if (relative.parent_path() != made_folder) {
    if (!make_parents(backup, relative)) return failed();
    made_folder = relative.parent_path();
  }

  UniqueFd destination;
  std::uint64_t copied = 0;
  std::uint64_t written_back = 0;
  const auto opened = [&](mode_t mode) {
    destination.reset(::open((backup / relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    // The creation mode was narrowed by the umask; the copy gets the source's bits, never more.
    return destination && ::fchmod(destination.get(), mode) == 0;
  };
  const auto piece = [&](std::span<const std::uint8_t> bytes) {
    if (!write_all(destination.get(), bytes)) return false;
    copied += bytes.size();
    progress.bytes += bytes.size();
    if (copied - written_back >= writeback_step_bytes) {
      // Only a start: a failure shows in the flush.
      ::sync_file_range(destination.get(), static_cast<off_t>(written_back),
                        static_cast<off_t>(copied - written_back), SYNC_FILE_RANGE_WRITE);
      written_back = copied;
    }
    if (settings.after_piece) settings.after_piece(relative);
    reporter.report_when_due();
    return true;
  };
  // A file that changes while it is copied (it grows, or its size or time moves) fails the copy.
  auto read = read_unchanged_file(source_path, buffer, {.max_bytes = before->size, .opened = opened, .piece = piece});
  if (!read) return failed();
  ::sync_file_range(destination.get(), static_cast<off_t>(written_back), 0, SYNC_FILE_RANGE_WRITE);
  return BackupFileEntry{.bytes = read->bytes, .path = manifest_path_text(relative), .sha256 = std::move(read->sha256)};
}

std::expected<void, UpdateError> copy_and_record(const std::filesystem::path& data_dir,
                                                 const std::filesystem::path& backup, std::string_view from_version,
                                                 std::string_view to_version, UpdateState& state,
                                                 const BackupSettings& settings) {
  std::vector<std::filesystem::path> list;
  if (!collect_backup_files(data_dir, data_dir, list, settings.dependencies)) return failed();
  std::stable_sort(list.begin(), list.end(), backup_path_less);

  BackupProgress progress{.files = 0, .total_files = list.size(), .bytes = 0, .total_bytes = 0};
  for (const auto& relative : list) {
    const auto metadata = link_free_metadata(data_dir / relative);
    if (!metadata) return failed();
    if (metadata->size > std::numeric_limits<std::uint64_t>::max() - progress.total_bytes) return failed();
    progress.total_bytes += metadata->size;
  }
  ProgressReporter reporter(state, settings, progress);
  reporter.report();

  std::vector<std::uint8_t> buffer(piece_bytes);
  std::vector<BackupFileEntry> entries;
  entries.reserve(list.size());
  // Every copy is flushed by one flush of the backup's file system once all are written: a flush
  // per file costs the disk a cache flush each (about 2 ms here, most of the time of a backup of
  // many small files). The folder is opened first, so that the flush reports every write-back
  // failure of the copies.
  UniqueFd folder(::open(backup.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return failed();
  std::filesystem::path made_folder;
  for (std::size_t index = 0; index < list.size(); ++index) {
    auto entry = copy_file(data_dir, backup, list[index], buffer, progress, reporter, made_folder, settings);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
    ++progress.files;
    if (index + 1 < list.size()) reporter.report_when_due();
  }
  if (::syncfs(folder.get()) != 0) return failed();

  nlohmann::json manifest = nlohmann::json::object();
  manifest["complete"] = true;
  manifest["files"] = backup_files_to_json(entries);
  manifest["fromVersion"] = std::string(from_version);
  manifest["schemaVersion"] = 1;
  manifest["toVersion"] = std::string(to_version);
  std::string text;
  try {
    text = manifest.dump(2);
  } catch (const nlohmann::json::exception&) {
    return failed();
  }
  UniqueFd file(::open((backup / "backup-manifest.json").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600));
  if (!file || !write_all(file.get(), text) ||
      ::fsync(file.get()) != 0)
    return failed();
  reporter.report();
  return {};
}

bool plain_release_version(std::string_view text) { return parse_release_version(text).has_value(); }

}  // namespace

nlohmann::json backup_files_to_json(const std::vector<BackupFileEntry>& files) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& file : files) array.push_back({{"bytes", file.bytes}, {"path", file.path}, {"sha256", file.sha256}});
  return array;
}

std::expected<std::filesystem::path, UpdateError> create_update_backup(const std::filesystem::path& data_dir,
                                                                       std::string_view target_version,
                                                                       UpdateState& state,
                                                                       const BackupSettings& settings) {
  const std::string from_version = state.inner.lock()->snapshot.current_version;
  if (!plain_release_version(from_version) || !plain_release_version(target_version)) return failed();
  const auto updates = ensure_updates_dir(data_dir);
  if (!updates) return std::unexpected(updates.error());
  const std::filesystem::path backups = *updates / "backups";
  if (!make_private_folder(backups)) return failed();

  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return failed();
  const auto stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  const std::string name = from_version + "-to-" + std::string(target_version) + "-" + std::to_string(stamp);
  const std::filesystem::path backup = backups / name;
  if (::mkdir(backup.c_str(), private_folder) != 0) return failed();

  if (auto copied = copy_and_record(data_dir, backup, from_version, target_version, state, settings); !copied) {
    // A partial backup only takes space the retry needs (after a full disk, all of it).
    remove_tree_link_free(backups, name);
    return std::unexpected(copied.error());
  }
  return backup;
}

}  // namespace tarnwey::update
