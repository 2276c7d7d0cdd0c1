#pragma once
// Whether an engine configuration folder still holds exactly the plugin dependencies that the
// local service recorded beside them; only then may the backup leave them out.
#include <cstddef>
#include <filesystem>

namespace tarnwey::update {

// How much of a configuration folder the check reads at most.
struct DependencyLimits {
  std::size_t inventory_bytes = 32 * 1024 * 1024;  // the list of installed files
  std::size_t package_json_bytes = 1024 * 1024;    // each "package.json"
  std::size_t files = 200000;                      // files in the list
  std::size_t entries = 400001;                    // entries met below "node_modules"
};

// False for anything missing, unreadable, malformed, over its bound or different; never fails.
bool check_dependency_inventory(const std::filesystem::path& folder, const DependencyLimits& limits);
bool build_dependency_inventory(const std::filesystem::path& folder);

}  // namespace tarnwey::update
