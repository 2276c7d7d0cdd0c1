/*
 * Rebuilds the process tree from the stat files under /proc and kills what lies below a given
 * process. A listing is read entry by entry, not as one snapshot, so processes may end, start or
 * change parent meanwhile. The kill therefore reads each process again once it is pinned.
 */
#include "platform/linux/process_tree.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/pinned_process.h"

namespace tarnwey::platform {
namespace {

// The whole name must parse: "123" gives 123, while "self" or "12a" gives none and is skipped by
// the listing.
std::optional<pid_t> number(std::string_view text) {
  pid_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A process that ends between the listing and the read is left out.
std::vector<ProcessEntry> all_processes() {
  std::vector<ProcessEntry> entries;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const auto pid = number(item.path().filename().native());
    if (!pid) continue;
    if (auto entry = read_process(*pid)) entries.push_back(*entry);
  }
  return entries;
}

}  // namespace

// The command name sits in parentheses and may itself hold any character, so the fields are
// read after the last ')': state, then parent.
std::optional<ProcessEntry> read_process(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  // In "7 (a) b) S 1" the last ')' leaves " S 1": state 'S', parent 1.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  ProcessEntry entry{.pid = pid};
  if (!(fields >> entry.state >> entry.parent)) return std::nullopt;
  return entry;
}

std::vector<ProcessEntry> descendants_of(pid_t root) {
  const auto entries = all_processes();
  std::vector<ProcessEntry> found;
  const auto known = [&](pid_t pid) {
    return pid == root || std::ranges::find(found, pid, &ProcessEntry::pid) != found.end();
  };
  // Parents may be listed after their children: grow until nothing more joins.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& entry : entries) {
      // With root 10 and the listing 30 (parent 20), 20 (parent 10), the first pass adds 20, the
      // second 30, and the third adds nothing and ends the loop. Skipping known ids keeps an entry
      // from joining twice, which would keep the loop going.
      if (!known(entry.pid) && known(entry.parent)) {
        found.push_back(entry);
        grew = true;
      }
    }
  }
  return found;
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : all_processes()) {
    if (entry.parent == parent) found.push_back(entry.pid);
  }
  return found;
}

std::vector<pid_t> kill_descendants(pid_t root, std::span<const pid_t> skip) {
  std::vector<pid_t> reached;
  for (const auto& listed : descendants_of(root)) {
    if (std::ranges::find(skip, listed.pid) != skip.end()) continue;
    const auto pinned = pin_process(listed.pid);
    if (!pinned) continue;
    // Read only after pinning: with a pidfd, the parent checked here and the signal below then
    // concern the same process, even if the id is freed in between.
    const auto now = read_process(listed.pid);
    if (!now || now->parent != listed.parent) continue;
    (void)send_signal(*pinned, SIGKILL);
    reached.push_back(listed.pid);
  }
  return reached;
}

}  // namespace tarnwey::platform
