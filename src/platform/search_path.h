#pragma once
// Joining a child's search path ("PATH") with a folder in front, in each system's manner. The
// backends pick the one their system uses.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tarnwey::platform {

// POSIX: entries joined with ":". Empty entries of the inherited value are dropped, since an
// empty entry means the current folder. An entry holding ":" cannot be joined.
std::expected<std::string, std::string> join_search_path_posix(const std::filesystem::path& first,
                                                               const std::optional<std::string>& inherited);

// Windows: the inherited value is split at ";" except inside double quotes, and the quotes are
// removed; an absent value counts as empty, which gives one empty entry. The entries, empty
// ones included, are joined with ";", an entry holding ";" written inside double quotes. An
// entry holding a double quote cannot be joined.
std::expected<std::string, std::string> join_search_path_windows(const std::string& first,
                                                                 const std::optional<std::string>& inherited);

}  // namespace tarnwey::platform
