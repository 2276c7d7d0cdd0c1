#pragma once
// Records of the backup that other code wrote: a backup manifest's header, and the plugin
// dependency inventory's file list and package section.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnwey::update {

struct BackupHeader {
  std::uint32_t schema_version = 0;
  std::string from_version;
  std::string to_version;
  bool operator==(const BackupHeader&) const = default;
};

// Reads the header of a whole "backup-manifest.json": an object with "schemaVersion" (unsigned
// 32-bit), "fromVersion" and "toVersion" (texts), each exactly once, every other member skipped
// whatever it holds; or an array of exactly these three values. Only tab, line feed, carriage
// return and space may surround the value.
std::optional<BackupHeader> read_backup_header(std::string_view bytes);

struct DependencyFile {
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
  bool operator==(const DependencyFile&) const = default;
};

// Reads the inventory's "files" value (from the strict JSON reader, which has already refused
// repeated keys): an array whose entries each have exactly "path", "bytes" and "sha256", or are
// arrays of these three values in this order. One bad entry refuses the whole list.
std::optional<std::vector<DependencyFile>> read_dependency_files(const nlohmann::json& files);

// The value stored under "@opencode-ai/plugin" (exact key) in a dependency section.
std::optional<nlohmann::json> find_plugin_dependency(const nlohmann::json& section);

}  // namespace tarnwey::update
