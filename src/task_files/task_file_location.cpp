/*
 * Decides which path texts may be handed to the desktop, finds a browser to open them with, and
 * converts between local paths and file URLs. Unix and Windows rules stand side by side and share
 * the component splitter, the escaping and the browser table; the Windows functions reach the
 * system only through the callables passed to them. In open_path_with the steps run in order:
 * validate the path, check its extension, look up the executable, build the URL.
 * local_path_of_picker_answer goes the other way, from a picker's URL or path to a local path. The
 * shared data is constant, so the functions keep no state between calls.
 */
#include "task_files/task_file_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "common/text.h"

namespace tarnwey {
namespace {

// Components after splitting at any of `separators`; empty and "." components drop out.
std::vector<std::string_view> components_of(std::string_view path, std::string_view separators) {
  // The parts are views into `path`, so the text behind it must outlive them. "/a//b/./" gives "a"
  // and "b".
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // `start` may equal the size, where substr still yields an empty part; after the last part it
  // becomes size + 1 and the loop ends.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of(separators, start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Matches whole components only: "a..b" is an ordinary name and passes.
bool has_dot_dot(const std::vector<std::string_view>& parts) {
  return std::ranges::find(parts, std::string_view("..")) != parts.end();
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_windows_separator(char c) { return c == '\\' || c == '/'; }
bool is_drive(std::string_view part) { return part.size() == 2 && is_ascii_letter(part[0]) && part[1] == ':'; }

// A drive with its root, or a UNC, verbatim or device prefix (refused later for lacking a drive).
bool is_windows_absolute(std::string_view path) {
  if (path.size() >= 3 && is_drive(path.substr(0, 2)) && is_windows_separator(path[2])) return true;
  return path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1]);
}

// A byte of a file path's component that its URL carries as an escape: whatever the URL parser
// would not keep as it stands ("\" would become a separator to it, "?" and "#" would end the
// path), "%", which would start an escape, "/", and "|", which after a drive letter it reads as
// ":". The URL then names exactly the component, whichever the system.
bool needs_escape(char byte) { return !is_plain_url_path_byte(byte) || byte == '%' || byte == '/' || byte == '|'; }

void append_encoded(std::string& url, std::string_view component) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char c : component) {
    if (needs_escape(c)) {
      // Without the unsigned cast a byte above 0x7F could be negative and index `hex` out of
      // range. "%" is 0x25 and becomes "%25"; "|" is 0x7C and becomes "%7C".
      const auto byte = static_cast<unsigned char>(c);
      url += '%';
      url += hex[byte >> 4];
      url += hex[byte & 0x0F];
    } else {
      url += c;
    }
  }
}

struct BrowserEntry {
  std::string_view id;
  std::string_view windows_relative;            // below a base folder
  std::array<std::string_view, 2> unix_names;  // in the order they are looked for
};

// The order here is the order of browser_ids, and so of the list file_applications answers.
constexpr std::array<BrowserEntry, 2> browser_table = {{
    {"chrome", "Google/Chrome/Application/chrome.exe", {"google-chrome-stable", "google-chrome"}},
    {"edge", "Microsoft/Edge/Application/msedge.exe", {"microsoft-edge-stable", "microsoft-edge"}},
}};

const BrowserEntry* find_browser_entry(std::string_view id) {
  for (const auto& entry : browser_table) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Lower case and without the dot, because shows_in_browser compares against a lowered extension.
constexpr std::array<std::string_view, 12> browser_extensions = {"md",  "txt", "log", "csv", "tsv",  "json",
                                                                  "pdf", "png", "jpg", "jpeg", "gif", "webp"};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict: an escape that is cut short or not hexadecimal, such as "%4" or "%zz", fails the whole
// text instead of passing through. "%00" does decode to a NUL byte, which the caller has to
// refuse.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Bytes outside A to Z stay as they are, so UTF-8 sequences survive and the locale plays no part.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Whether the last of a path's components has an extension a browser shows (ASCII case ignored).
bool shows_in_browser(const std::vector<std::string_view>& parts) {
  if (parts.empty() || parts.back() == "..") return false;
  const std::string_view name = parts.back();
  const std::size_t dot = name.rfind('.');
  // Refuses names without a dot, names whose only dot leads (".md") and names that end in one
  // ("notes."). Only the last dot counts, so "a.tar.PDF" is judged as "pdf".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  const std::string extension = ascii_lower(name.substr(dot + 1));
  return std::ranges::find(browser_extensions, std::string_view(extension)) != browser_extensions.end();
}

}  // namespace

