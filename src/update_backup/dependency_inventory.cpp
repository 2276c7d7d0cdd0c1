/*
 * Decides whether a folder's installed plugin dependencies are still exactly what was recorded
 * about them. It reads the recorded inventory, compares its fingerprint with the marker file,
 * takes the one declared plugin version from "package.json", then walks "node_modules" and hashes
 * each file against its record. The small reads come first, so a malformed record is refused
 * before any hashing starts. Failed reads and broken rules all end in the same plain false,
 * without a reason. The helpers share no state: the listed files go by value into the walk, which
 * crosses them off.
 */
#include "update_backup/dependency_inventory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "common/bounded_file.h"
#include "common/strict_json.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "update_backup/backup_records.h"
#include "update_backup/sha256_stream.h"

namespace tarnwey::update {
namespace {

constexpr std::size_t max_inventory_bytes = 32 * 1024 * 1024;
constexpr std::size_t max_package_json_bytes = 1024 * 1024;
constexpr std::size_t max_inventory_files = 200000;
// Counts files and folders together, and the count is raised before it is compared: entry 400001
// still passes and entry 400002 ends the walk with false.
constexpr std::size_t max_entries_met = 400001;
// Both paths are written as the inventory writes them, relative to the folder with forward
// slashes, because they are looked up as keys among the listed files.
constexpr std::string_view plugin_index = "node_modules/@opencode-ai/plugin/dist/index.js";
constexpr std::string_view plugin_manifest = "node_modules/@opencode-ai/plugin/package.json";

bool is_lower_hex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The two modes differ in the parser alone: the inventory goes through the strict one, the
// "package.json" files through the ordinary one with exceptions switched off, where a syntax error
// gives a discarded value. Both refuse a link and anything over `limit`.
std::optional<nlohmann::json> read_json(const std::filesystem::path& path, std::size_t limit, bool strict) {
  const auto bytes = read_bounded_file(path, {.max_bytes = limit, .links = LinkPolicy::refuse, .require_utf8 = false});
  if (!bytes) return std::nullopt;
  if (strict) {
    auto parsed = parse_strict_json(*bytes);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
  }
  auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

bool path_follows_rules(std::string_view path) {
  // "node_modules/" is 13 bytes long. That text alone passes here but is refused below, because
  // the part after its last slash is empty.
  if (path.size() < 13 || !path.starts_with("node_modules/")) return false;
  if (path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) return false;
  if (has_control_character(path)) return false;
  std::size_t start = 0;
  // Checks one component per round: "node_modules/a//b" fails at the empty third part,
  // "node_modules/../x" at the second. The last component is checked before the loop returns true.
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

// Gives a version only when the plugin is the sole dependency: "dependencies" must have exactly
// one member, and the other three groups must be absent or empty objects. The text is returned as
// declared, so a range such as "^1.2.3" will not equal an installed "1.2.3" later.
std::optional<std::string> declared_version(const std::filesystem::path& folder) {
  const auto package = read_json(folder / "package.json", max_package_json_bytes, false);
  if (!package || !package->is_object()) return std::nullopt;
  const auto dependencies = package->find("dependencies");
  if (dependencies == package->end() || !dependencies->is_object() || dependencies->size() != 1) return std::nullopt;
  const auto plugin = find_plugin_dependency(*dependencies);
  if (!plugin || !plugin->is_string()) return std::nullopt;
  for (const char* name : {"devDependencies", "optionalDependencies", "peerDependencies"}) {
    if (!empty_or_absent(*package, name)) return std::nullopt;
  }
  return plugin->get<std::string>();
}

// Compares size first, which spares hashing a file that cannot match, then the content. The
// metadata is taken before and after reading, so a file whose size or write time changed meanwhile
// is refused even if the bytes read gave the right digest.
bool file_matches(const std::filesystem::path& path, const DependencyFile& entry) {
  const auto before = link_free_metadata(path);
  if (!before || before->is_directory || before->size != entry.bytes) return false;
  // The path may name something else by now. O_NOFOLLOW refuses a link as the last component,
  // O_NONBLOCK keeps the open from waiting on a FIFO, and the fstat below looks at what was really
  // opened.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  Sha256Stream digest;
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::uint64_t read_bytes = 0;
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    read_bytes += static_cast<std::uint64_t>(n);
    // Stops as soon as more bytes arrive than were recorded, so a file that keeps growing cannot
    // hold the loop.
    if (read_bytes > entry.bytes || !digest.update({buffer.data(), static_cast<std::size_t>(n)})) return false;
  }
  const auto after = link_free_metadata(path);
  if (!after || read_bytes != entry.bytes || after->size != entry.bytes || after->last_write_time != before->last_write_time)
    return false;
  // A failed digest gives an empty text, which cannot equal the recorded one: the caller has
  // already required 64 hexadecimal digits.
  return digest.finish_hex() == entry.sha256;
}

// Every file under "node_modules" must be listed, and match; every listed file must be found.
bool installed_files_match(const std::filesystem::path& folder, std::map<std::string, DependencyFile> listed) {
  const auto root = link_free_metadata(folder / "node_modules");
  if (!root || !root->is_directory) return false;
  // Folders still to be visited. A stack instead of recursion keeps deep trees off the call stack.
  // Folders need no record of their own, so an empty one is accepted.
  std::vector<std::filesystem::path> stack{folder / "node_modules"};
  std::size_t met = 0;
  while (!stack.empty()) {
    const std::filesystem::path current = std::move(stack.back());
    stack.pop_back();
    std::error_code error;
    std::filesystem::directory_iterator listing(current, error);
    if (error) return false;
    for (const std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
      if (error || ++met > max_entries_met) return false;
      const std::filesystem::path path = listing->path();
      const auto metadata = link_free_metadata(path);
      if (!metadata) return false;
      if (metadata->is_directory) {
        stack.push_back(path);
        continue;
      }
      // Turns "<folder>/node_modules/a/b.js" into "node_modules/a/b.js", the form of the keys in
      // `listed`.
      const std::string relative = path.lexically_relative(folder).generic_string();
      if (!is_valid_utf8(relative)) return false;
      const auto found = listed.find(relative);
      if (found == listed.end() || !file_matches(path, found->second)) return false;
      // Crossing off each match leaves the files that were recorded but not met, so an empty map
      // at the end means none is missing.
      listed.erase(found);
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop without
    // another look at `error`. Without this check a partly read folder would count as complete.
    if (error) return false;
  }
  return listed.empty();
}

}  // namespace

bool build_dependency_inventory(const std::filesystem::path& folder) {
  const auto inventory = read_json(folder / ".tarnwey-plugin-dependencies-files.json", max_inventory_bytes, true);
  if (!inventory || !inventory->is_object() || inventory->size() != 3) return false;
  const auto schema = inventory->find("schemaVersion");
  const auto fingerprint = inventory->find("fingerprint");
  const auto files_value = inventory->find("files");
  if (schema == inventory->end() || fingerprint == inventory->end() || files_value == inventory->end()) return false;
  // Only schema version 1 is accepted.
  if (unsigned_at_most(*schema, 0xffffffffu) != 1u || !fingerprint->is_string()) return false;
  const std::string fingerprint_text = fingerprint->get<std::string>();
  if (!is_lower_hex(fingerprint_text, 64)) return false;
  const auto files = read_dependency_files(*files_value);
  if (!files || files->empty() || files->size() > max_inventory_files) return false;

  const auto marker = read_bounded_file(folder / ".tarnwey-plugin-dependencies",
                                        {.max_bytes = 64, .links = LinkPolicy::refuse, .require_utf8 = false});
  // The marker must be the 64 digits and nothing else; even a closing line feed would make it
  // differ.
  if (!marker || *marker != fingerprint_text) return false;
  const auto declared = declared_version(folder);
  if (!declared) return false;

  std::map<std::string, DependencyFile> listed;
  for (const auto& file : *files) {
    if (!path_follows_rules(file.path) || !is_lower_hex(file.sha256, 64)) return false;
    // A path listed twice is refused, since the walk could cross off only one record for it.
    if (!listed.emplace(file.path, file).second) return false;
  }
  // Must come before the walk, which takes the map over by move.
  if (!listed.contains(std::string(plugin_index)) || !listed.contains(std::string(plugin_manifest))) return false;
  if (!installed_files_match(folder, std::move(listed))) return false;

  // The manifest is known to be listed, and the walk has matched it to its record. What remains is
  // that its version equals the declared one, compared as text.
  const auto installed = read_json(folder / plugin_manifest, max_package_json_bytes, false);
  if (!installed || !installed->is_object()) return false;
  const auto version = installed->find("version");
  return version != installed->end() && version->is_string() && version->get<std::string>() == *declared;
}

}  // namespace tarnwey::update
