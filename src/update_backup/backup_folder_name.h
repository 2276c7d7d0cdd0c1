#pragma once
// Plain release versions and the names of backup folders ("0.1.35-to-0.1.36-<stamp>").
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwey::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Release versions without pre-release parts order by their numbers alone.
  auto operator<=>(const Version&) const = default;
};

// A plain release version: three dot-separated decimal numbers, each fitting 64 bits, without
// leading zeros, pre-release or build parts, and nothing else in the text.
std::optional<Version> parse_canonical_version(std::string_view text);

struct BackupFolderVersions {
  std::string from_version;
  std::string to_version;
  bool operator==(const BackupFolderVersions&) const = default;
};

// Recognises a backup folder by its name (at most 160 bytes): from-version, "-to-", a newer
// to-version, "-" and a positive decimal stamp below 2^128; gives the two versions as written.
std::optional<BackupFolderVersions> parse_backup_folder_name(std::string_view name);

}  // namespace tarnwey::update