std::string_view to_string(TaskFileMessage message) {
  switch (message) {
    case TaskFileMessage::invalid_path: return "文件路径无效。";
    case TaskFileMessage::not_found: return "文件不存在，请刷新后重试。";
    case TaskFileMessage::cannot_open_file: return "无法打开文件，请检查默认应用或另存后打开。";
    case TaskFileMessage::cannot_open_folder: return "无法打开文件夹，请检查目录是否存在。";
    case TaskFileMessage::cannot_reveal: return "无法打开文件所在文件夹。";
    case TaskFileMessage::cannot_open_chooser: return "无法打开应用选择器。";
    case TaskFileMessage::not_browser_format: return "此格式不适合使用浏览器打开，请选择默认应用。";
    case TaskFileMessage::browser_not_found: return "未找到所选应用，请使用默认应用或选择其他应用。";
    case TaskFileMessage::cannot_start_application: return "无法启动所选应用。";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn when a new message lacks its text.
  return "文件路径无效。";
}

PathCheck validate_windows_task_file_path(std::string_view path, EntryKind kind,
                                          const WindowsAttributeReader& read_attributes) {
  // Being absolute guarantees at least two characters, which makes reading path[0] below valid.
  // That later look at path[0] is needed because "\\C:\x" splits into "C:" and "x" and would
  // otherwise pass for a drive path.
  if (!is_windows_absolute(path) || has_control_character(path)) return TaskFileMessage::invalid_path;
  const auto parts = components_of(path, "\\/");
  if (has_dot_dot(parts)) return TaskFileMessage::invalid_path;
  // A UNC, verbatim ("\\?\") or device ("\\.\") path names no drive, whatever follows.
  if (is_windows_separator(path[0]) || parts.empty() || !is_drive(parts.front())) return TaskFileMessage::invalid_path;
  // Starts after the drive, whose own colon is legitimate. A later colon, as in "C:\a.txt:b",
  // names an alternate stream of a file rather than a file.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].find(':') != std::string_view::npos) return TaskFileMessage::invalid_path;
  }
  // Comes after every check on the text, so a path refused for its form is never looked up.
  const auto entry = read_attributes(path);
  if (!entry) return TaskFileMessage::not_found;
  if (entry->reparse_point || entry->directory != (kind == EntryKind::folder)) return TaskFileMessage::invalid_path;
  return std::nullopt;
}

std::optional<std::string> windows_file_url(std::string_view path) {
  const auto parts = components_of(path, "\\/");
  if (parts.empty() || !is_drive(parts.front()) || !is_windows_absolute(path)) return std::nullopt;
  std::string url = "file:///";
  url += static_cast<char>(std::toupper(static_cast<unsigned char>(parts.front()[0])));
  url += ':';
  if (parts.size() == 1) url += '/';
  for (std::size_t i = 1; i < parts.size(); ++i) {
    url += '/';
    append_encoded(url, parts[i]);
  }
  return url;
}

bool has_windows_browser_extension(std::string_view path) { return shows_in_browser(components_of(path, "\\/")); }

std::optional<std::string> find_windows_browser_executable(std::string_view id, const EnvironmentReader& environment,
                                                           const FileProbe& is_file) {
  const BrowserEntry* entry = find_browser_entry(id);
  if (!entry) return std::nullopt;
  // The first base folder that holds the program wins; a variable that is unset is skipped.
  for (const std::string_view variable : {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"}) {
    const auto base = environment(variable);
    if (!base) continue;
    std::string joined = *base;
    if (joined.empty() || !is_windows_separator(joined.back())) joined += '\\';
    joined += entry->windows_relative;
    // Drops relative bases. An empty variable joins to a path with a single leading separator,
    // which is not absolute either.
    if (!is_windows_absolute(joined)) continue;
    if (is_file(joined)) return joined;
  }
  return std::nullopt;
}

PathCheck validate_task_file_path(std::string_view path, EntryKind kind) {
  if (path.empty() || path.front() != '/' || has_control_character(path)) return TaskFileMessage::invalid_path;
  if (has_dot_dot(components_of(path, "/"))) return TaskFileMessage::invalid_path;
  struct stat entry {};
  // Any lstat failure answers not_found, a folder that may not be searched included. The copy into
  // a string supplies the terminating NUL that a view does not promise.
  if (::lstat(std::string(path).c_str(), &entry) != 0) return TaskFileMessage::not_found;
  // A link never passes, whatever it points at; nor does a FIFO, socket or device, which an
  // application opening it could block on.
  const bool right_kind = kind == EntryKind::folder ? S_ISDIR(entry.st_mode) : S_ISREG(entry.st_mode);
  if (!right_kind) return TaskFileMessage::invalid_path;
  return std::nullopt;
}

std::optional<std::string> file_url_of_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  const auto parts = components_of(path, "/");
  std::string url = "file://";
  if (parts.empty()) url += '/';
  for (const auto part : parts) {
    url += '/';
    append_encoded(url, part);
  }
  return url;
}

