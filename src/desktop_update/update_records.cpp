/*
 * Converts the updater's small records between JSON and C++ values and writes them to disk by
 * replacing the whole file. The readers are all-or-nothing: an unknown key or a value of the wrong
 * kind gives no record instead of a partial one. Preferences and snapshot members are built as
 * ordered JSON, which keeps keys as inserted. Both file writers share one helper that checks for
 * links, builds the full text in memory and only then touches the target.
 */
#include "desktop_update/update_records.h"

#include <array>
#include <limits>

#include "common/atomic_file.h"
#include "common/strict_json.h"
#include "common/try.h"
#include "desktop_update/update_files.h"

namespace tarnwey::update {
namespace {

// The two levels tell a refusal from an absent value: null gives a present result holding nothing,
// "1.2.0" gives the text, and the number 7 gives no result at all.
std::optional<std::optional<std::string>> text_or_null(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (value.is_string()) return std::optional<std::string>(value.get<std::string>());
  return std::nullopt;
}

// The same two levels for numbers, so a stored 0 stays distinct from null.
std::optional<std::optional<std::uint64_t>> unsigned_or_null(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::uint64_t>();
  auto number = unsigned_at_most(value, std::numeric_limits<std::uint64_t>::max());
  if (!number) return std::nullopt;
  return std::optional<std::uint64_t>(*number);
}

// Writes the value compactly; a text that is not UTF-8 cannot be written and fails the save.
template <class Json>
std::expected<void, UpdateError> replace_file(const std::filesystem::path& target, const Json& value) {
  if (!replace_targets_are_link_free(target)) return std::unexpected(UpdateError::backup_failed);
  std::string bytes;
  try {
    // dump() throws on text that is not UTF-8. As it runs before the write, such a failure leaves
    // the old file untouched.
    bytes = value.dump();
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(UpdateError::save_failed);
  }
  if (!write_file_atomically(target, bytes, {.flush = true})) return std::unexpected(UpdateError::save_failed);
  return {};
}

}  // namespace

std::optional<Preferences> read_preferences(std::string_view text) {
  const auto parsed = parse_strict_json(text);
  if (!parsed) return std::nullopt;

  static constexpr std::array<const char*, 3> keys_table{"skippedVersion", "lastCheckedAt", "installationError"};
  std::array<nlohmann::json, 3> values;  // null unless given
  if (parsed->is_object()) {
    // Counting the known keys found exposes a foreign one: "skippedVersion" beside an unknown key
    // gives 1 against a size of 2 and is refused. An empty object gives 0 against 0 and reads as
    // preferences with nothing set.
    std::size_t known = 0;
    for (std::size_t index = 0; index < keys_table.size(); ++index) {
      const auto found = parsed->find(keys_table[index]);
      if (found == parsed->end()) continue;
      values[index] = *found;
      ++known;
    }
    if (known != parsed->size()) return std::nullopt;  // another key
  } else if (parsed->is_array() && parsed->size() == keys_table.size()) {
    for (std::size_t index = 0; index < keys_table.size(); ++index) values[index] = (*parsed)[index];
  } else {
    return std::nullopt;
  }

  const auto skipped = text_or_null(values[0]);
  const auto checked = unsigned_or_null(values[1]);
  const auto error = text_or_null(values[2]);
  // These test the outer level only; a null or missing value has passed as an empty inner one.
  if (!skipped || !checked || !error) return std::nullopt;
  return Preferences{*skipped, *checked, *error};
}

// The plain JSON type would sort the keys and put "installationError" first.
static nlohmann::ordered_json preferences_json(const Preferences& preferences) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["skippedVersion"] = preferences.skipped_version ? nlohmann::ordered_json(*preferences.skipped_version) : nullptr;
  object["lastCheckedAt"] = preferences.last_checked_at ? nlohmann::ordered_json(*preferences.last_checked_at) : nullptr;
  object["installationError"] =
      preferences.installation_error ? nlohmann::ordered_json(*preferences.installation_error) : nullptr;
  return object;
}

std::string serialize_preferences(const Preferences& preferences) {
  // Bytes that are not UTF-8 become the replacement character here, whereas saving the same
  // preferences to disk fails.
  return preferences_json(preferences).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Blockers> read_blockers(const nlohmann::json& value) {
  // A size of eight and eight names found together rule out any other key. Seven known keys and a
  // foreign one pass this test but fail the lookup below.
  if (!value.is_object() || value.size() != 8) return std::nullopt;
  Blockers blockers;
  // Each name is tied to the member it fills. A further count would also change the array length,
  // the size test above and serialize_blockers.
  const std::array<std::pair<const char*, std::uint64_t*>, 8> fields{{
      {"tasks", &blockers.tasks},
      {"queues", &blockers.queues},
      {"workflows", &blockers.workflows},
      {"remoteTasks", &blockers.remote_tasks},
      {"brainTasks", &blockers.brain_tasks},
      {"transfers", &blockers.transfers},
      {"operations", &blockers.operations},
      {"modelChecks", &blockers.model_checks},
  }};
  for (const auto& [name, target] : fields) {
    const auto found = value.find(name);
    if (found == value.end()) return std::nullopt;
    const auto number = unsigned_at_most(*found, std::numeric_limits<std::uint64_t>::max());
    if (!number) return std::nullopt;
    *target = *number;
  }
  return blockers;
}

nlohmann::ordered_json serialize_blockers(const std::optional<Blockers>& blockers) {
  if (!blockers) return nullptr;
  // A list made up of pairs that each start with a string becomes an object, not an array, and
  // keeps this order.
  return nlohmann::ordered_json{
      {"tasks", blockers->tasks},
      {"queues", blockers->queues},
      {"workflows", blockers->workflows},
      {"remoteTasks", blockers->remote_tasks},
      {"brainTasks", blockers->brain_tasks},
      {"transfers", blockers->transfers},
      {"operations", blockers->operations},
      {"modelChecks", blockers->model_checks},
  };
}

nlohmann::ordered_json serialize_backup_progress(const std::optional<BackupProgress>& progress) {
  if (!progress) return nullptr;
  return nlohmann::ordered_json{
      {"files", progress->files},
      {"totalFiles", progress->total_files},
      {"bytes", progress->bytes},
      {"totalBytes", progress->total_bytes},
  };
}

std::expected<void, UpdateError> save_update_preferences(const std::filesystem::path& path,
                                                       const Preferences& preferences) {
  return replace_file(path, preferences_json(preferences));
}

std::expected<void, UpdateError> write_json_atomically(const std::filesystem::path& path, const nlohmann::json& value) {
  return replace_file(path, value);
}

// Formats the number again and compares: "042" may parse to 42, but 42 formats as "42", so the
// texts differ.
bool decimal_text_equals(bool parse_failed, std::uint64_t value, std::string_view text) {
  return !parse_failed && value != 0 && std::to_string(value) == text;
}

}  // namespace tarnwey::update
