/*
 * Keeps one small JSON record on disk between an install and the next start. Writing checks the
 * target for links, builds the text and replaces the file. Loading runs the path check, the folder
 * check, the bounded read, the parse and the agreement test in that order, and the first failure
 * ends it. The agreement test runs on loading alone, so a writer must pass versions and a folder
 * name that match.
 */
#include "desktop_update/pending_install.h"

#include <array>

#include "common/atomic_file.h"
#include "common/bounded_file.h"
#include "common/strict_json.h"
#include "common/text.h"
#include "common/try.h"
#include "desktop_update/release_rules.h"
#include "desktop_update/backup_folder_name.h"
#include "desktop_update/update_files.h"

namespace tarnwey::update {
namespace {

constexpr std::size_t max_record_bytes = 4096;

// With 1.2.0 to 1.3.0, the backup name must parse to that same pair. Equal versions fail at the
// first line, since neither is newer.
bool record_agrees(const PendingInstall& record) {
  if (!is_newer_version(record.to_version, record.from_version)) return false;
  const auto named = parse_backup_folder_name(record.backup);
  return named && named->from_version == record.from_version && named->to_version == record.to_version;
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
  // The replace handler turns bytes that are not UTF-8 into the replacement character, where the
  // default handler would throw.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<PendingInstall> parse_pending_install(std::string_view text) {
  const auto parsed = parse_strict_json(text);
  if (!parsed) return std::nullopt;
  static constexpr std::array<const char*, 3> keys_table{"fromVersion", "toVersion", "backup"};
  std::array<std::string, 3> values;
  // The size test together with finding all three keys rules out a fourth member, so no separate
  // search for unknown keys is needed.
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

std::expected<std::optional<PendingInstall>, UpdateError> load_pending_install(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = pending_install_path(data_dir);
  // Missing and io are settled here, before the folder check. Other failures, such as a link, go
  // on, so that the folder check can give its own error first and the read can then refuse the
  // file.
  if (const auto there = link_free_metadata(path); !there) {
    if (there.error() == ReadFailure::missing) return std::optional<PendingInstall>();
    if (there.error() == ReadFailure::io) return std::unexpected(UpdateError::save_failed);
  }
  TRY(ensure_updates_dir(data_dir));

  const auto bytes = read_bounded_file_below(data_dir, std::filesystem::path(".updates") / "pending-install.json",
                                             {.max_bytes = max_record_bytes, .links = LinkPolicy::refuse, .require_utf8 = false});
  // A record that vanishes after the first look also ends here as save_failed, not as "no record".
  if (!bytes) return std::unexpected(UpdateError::save_failed);
  auto record = parse_pending_install(*bytes);
  if (!record || !record_agrees(*record)) return std::unexpected(UpdateError::save_failed);
  return std::optional<PendingInstall>(std::move(*record));
}

std::expected<void, UpdateError> write_pending_install(const std::filesystem::path& data_dir,
                                                     std::string_view from_version, std::string_view to_version,
                                                     const std::filesystem::path& backup_folder) {
  const std::filesystem::path path = pending_install_path(data_dir);
  if (!replace_targets_are_link_free(path)) return std::unexpected(UpdateError::backup_failed);
  // Takes the last path component, so a path ending in a separator would give an empty name. A
  // name that is not UTF-8 is stored as empty text, while such a version stops the write.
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
