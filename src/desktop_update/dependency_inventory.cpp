/*
 * Decides whether the "node_modules" tree of a folder still matches an inventory file kept beside
 * it, by path, size and SHA-256. check_dependency_inventory reads the inventory, compares its
 * fingerprint with a marker file, takes the declared plugin version from "package.json", and gives
 * the listed files to a walk over the disk that strikes off what it finds. The plugin's own
 * manifest is read for its version after the walk has matched it. Any failed step answers false,
 * and no state outlives a call.
 */
#include "desktop_update/dependency_inventory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "common/bounded_file.h"
#include "common/sha256.h"
#include "common/strict_json.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "desktop_update/backup_records.h"

namespace tarnwey::update {
namespace {

constexpr std::string_view plugin_index = "node_modules/@opencode-ai/plugin/dist/index.js";
constexpr std::string_view plugin_manifest = "node_modules/@opencode-ai/plugin/package.json";

// A file that cannot be read and text that does not parse both end as nullopt. The inventory takes
// the strict parser and the "package.json" files the other; the two report failure differently,
// one with an empty result and one with a discarded value.
std::optional<nlohmann::json> read_json(const std::filesystem::path& path, std::size_t limit, bool strict) {
  const auto bytes = read_bounded_file(path, {.max_bytes = limit, .links = LinkPolicy::refuse, .require_utf8 = false});
  if (!bytes) return std::nullopt;
  if (strict) {
    auto parsed = parse_strict_json(*bytes);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
  }
  auto parsed = parse_json_bounded(*bytes);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

bool path_follows_rules(std::string_view path) {
  // The prefix is 13 characters long. The bare "node_modules/" passes this test and fails below at
  // the empty part after its slash, as "node_modules/../x" does at its second part.
  if (path.size() < 13 || !path.starts_with("node_modules/")) return false;
  // On Windows a backslash separates folders and a colon marks a drive or stream, so either could
  // make the path mean another place than its slash-separated parts show.
  if (path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) return false;
  if (has_control_character(path)) return false;
  std::size_t start = 0;
  for (;;) {
    const auto end = path.find('/', start);
    const auto part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool empty_or_absent(const nlohmann::json& package, const char* name) {
  const auto found = package.find(name);
  return found == package.end() || (found->is_object() && found->empty());
}

std::optional<std::string> declared_version(const std::filesystem::path& folder, std::size_t max_bytes) {
  const auto package = read_json(folder / "package.json", max_bytes, false);
  if (!package || !package->is_object()) return std::nullopt;
  const auto dependencies = package->find("dependencies");
  // Exactly one dependency is accepted, so the plugin's version describes the whole group; a
  // second entry fails even with the plugin present.
  if (dependencies == package->end() || !dependencies->is_object() || dependencies->size() != 1) return std::nullopt;
  const auto plugin = find_plugin_dependency(*dependencies);
  if (!plugin || !plugin->is_string()) return std::nullopt;
  for (const char* name : {"devDependencies", "optionalDependencies", "peerDependencies"}) {
    if (!empty_or_absent(*package, name)) return std::nullopt;
  }
  return plugin->get<std::string>();
}

bool file_matches(const std::filesystem::path& path, const DependencyFile& entry, std::vector<std::uint8_t>& buffer) {
  const auto read = read_unchanged_file(path, buffer, {.max_bytes = entry.bytes, .opened = {}, .piece = {}});
  return read && read->bytes == entry.bytes && read->sha256 == entry.sha256;
}

// Every file under "node_modules" must be listed, and match; every listed file must be found.
bool installed_files_match(const std::filesystem::path& folder, std::map<std::string, DependencyFile> listed,
                           std::size_t max_entries) {
  const auto root = link_free_metadata(folder / "node_modules");
  if (!root || !root->is_directory) return false;
  std::vector<std::filesystem::path> stack{folder / "node_modules"};
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::size_t met = 0;
  while (!stack.empty()) {
    const std::filesystem::path current = std::move(stack.back());
    stack.pop_back();
    std::error_code error;
    std::filesystem::directory_iterator listing(current, error);
    if (error) return false;
    for (const std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
      if (error || ++met > max_entries) return false;
      const std::filesystem::path path = listing->path();
      const auto metadata = link_free_metadata(path);
      if (!metadata) return false;
      if (metadata->is_directory) {
        stack.push_back(path);
        continue;
      }
      // Taken relative to the folder and with forward slashes, as in "node_modules/a/b.js", so
      // that it can equal a key of the list.
      const std::string relative = path.lexically_relative(folder).generic_string();
      if (!is_valid_utf8(relative)) return false;
      const auto found = listed.find(relative);
      if (found == listed.end() || !file_matches(path, found->second, buffer)) return false;
      listed.erase(found);
    }
    // A failed increment makes the iterator equal to the end, which leaves the loop as if the
    // folder were read through; without this test its remaining entries would go unseen.
    if (error) return false;
  }
  return listed.empty();
}

}  // namespace

bool check_dependency_inventory(const std::filesystem::path& folder, const DependencyLimits& limits) {
  const auto inventory = read_json(folder / ".tarnwey-plugin-dependencies-files.json", limits.inventory_bytes, true);
  if (!inventory || !inventory->is_object() || inventory->size() != 3) return false;
  const auto schema = inventory->find("schemaVersion");
  const auto fingerprint = inventory->find("fingerprint");
  const auto files_value = inventory->find("files");
  if (schema == inventory->end() || fingerprint == inventory->end() || files_value == inventory->end()) return false;
  if (unsigned_at_most(*schema, 0xffffffffu) != 1u || !fingerprint->is_string()) return false;
  const std::string fingerprint_text = fingerprint->get<std::string>();
  if (!is_lower_hex(fingerprint_text, 64)) return false;
  const auto files = read_dependency_files(*files_value);
  if (!files || files->empty() || files->size() > limits.files) return false;

  const auto marker = read_bounded_file(folder / ".tarnwey-plugin-dependencies",
                                        {.max_bytes = 64, .links = LinkPolicy::refuse, .require_utf8 = false});
  // The marker has to hold the 64 hex digits alone; even a closing line feed makes it differ.
  if (!marker || *marker != fingerprint_text) return false;
  const auto declared = declared_version(folder, limits.package_json_bytes);
  if (!declared) return false;

  std::map<std::string, DependencyFile> listed;
  for (const auto& file : *files) {
    if (!path_follows_rules(file.path) || !is_lower_hex(file.sha256, 64)) return false;
    // A path listed twice fails here, since the map keeps the first entry and reports the second
    // as not inserted.
    if (!listed.emplace(file.path, file).second) return false;
  }
  // With both files listed, the walk below fails unless they are on disk with the recorded
  // content, so the manifest read afterwards is one that was matched.
  if (!listed.contains(std::string(plugin_index)) || !listed.contains(std::string(plugin_manifest))) return false;
  if (!installed_files_match(folder, std::move(listed), limits.entries)) return false;

  const auto installed = read_json(folder / plugin_manifest, limits.package_json_bytes, false);
  if (!installed || !installed->is_object()) return false;
  const auto version = installed->find("version");
  return version != installed->end() && version->is_string() && version->get<std::string>() == *declared;
}

// Runs the same check with the default limits; it reads the folder and writes nothing.
bool build_dependency_inventory(const std::filesystem::path& folder) { return check_dependency_inventory(folder, {}); }

}  // namespace tarnwey::update
