#include "desktop_update/pending_install.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "common/atomic_file.h"
#include "common/strict_json.h"
#include "common/text.h"
#include "common/try.h"
#include "desktop_update/release_rules.h"
#include "update_backup/backup_folder_name.h"
#include "update_backup/update_files.h"

namespace tarnwey::update {
namespace {

constexpr std::uint64_t max_record_bytes = 4096;

std::optional<PendingInstall> parse_record(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;  // no JSON white space; the parser would skip it
  const auto parsed = parse_strict_json(text);
  if (!parsed) return std::nullopt;
  static constexpr std::array<const char*, 3> keys_table{"fromVersion", "toVersion", "backup"};
  std::array<std::string, 3> values;
  if (parsed->is_object() && parsed->size() == keys_table.size()) {
    for (std::size_t index = 0; index < keys_table.size(); ++index) {
      const auto found = parsed->find(keys_table[index]);
      if (found == parsed->end() || !found->is_string()) return std::nullopt;
      values[index] = found->get<std::string>();
    }
  } else if (parsed->is_array() && parsed->size() == keys_table.size()) {
    for (std::size_t index = 0; index < keys_table.size(); ++index) {
      if (!(*parsed)[index].is_string()) return std::nullopt;
      values[index] = (*parsed)[index].get<std::string>();
    }
  } else {
    return std::nullopt;
  }
  return PendingInstall{values[0], values[1], values[2]};
}

bool record_agrees(const PendingInstall& record) {
  if (!is_newer_version(record.to_version, record.from_version)) return false;
  const auto named = parse_backup_folder_name(record.backup);
  return named && named->from_version == record.from_version && named->to_version == record.to_version;
}

// A path that is there must be examinable without following a link.
bool link_free_if_present(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) return true;
  return read_link_free_metadata(path).has_value();
}

}  // namespace

std::filesystem::path pending_install_path(const std::filesystem::path& data_dir) {
  return data_dir / ".updates" / "pending-install.json";
}

std::string serialize_pending_install(const PendingInstall& record) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["fromVersion"] = record.from_version;
  object["toVersion"] = record.to_version;
  object["backup"] = record.backup;
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<std::optional<PendingInstall>, UpdateError> load_pending_install(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = pending_install_path(data_dir);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<PendingInstall>();
    return std::unexpected(UpdateError::save_failed);
  }
  TRY(ensure_updates_dir(data_dir));

  const auto metadata = read_link_free_metadata(path);
  if (!metadata || metadata->is_directory || metadata->size > max_record_bytes) return std::unexpected(UpdateError::save_failed);
  const auto bytes = read_file_bounded(path, max_record_bytes);
  if (!bytes) return std::unexpected(UpdateError::save_failed);
  auto record = parse_record(*bytes);
  if (!record || !record_agrees(*record)) return std::unexpected(UpdateError::save_failed);
  return std::optional<PendingInstall>(std::move(*record));
}

std::expected<void, UpdateError> write_pending_install(const std::filesystem::path& data_dir,
                                                     std::string_view from_version, std::string_view to_version,
                                                     const std::filesystem::path& backup_folder) {
  const std::filesystem::path path = pending_install_path(data_dir);
  if (!link_free_if_present(path) || !link_free_if_present(temporary_sibling(path))) {
    return std::unexpected(UpdateError::backup_failed);
  }
  std::string backup = backup_folder.filename().string();
  if (!is_valid_utf8(backup)) backup.clear();
  PendingInstall record{std::string(from_version), std::string(to_version), std::move(backup)};
  if (!is_valid_utf8(record.from_version) || !is_valid_utf8(record.to_version)) return std::unexpected(UpdateError::backup_failed);
  if (!write_file_atomically(path, serialize_pending_install(record), {.flush = true})) {
    return std::unexpected(UpdateError::backup_failed);
  }
  return {};
}

}  // namespace tarnwey::update
