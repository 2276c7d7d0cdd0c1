#pragma once
// The small records of the updater: the persisted preferences, the local service's install
// blockers and the backup's progress, with their exact readers and byte-exact writers, and the
// atomic writers of update records.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop_update/update_error.h"

namespace tarnwey::update {


struct Preferences {
  std::optional<std::string> skipped_version;
  std::optional<std::uint64_t> last_checked_at;  // Unix milliseconds
  std::optional<std::string> installation_error;
  bool operator==(const Preferences&) const = default;
};

struct Blockers {
  std::uint64_t tasks = 0;
  std::uint64_t queues = 0;
  std::uint64_t workflows = 0;
  std::uint64_t remote_tasks = 0;
  std::uint64_t brain_tasks = 0;
  std::uint64_t transfers = 0;
  std::uint64_t operations = 0;
  std::uint64_t model_checks = 0;
  bool operator==(const Blockers&) const = default;
};

struct BackupProgress {
  std::uint64_t files = 0;
  std::uint64_t total_files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t total_bytes = 0;
  bool operator==(const BackupProgress&) const = default;
};

// Reads the preferences file's text: one object whose only keys are "skippedVersion" (text or
// null), "lastCheckedAt" (unsigned 64-bit or null) and "installationError" (text or null), each
// at most once, a missing key read as null; or an array of exactly these three values in this
// order. White space may surround the value. Whether the skipped version is canonical is the
// caller's rule. Nothing tells why a text was refused: every refusal means "bad file".
std::optional<Preferences> read_preferences(std::string_view text);

// The file form: one compact object with the three keys in order, absent values as null.
std::string serialize_preferences(const Preferences& preferences);

// Reads the "blockers" object of the service's answer (a value from the strict JSON reader):
// exactly the eight keys, any order, each an unsigned 64-bit integer.
std::optional<Blockers> read_blockers(const nlohmann::json& value);

// The snapshot members: null, or the object with its keys in their fixed order.
nlohmann::ordered_json serialize_blockers(const std::optional<Blockers>& blockers);
nlohmann::ordered_json serialize_backup_progress(const std::optional<BackupProgress>& progress);

// Replaces ".updates/preferences.json" (whose folder must exist) through its ".tmp" sibling,
// flushed before the move. An existing target or temporary that is a link or anything but a
// plain file or folder stops the write with "update_backup_failed"; a failed write, flush or
// move gives "update_save_failed" and leaves the previous target as it was.
std::expected<void, UpdateError> save_update_preferences(const std::filesystem::path& path,
                                                       const Preferences& preferences);

// The same replacement for any JSON value, written compactly with sorted keys.
std::expected<void, UpdateError> write_json_atomically(const std::filesystem::path& path, const nlohmann::json& value);

// Whether `text` is the plain decimal form (no sign, no leading zero) of a non-zero `value`
// that was read without failure.
bool decimal_text_equals(bool parse_failed, std::uint64_t value, std::string_view text);

}  // namespace tarnwey::update
