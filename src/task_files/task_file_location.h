#pragma once
// Which task-file and project-folder paths may reach the desktop, which browsers can show a
// file, and the file URLs they receive. The Windows rules are pure functions with the file
// system handed in; the rules of this system (Linux) read the file system themselves.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwey {

enum class EntryKind { file, folder };

// The refusals and failures of the path commands, each one Chinese source text.
enum class TaskFileMessage {
  invalid_path,
  not_found,
  cannot_open_file,
  cannot_open_folder,
  cannot_reveal,
  cannot_open_chooser,
  not_browser_format,
  browser_not_found,
  cannot_start_application,
};
std::string_view to_string(TaskFileMessage message);

// none: accepted.
using PathCheck = std::optional<TaskFileMessage>;

// ---- Windows ----

// What the Windows check reads of an entry, without following a link.
struct WindowsEntry {
  bool directory = false;
  bool reparse_point = false;
};
// none: the attributes could not be read.
using WindowsAttributeReader = std::function<std::optional<WindowsEntry>(std::string_view path)>;

// Absolute, free of control characters and "..", on a drive letter (no UNC, "\\?\" or "\\.\"
// form) and without ":" after the drive; only then are the attributes read.
PathCheck validate_windows_task_file_path(std::string_view path, EntryKind kind,
                                          const WindowsAttributeReader& read_attributes);

// "file:///C:/..." with each component encoded; none when the path has no drive.
std::optional<std::string> windows_file_url(std::string_view path);

// Whether the last component, after "\" or "/", has an extension a browser shows (ASCII case
// ignored).
bool has_windows_browser_extension(std::string_view path);

// The Windows browser lookup: below the folders named by "ProgramFiles", "ProgramFiles(x86)"
// and "LOCALAPPDATA", in that order. An unknown id reads nothing.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;
using FileProbe = std::function<bool(const std::string& path)>;  // a file, links followed
std::optional<std::string> find_windows_browser_executable(std::string_view id, const EnvironmentReader& environment,
                                                           const FileProbe& is_file);

// ---- this system ----

// Begins with "/", holds no control character and no ".." component; then the entry itself
// (never a link's target) must exist and be a directory or a regular file as expected. The path
// is never rewritten.
PathCheck validate_task_file_path(std::string_view path, EntryKind kind);

// "file://" and the path, each component encoded; none for a path not beginning with "/". A URL
// parser reads back the very path: every byte it would take for more than itself ("\", "%",
// "?", "#", ...) is escaped.
std::optional<std::string> file_url_of_path(std::string_view path);

// The executable names of each browser id, looked for in the absolute entries of the search
// path. The search path is read at every call; an unknown id reads nothing.
using SearchPathReader = std::function<std::optional<std::string>()>;
std::optional<std::string> find_browser_executable(std::string_view id, const SearchPathReader& search_path,
                                                   const FileProbe& is_executable);
// The same with the process's "PATH" and a real look at each candidate.
std::optional<std::string> find_browser_executable(std::string_view id);

// A regular file (links followed) that this process may execute.
bool is_executable_file(const std::string& path);

// Whether the last component, after "/" ("\" is an ordinary character here), has an extension a
// browser shows (ASCII case ignored).
bool has_browser_extension(std::string_view path);

// ---- both ----

// The browser ids in the order the page lists them.
const std::vector<std::string_view>& browser_ids();

// A picker's answer as a local path: an absolute path as given, or the path a "file:" URL names.
// None for another kind of URL and for anything that is not valid UTF-8, which the page could
// not carry.
std::optional<std::string> local_path_of_picker_answer(std::string_view answer);

}  // namespace tarnwey
