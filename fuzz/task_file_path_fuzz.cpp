// The task-file path grammar, both rules. The Windows check reads attributes only of a path on a
// drive that the grammar admits, and the answer follows what it read; this system's check admits
// only absolute, control-free paths without "..". A file URL names exactly the components of its
// path, and a picker's "file:" answer for that URL gives the path back.
#include <string>
#include <vector>

#include "common/text.h"
#include "fuzz_check.h"
#include "task_files/task_file_location.h"

namespace {

using namespace tarnwey;

// Components as the checks see them: split at the separators, empty and "." ones left out.
std::vector<std::string> components(std::string_view path, std::string_view separators) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || separators.find(path[i]) != std::string_view::npos) {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += path[i];
    }
  }
  return parts;
}

bool has_dot_dot(const std::vector<std::string>& parts) {
  for (const auto& part : parts) {
    if (part == "..") return true;
  }
  return false;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URL's path, its escapes undone; every byte left plain must be printable ASCII that needs
// no escape in a path component, and that a URL parser takes for itself alone: never "\", which
// it reads as "/", nor "|", which after a drive letter it reads as ":".
std::string decoded_url_path(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '%') {
      FUZZ_CHECK(i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0);
      out += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
      i += 2;
      continue;
    }
    FUZZ_CHECK(c > 0x20 && c < 0x7f && std::string_view("\"`#<>?{}\\|").find(c) == std::string_view::npos);
    out += c;
  }
  return out;
}

void check_windows(std::string_view path, unsigned char flags) {
  bool read = false;
  const WindowsAttributeReader reader = [&](std::string_view asked) -> std::optional<WindowsEntry> {
    read = true;
    FUZZ_CHECK(asked == path);
    if (flags & 1) return std::nullopt;
    return WindowsEntry{(flags & 2) != 0, (flags & 4) != 0};
  };
  const EntryKind kind = (flags & 8) ? EntryKind::folder : EntryKind::file;
  const PathCheck check = validate_windows_task_file_path(path, kind, reader);
  if (read) {
    // Only a drive path that the grammar admits is ever looked at.
    FUZZ_CHECK(path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
    FUZZ_CHECK(!has_control_character(path));
    const auto parts = components(path, "\\/");
    FUZZ_CHECK(!has_dot_dot(parts));
    for (std::size_t i = 1; i < parts.size(); ++i) FUZZ_CHECK(parts[i].find(':') == std::string::npos);
    const bool fits = !(flags & 1) && !(flags & 4) && ((flags & 2) != 0) == (kind == EntryKind::folder);
    FUZZ_CHECK(!check.has_value() == fits);
    FUZZ_CHECK(fits || check == ((flags & 1) ? TaskFileMessage::not_found : TaskFileMessage::invalid_path));
  } else {
    FUZZ_CHECK(check == TaskFileMessage::invalid_path);
  }

  const auto url = windows_file_url(path);
  if (!url) return;
  // "file:///" + upper-case drive + ":" + "/" + the other components, each escaped.
  FUZZ_CHECK(url->starts_with("file:///") && url->size() >= 11 && (*url)[8] >= 'A' && (*url)[8] <= 'Z' &&
             (*url)[9] == ':' && (*url)[10] == '/');
  const auto parts = components(path, "\\/");
  FUZZ_CHECK(!parts.empty() && (*url)[8] == static_cast<char>(parts.front()[0] & ~0x20));
  std::vector<std::string> rest(parts.begin() + 1, parts.end());
  std::vector<std::string> named;
  const std::string_view tail = std::string_view(*url).substr(11);
  if (!tail.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = tail.find('/', start);
      named.push_back(decoded_url_path(tail.substr(start, end == std::string_view::npos ? end : end - start)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  FUZZ_CHECK(named == rest);
}

void check_this_system(std::string_view path, unsigned char flags) {
  const EntryKind kind = (flags & 8) ? EntryKind::folder : EntryKind::file;
  const PathCheck check = validate_task_file_path(path, kind);
  if (!check || check == TaskFileMessage::not_found) {
    FUZZ_CHECK(path.starts_with('/') && !has_control_character(path) && !has_dot_dot(components(path, "/")));
  }
  if (!check && is_valid_utf8(path)) FUZZ_CHECK(local_path_of_picker_answer(path) == std::string(path));

  const auto url = file_url_of_path(path);
  FUZZ_CHECK(url.has_value() == path.starts_with('/'));
  if (!url) return;
  FUZZ_CHECK(url->starts_with("file:///"));
  const std::string decoded = decoded_url_path(std::string_view(*url).substr(7));
  std::string expected;
  for (const auto& part : components(path, "/")) expected += "/" + part;
  if (expected.empty()) expected = "/";
  FUZZ_CHECK(decoded == expected);
  // The picker reads the URL back into the path it names, unless that path cannot reach the page.
  const auto back = local_path_of_picker_answer(*url);
  const bool carriable = is_valid_utf8(expected) && expected.find('\0') == std::string::npos;
  FUZZ_CHECK(back.has_value() == carriable);
  if (back) FUZZ_CHECK(*back == expected);
}

void check_picker_answer(std::string_view answer) {
  const auto path = local_path_of_picker_answer(answer);
  if (!path) return;
  FUZZ_CHECK(is_valid_utf8(*path) && path->find('\0') == std::string::npos);
  if (answer.starts_with('/')) FUZZ_CHECK(*path == answer);
  // ASCII case never changes whether a browser shows the file.
  std::string upper(*path);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  FUZZ_CHECK(has_browser_extension(upper) == has_browser_extension(*path));
}

}  // namespace

// The first byte holds the flags (attributes the Windows reader answers, the kind asked for);
// the rest is the path.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0) return 0;
  const auto path = fuzz::as_text(data + 1, size - 1);
  check_windows(path, data[0]);
  check_this_system(path, data[0]);
  check_picker_answer(path);
  return 0;
}