std::optional<std::string> find_browser_executable(std::string_view id, const SearchPathReader& search_path,
                                                   const FileProbe& is_executable) {
  const BrowserEntry* entry = find_browser_entry(id);
  if (!entry) return std::nullopt;
  // `folders` holds views into this string, so it has to stay alive until the search ends.
  const auto value = search_path();
  if (!value) return std::nullopt;
  // Only absolute entries: an empty or relative one names the current folder, which is nobody's
  // choice of browser.
  std::vector<std::string_view> folders;
  for (const auto folder : components_of(*value, ":")) {
    if (folder.front() == '/') folders.push_back(folder);
  }
  // Names are the outer loop, so the first name in any folder beats the second name in an earlier
  // one. With "/opt/bin:/usr/bin", google-chrome-stable in /usr/bin is chosen over google-chrome
  // in /opt/bin.
  for (const auto name : entry->unix_names) {
    for (const auto folder : folders) {
      std::string candidate(folder);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (is_executable(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_browser_executable(std::string_view id) {
  return find_browser_executable(
      id,
      []() -> std::optional<std::string> {
        const char* value = std::getenv("PATH");
        // Building a string from a null pointer is undefined, so an unset PATH is answered as none
        // and no browser is found.
        if (!value) return std::nullopt;
        return std::string(value);
      },
      is_executable_file);
}

bool is_executable_file(const std::string& path) {
  struct stat entry {};
  // stat follows links, unlike the check on task files, so a browser installed as a link to its
  // real program is accepted.
  if (::stat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return false;
  // Both tests are needed: POSIX lets access grant X_OK to a privileged process even when no
  // execute bit is set, while the bits alone do not tell whether this user may run the file.
  return (entry.st_mode & 0111) != 0 && ::access(path.c_str(), X_OK) == 0;
}

const std::vector<std::string_view>& browser_ids() {
  // Built once, on the first call; the ids view string literals, so the returned reference and its
  // elements stay valid for later callers.
  static const std::vector<std::string_view> ids = [] {
    std::vector<std::string_view> all;
    for (const auto& entry : browser_table) all.push_back(entry.id);
    return all;
  }();
  return ids;
}

bool has_browser_extension(std::string_view path) { return shows_in_browser(components_of(path, "/")); }

std::optional<std::string> local_path_of_picker_answer(std::string_view answer) {
  std::optional<std::string> path;
  if (!answer.empty() && answer.front() == '/') {
    path = std::string(answer);
  } else {
    constexpr std::string_view scheme = "file://";
    if (answer.size() < scheme.size() || ascii_lower(answer.substr(0, scheme.size())) != scheme) return std::nullopt;
    const std::string_view rest = answer.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string host = ascii_lower(rest.substr(0, slash));
    // Another host would name a file on a different machine, and dropping the host would turn it
    // into an unrelated local path.
    if (!host.empty() && host != "localhost") return std::nullopt;
    const std::string_view encoded = rest.substr(slash);
    // Checked before decoding: a raw "?" or "#" starts a query or fragment, while "%3F" and "%23"
    // belong to the file's name and must pass.
    if (encoded.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    path = percent_decoded(encoded);
  }
  // Applies to both forms. A NUL, which "%00" can produce, would end the path early in any C call
  // and so name a different file.
  if (!path || !is_valid_utf8(*path) || path->find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace tarnwey
