/*
 * Builds a child's search path in two steps: split the inherited value into entries behind the new
 * first one, then join them again. The POSIX form drops empty entries, while the Windows form
 * keeps them and handles quotes.
 */
#include "platform/search_path.h"

#include <string_view>
#include <vector>

namespace tarnwey::platform {

std::expected<std::string, std::string> join_search_path_posix(const std::filesystem::path& first,
                                                               const std::optional<std::string>& inherited) {
  std::vector<std::string> entries{first.string()};
  if (inherited) {
    std::string_view rest = *inherited;
    while (true) {
      const auto colon = rest.find(':');
      const auto entry = rest.substr(0, colon);
      if (!entry.empty()) entries.emplace_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  std::string joined;
  for (const auto& entry : entries) {
    if (entry.empty()) continue;
    // Splitting removed the colons from inherited entries, so only `first` can fail here. With
    // `/a` in front, `/b::/c` becomes `/a:/b:/c`.
    if (entry.find(':') != std::string::npos) return std::unexpected("path segment contains separator `:`");
    if (!joined.empty()) joined += ':';
    joined += entry;
  }
  return joined;
}

std::expected<std::string, std::string> join_search_path_windows(const std::string& first,
                                                                 const std::optional<std::string>& inherited) {
  std::vector<std::string> entries{first};
  std::string current;
  bool quoted = false;
  for (const char c : inherited.value_or("")) {
    if (c == '"') {
      // An unclosed quote makes the rest of the value one entry, semicolons included.
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // Pushed even when empty, so `C:\a` with no inherited value gives `C:\a;`.
  entries.push_back(std::move(current));

  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    if (entry.find('"') != std::string::npos) return std::unexpected("path segment contains `\"`");
    // Tests the index, not whether `joined` is empty, so an empty first entry still gets its
    // separator.
    if (i > 0) joined += ';';
    if (entry.find(';') != std::string::npos) {
      joined += '"';
      joined += entry;
      joined += '"';
    } else {
      joined += entry;
    }
  }
  return joined;
}

}  // namespace tarnwey::platform
