/*
 * Reads two kinds of backup record and gives no value when the shape is wrong. The manifest header
 * is gathered from parser events: a key or an array position picks the field, the next value at
 * depth 1 fills it, and a callback that returns false stops the parse. The dependency inventory is
 * read from JSON that is already parsed, and its entries may be objects or arrays of three.
 */
#include "desktop_update/backup_records.h"

#include <array>
#include <limits>

#include "common/strict_json.h"

namespace tarnwey::update {
namespace {

// Reads the header straight from the parser's events, so the members it skips may hold anything
// (fractions, repeated keys, huge numbers) without refusing the manifest.
class HeaderReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  BackupHeader header;

  bool complete() const { return seen_[0] && seen_[1] && seen_[2]; }

  bool null() override { return other_scalar(); }
  bool boolean(bool) override { return other_scalar(); }
  bool number_integer(number_integer_t) override { return other_scalar(); }  // only signed numbers come here
  bool number_unsigned(number_unsigned_t value) override {
    // Deeper numbers belong to a skipped member. A bare number as the whole document passes too,
    // but it marks no field as seen, so complete() is false for it.
    if (depth_ != 1) return true;
    const auto field = take_field();
    if (field == skipped_field) return true;
    // The range is tested before the cast, which would turn 4294967296 into 0. A number standing
    // where a version text belongs is refused here too.
    if (field != schema_version_field || value > std::numeric_limits<std::uint32_t>::max()) return false;
    header.schema_version = static_cast<std::uint32_t>(value);
    return true;
  }
  bool number_float(number_float_t, const string_t&) override { return other_scalar(); }
  bool string(string_t& value) override {
    // At depth 0 the whole document would be a string, which is refused; deeper strings are
    // skipped.
    if (depth_ != 1) return depth_ > 1;
    const auto field = take_field();
    if (field == from_version_field) header.from_version = value;
    else if (field == to_version_field) header.to_version = value;
    return field == from_version_field || field == to_version_field || field == skipped_field;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    static constexpr std::array<std::string_view, 3> names_table{"schemaVersion", "fromVersion", "toVersion"};
    // Reset for each key, so that the value of an unknown member cannot land in the field named
    // before it.
    field_ = skipped_field;
    for (std::size_t index = 0; index < names_table.size(); ++index) {
      if (name != names_table[index]) continue;
      // The mark is set by the key, so a repeated name is refused before its second value is read.
      if (seen_[index]) return false;
      seen_[index] = true;
      field_ = static_cast<Field>(index);
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override {
    --depth_;
    return depth_ != 0 || elements_ == 3;  // the array form holds exactly the three values
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // The first three values serve as indexes into names_table and seen_ and as positions in the
  // array form, so their order must stay the same in all of them.
  enum Field { schema_version_field = 0, from_version_field = 1, to_version_field = 2, skipped_field = 3, too_many_fields = 4 };

  bool open(bool object) {
    if (depth_ == 0) top_is_object_ = object;
    else if (depth_ == 1 && take_field() != skipped_field) return false;  // a record's own value is never a container
    ++depth_;
    return true;
  }
  // Null, a boolean, a signed number or a fraction: fine inside a skipped member only.
  bool other_scalar() {
    if (depth_ != 1) return depth_ > 1;
    return take_field() == skipped_field;
  }
  // The field that the value standing at depth 1 fills.
  Field take_field() {
    // An object uses the field of its latest key, while an array counts positions, so this must
    // run exactly once for each value at depth 1. For [1, "0.1.35", "0.1.36"] the calls give 0, 1
    // and 2; a fourth element gets too_many_fields, which the callers refuse.
    if (top_is_object_) return field_;
    const std::size_t index = elements_++;
    if (index >= 3) return too_many_fields;
    seen_[index] = true;
    return static_cast<Field>(index);
  }

  // The number of containers now open: 0 outside the top value, 1 directly inside it.
  int depth_ = 0;
  bool top_is_object_ = true;
  Field field_ = skipped_field;
  std::size_t elements_ = 0;
  std::array<bool, 3> seen_{};
};

bool is_json_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<DependencyFile> read_dependency_file(const nlohmann::json& entry) {
  const nlohmann::json* path = nullptr;
  const nlohmann::json* bytes = nullptr;
  const nlohmann::json* sha256 = nullptr;
  if (entry.is_object()) {
    // Exactly three members, with all three names present, leaves no room for an extra one.
    if (entry.size() != 3 || !entry.contains("path") || !entry.contains("bytes") || !entry.contains("sha256")) {
      return std::nullopt;
    }
    // The names were checked first because the const operator[] must not be given a missing key.
    path = &entry["path"];
    bytes = &entry["bytes"];
    sha256 = &entry["sha256"];
  } else if (entry.is_array() && entry.size() == 3) {
    path = &entry[0];
    bytes = &entry[1];
    sha256 = &entry[2];
  } else {
    return std::nullopt;
  }
  const auto size = unsigned_at_most(*bytes, std::numeric_limits<std::uint64_t>::max());
  if (!path->is_string() || !size || !sha256->is_string()) return std::nullopt;
  return DependencyFile{path->get<std::string>(), *size, sha256->get<std::string>()};
}

}  // namespace

std::optional<BackupHeader> read_backup_header(std::string_view bytes) {
  // The parser would quietly skip a byte-order mark; only JSON white space may lead.
  if (bytes.empty() || !(is_json_white_space(bytes.front()) || bytes.front() == '{' || bytes.front() == '[')) {
    return std::nullopt;
  }
  HeaderReader reader;
  // The last argument makes the parse strict, so anything but white space after the value fails
  // it.
  const bool parsed = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader,
                                                nlohmann::json::input_format_t::json, true);
  // An object without "toVersion" parses well, so the fields seen must be checked separately.
  if (!parsed || !reader.complete()) return std::nullopt;
  return reader.header;
}

std::optional<std::vector<DependencyFile>> read_dependency_files(const nlohmann::json& files) {
  // An empty array is valid and gives an empty list, which is distinct from no value.
  if (!files.is_array()) return std::nullopt;
  std::vector<DependencyFile> entries;
  entries.reserve(files.size());
  for (const auto& entry : files) {
    auto file = read_dependency_file(entry);
    if (!file) return std::nullopt;
    entries.push_back(std::move(*file));
  }
  return entries;
}

std::optional<nlohmann::json> find_plugin_dependency(const nlohmann::json& section) {
  // A section that is not an object and one without the key give the same empty answer.
  if (!section.is_object()) return std::nullopt;
  const auto found = section.find("@opencode-ai/plugin");
  if (found == section.end()) return std::nullopt;
  return *found;
}

}  // namespace tarnwey::update
