/*
 * Walks the data directory recursively and gathers the relative paths a backup should copy. Each
 * entry is first tested by name and position below the root against the left-out rules, and only
 * the survivors have their metadata read. Folders recurse into the same list and files are
 * appended to it. Entries arrive in directory order, so the backup copy sorts the list afterwards
 * with the comparison at the end.
 */
#include "desktop_update/backup_walk.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "common/bounded_file.h"
#include "common/text.h"

namespace tarnwey::update {
namespace {

constexpr std::array<std::string_view, 6> top_level_left_out{
    "webview", ".updates", "app.lock", "desktop-runtime.json", "update-shutdown.json", "desktop-auth-token.txt"};
constexpr std::array<std::string_view, 3> dependency_names{"node_modules", ".tarnwey-plugin-dependencies",
                                                           ".tarnwey-plugin-dependencies-files.json"};

std::vector<std::string> components(const std::filesystem::path& relative) {
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.native());
  return parts;
}

// The length must match exactly, so only the folder itself qualifies, not what lies below it:
// "engine/config/opencode" has 3 parts and matches from 1, "engine/accounts/a1/config/opencode"
// has 5 and matches from 3.
bool is_engine_config_folder(const std::vector<std::string>& parts) {
  const auto tail_is_config = [&](std::size_t from) {
    return parts.size() == from + 2 && parts[from] == "config" && parts[from + 1] == "opencode";
  };
  if (parts.empty() || parts[0] != "engine") return false;
  if (tail_is_config(1)) return true;
  return parts.size() >= 2 && parts[1] == "accounts" && tail_is_config(3);
}

// `rest` is the index of the part to test: 1 directly in the engine folder, 3 inside an account,
// as in "engine/accounts/a1/temp". The accounts folder itself is kept.
bool left_out_in_engine(const std::vector<std::string>& parts) {
  if (parts.empty() || parts[0] != "engine") return false;
  std::size_t rest = 1;
  if (parts.size() > 1 && parts[1] == "accounts") {
    if (parts.size() <= 2) return false;
    rest = 3;
  }
  return parts.size() > rest && (parts[rest] == "cache" || parts[rest] == "temp");
}

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return is_valid_utf8(name) && std::ranges::find(names, name) != names.end();
}

}  // namespace

std::expected<void, UpdateError> collect_backup_files(const std::filesystem::path& root,
                                                      const std::filesystem::path& folder,
                                                      std::vector<std::filesystem::path>& list,
                                                      const DependencyCheck& dependencies) {
  const std::filesystem::path folder_relative = folder.lexically_relative(root);
  // Asked once per folder, before it is listed. An empty `dependencies` is never called and leaves
  // nothing out.
  const bool leaves_out_dependencies =
      !folder_relative.empty() && is_engine_config_folder(components(folder_relative)) && dependencies &&
      dependencies(folder);

  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return std::unexpected(UpdateError::backup_failed);
  for (const std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) return std::unexpected(UpdateError::backup_failed);
    const std::filesystem::path path = listing->path();
    const std::filesystem::path relative = path.lexically_relative(root);
    const auto parts = components(relative);
    if (relative.empty() || parts.front() == "..") return std::unexpected(UpdateError::backup_failed);
    // These name tests come before the metadata is read, so a left-out entry that is a link or
    // socket does not fail the walk.
    if (parts.size() == 1 && is_one_of(parts.front(), top_level_left_out)) continue;
    if (left_out_in_engine(parts)) continue;
    if (leaves_out_dependencies && is_one_of(path.filename().native(), dependency_names)) continue;

    const auto metadata = link_free_metadata(path);
    if (!metadata) return std::unexpected(UpdateError::backup_failed);
    if (metadata->is_directory) {
      if (auto walked = collect_backup_files(root, path, list, dependencies); !walked) return walked;
      if (list.size() > max_backup_files) return std::unexpected(UpdateError::backup_failed);
    } else {
      list.push_back(relative);
      if (list.size() > max_backup_files) return std::unexpected(UpdateError::backup_failed);
    }
  }
  // A failed increment turns the iterator into the end one, which leaves the loop without reaching
  // the check inside it.
  if (error) return std::unexpected(UpdateError::backup_failed);
  return {};
}

bool backup_path_less(const std::filesystem::path& left, const std::filesystem::path& right) {
  // Comparing name by name keeps a folder's content together: "a/b" sorts before "a-b", though '-'
  // is a lower byte than '/'.
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                      [](const std::filesystem::path& a, const std::filesystem::path& b) {
                                        return a.native() < b.native();
                                      });
}

}  // namespace tarnwey::update
