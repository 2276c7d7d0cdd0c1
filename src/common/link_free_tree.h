#pragma once
// Removal of a folder tree that never follows a link: every folder is opened relative to its
// parent without following links, and a link met anywhere is unlinked itself.
#include <filesystem>
#include <string_view>

namespace tarnwey {

// Removes the entry `name` of the folder `parent` with everything below it. true when the entry
// is gone (also when there was none); false when something stayed.
bool remove_tree_link_free(const std::filesystem::path& parent, std::string_view name);

}  // namespace tarnwey
