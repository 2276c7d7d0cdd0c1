#pragma once
// Walking below a folder without ever following a link: every folder is opened relative to its
// parent without following links. Removal of a tree unlinks a link met anywhere itself; opening
// a path refuses a link at any of its components, not only at the last.
#include <expected>
#include <filesystem>
#include <string_view>

#include "common/unique_fd.h"

namespace tarnwey {

// Removes the entry `name` of the folder `parent` with everything below it. true when the entry
// is gone (also when there was none); false when something stayed.
bool remove_tree_link_free(const std::filesystem::path& parent, std::string_view name);

// The folder that holds the last component of `relative` below `root`, opened component by
// component without following links; every component but the last must be a folder. The root is
// taken as given. Fails with the system's error code (ELOOP for a link on the way, ENOTDIR for a
// component that is no folder, ENOENT for one that is missing).
std::expected<UniqueFd, int> open_parent_link_free(const std::filesystem::path& root, const std::filesystem::path& relative);

}  // namespace tarnwey
