#pragma once
// Which files of the data directory a pre-update backup copies.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <vector>

#include "desktop_update/update_error.h"

namespace tarnwey::update {

inline constexpr std::size_t max_backup_files = 200000;

// Answers whether an engine configuration folder's plugin dependencies are exactly those its
// records describe (then they are left out of the backup).
using DependencyCheck = std::function<bool(const std::filesystem::path& folder)>;

// Appends the path (relative to `root`) of every file below `folder` that the backup copies.
// Left out: "webview", ".updates", "app.lock", "desktop-runtime.json", "update-shutdown.json" and
// "desktop-auth-token.txt" at the top; "cache" and "temp" directly in "engine" and in each of its
// accounts; and an engine configuration folder's installed dependencies when `dependencies`
// confirms them. Anything else that is not a plain file or folder (a link, FIFO, socket or
// device), an unlistable folder, or more than `max_backup_files` files fails the walk with
// "update_backup_failed". Links are never followed.
std::expected<void, UpdateError> collect_backup_files(const std::filesystem::path& root,
                                                      const std::filesystem::path& folder,
                                                      std::vector<std::filesystem::path>& list,
                                                      const DependencyCheck& dependencies);

// Path order: component by component, each name compared byte by byte, a prefix first.
bool backup_path_less(const std::filesystem::path& left, const std::filesystem::path& right);

}  // namespace tarnwey::update
