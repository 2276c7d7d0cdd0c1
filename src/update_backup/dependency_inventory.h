#pragma once
// Whether an engine configuration folder still holds exactly the plugin dependencies that the
// local service recorded beside them; only then may the backup leave them out.
#include <filesystem>

namespace tarnwey::update {

// False for anything missing, unreadable, malformed, over its bound or different; never fails.
bool build_dependency_inventory(const std::filesystem::path& folder);

}  // namespace tarnwey::update
