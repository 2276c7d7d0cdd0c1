#include "platform/linux/process_tree.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tarnwey::platform {
namespace {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
};

std::optional<pid_t> number(std::string_view text) {
  pid_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "/proc/<pid>/stat": the command name sits in parentheses and may itself hold any character,
// so the fields are read after the last ')': state, then parent.
std::optional<ProcessEntry> read_entry(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  ProcessEntry entry{.pid = pid};
  if (!(fields >> state >> entry.parent)) return std::nullopt;
  return entry;
}

// A process that ends between the listing and the read is left out.
std::vector<ProcessEntry> all_processes() {
  std::vector<ProcessEntry> entries;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const auto pid = number(item.path().filename().native());
    if (!pid) continue;
    if (auto entry = read_entry(*pid)) entries.push_back(*entry);
  }
  return entries;
}

}  // namespace

std::vector<pid_t> descendants_of(pid_t root) {
  const auto entries = all_processes();
  std::vector<pid_t> found;
  const auto known = [&](pid_t pid) { return pid == root || std::ranges::find(found, pid) != found.end(); };
  // Parents may be listed after their children: grow until nothing more joins.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& entry : entries) {
      if (!known(entry.pid) && known(entry.parent)) {
        found.push_back(entry.pid);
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

}  // namespace tarnwey::platform
