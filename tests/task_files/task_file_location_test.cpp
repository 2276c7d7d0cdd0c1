/*
 * Checks how a path given for a task file is judged, turned into a file URL and matched to a
 * browser. The Windows rules run on any system, because the volume, the environment and the file
 * probe are passed in as callbacks that also record what was asked. The rules of this system run
 * against real files, links and pipes in a temporary folder. Round trips through GIO and the
 * picker's parser check that a URL leads back to the very path it was made from.
 */
#include <gio/gio.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "common/text.h"
#include "support/test_support.h"
#include "task_files/task_file_location.h"

namespace tarnwey {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr auto invalid = TaskFileMessage::invalid_path;
constexpr auto missing = TaskFileMessage::not_found;

// ---- Windows ----

// The entries a Windows volume holds here, and how often the check looked at one.
struct FakeVolume {
  // The transparent comparison lets the reader search by string_view without building a string.
  std::map<std::string, WindowsEntry, std::less<>> entries;
  int reads = 0;
  // The reader keeps a pointer to this volume, which must outlive it. A look at a path with no
  // entry is counted too.
  WindowsAttributeReader reader() {
    return [this](std::string_view path) -> std::optional<WindowsEntry> {
      ++reads;
      auto found = entries.find(path);
      if (found == entries.end()) return std::nullopt;
      return found->second;
    };
  }
};

// A count of 0 says the text of the path alone decided; 1 says the entry had to be looked at,
// once.
struct WindowsCase {
  std::string path;
  EntryKind kind;
  PathCheck expected;
  int reads;  // file-system looks the check may make
};

TEST(WindowsTaskFilePath, FollowsTheGrammarBeforeTouchingTheVolume) {
  FakeVolume volume;
  // An entry of {} sets neither flag and so stands for a plain file. The spellings with "/" and
  // with "." have entries of their own, so they are found whether the check looks up the text as
  // given or a tidied form.
  volume.entries = {
      {R"(C:\Users\me\report.pdf)", {}},
      {"C:/Users/me/report.pdf", {}},
      {R"(C:\Users\me\.\report.pdf)", {}},
      {R"(C:\Users\me)", {.directory = true}},
      {R"(C:\Users\me\link.pdf)", {.reparse_point = true}},
      {R"(C:\Users\me\junction)", {.directory = true, .reparse_point = true}},
      // Present, so that only the grammar can refuse them.
      {"C:report.pdf", {}},
      {R"(\Users\me\report.pdf)", {}},
      {R"(\\server\share\report.pdf)", {}},
      {R"(\\?\C:\Users\me\report.pdf)", {}},
      {R"(C:\Users\me\..\me\report.pdf)", {}},
      {R"(C:\Users\me\report.pdf:stream)", {}},
  };
  // The order of the rules shows in the read counts. A path with ".." or a stream name is refused
  // with 0 reads although its entry exists, while a link or the wrong kind needs 1. The control
  // characters are written as ordinary literals because a raw string would keep the backslash;
  // U+0085 arrives as two UTF-8 bytes, so a test of single bytes below 0x20 would miss it.
  const std::vector<WindowsCase> cases = {
      {R"(C:\Users\me\report.pdf)", EntryKind::file, std::nullopt, 1},
      {"C:/Users/me/report.pdf", EntryKind::file, std::nullopt, 1},
      {R"(C:\Users\me\.\report.pdf)", EntryKind::file, std::nullopt, 1},
      {R"(C:\Users\me\report.pdf)", EntryKind::folder, invalid, 1},
      {R"(C:\Users\me)", EntryKind::folder, std::nullopt, 1},
      {R"(C:\Users\me)", EntryKind::file, invalid, 1},
      {R"(C:\Users\me\link.pdf)", EntryKind::file, invalid, 1},
      {R"(C:\Users\me\junction)", EntryKind::folder, invalid, 1},
      {R"(C:\Users\me\gone.pdf)", EntryKind::file, missing, 1},
      {"C:report.pdf", EntryKind::file, invalid, 0},
      {R"(\Users\me\report.pdf)", EntryKind::file, invalid, 0},
      {"report.pdf", EntryKind::file, invalid, 0},
      {R"(\\server\share\report.pdf)", EntryKind::file, invalid, 0},
      {R"(\\?\C:\Users\me\report.pdf)", EntryKind::file, invalid, 0},
      {R"(\\.\C:\Users\me\report.pdf)", EntryKind::file, invalid, 0},
      {R"(C:\Users\me\..\me\report.pdf)", EntryKind::file, invalid, 0},
      {"..", EntryKind::folder, invalid, 0},
      {".", EntryKind::folder, invalid, 0},
      {R"(C:\Users\me\report.pdf:stream)", EntryKind::file, invalid, 0},
      {"C:\\Users\\me\\re\tport.pdf", EntryKind::file, invalid, 0},
      {"C:\\Users\\me\\report.pdf\n", EntryKind::file, invalid, 0},
      {"C:\\Users\\me\\re\u0085port.pdf", EntryKind::file, invalid, 0},
      {"C:\\Users\\me\\re\x7Fport.pdf", EntryKind::file, invalid, 0},
  };
  for (const auto& [path, kind, expected, reads] : cases) {
    SCOPED_TRACE(path);
    // One volume serves all the cases, so the count starts again for each.
    volume.reads = 0;
    EXPECT_EQ(validate_windows_task_file_path(path, kind, volume.reader()), expected);
    EXPECT_EQ(volume.reads, reads);
  }
}

TEST(WindowsTaskFilePath, FileUrlsEncodeEachComponent) {
  // Escapes are made per UTF-8 byte: "文" is the three bytes E6 96 87 and becomes %E6%96%87. The
  // separators turn into "/" and are not escaped.
  EXPECT_EQ(windows_file_url(R"(C:\Users\文档\Report 1.pdf)"),
            "file:///C:/Users/%E6%96%87%E6%A1%A3/Report%201.pdf");
  // A lower-case drive letter comes out in upper case.
  EXPECT_EQ(windows_file_url(R"(c:\Users\me\a b#1.pdf)"), "file:///C:/Users/me/a%20b%231.pdf");
  EXPECT_EQ(windows_file_url("C:/x/\"`{}<>?%^!.txt"), "file:///C:/x/%22%60%7B%7D%3C%3E%3F%25^!.txt");
  // A network share and a path relative to a drive's current folder have no URL here.
  EXPECT_EQ(windows_file_url(R"(\\server\share\a.pdf)"), std::nullopt);
  EXPECT_EQ(windows_file_url("C:a.pdf"), std::nullopt);
}

TEST(WindowsBrowserLookup, JoinsEachBaseFolderInOrder) {
  std::map<std::string, std::string, std::less<>> variables;
  std::vector<std::string> asked, probed;
  std::vector<std::string> files;
  // Each name is noted before the lookup, so variables that are not set show up in the list as
  // well.
  const EnvironmentReader environment = [&](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  const FileProbe is_file = [&](const std::string& path) {
    probed.push_back(path);
    return std::ranges::find(files, path) != files.end();
  };

  // One base folder lacks the trailing separator and the other has it. The expected probes show a
  // backslash added to the first and none doubled in the second.
  variables = {{"ProgramFiles", R"(C:\Program Files)"}, {"LOCALAPPDATA", R"(C:\Users\me\AppData\Local\)"}};
  files = {R"(C:\Users\me\AppData\Local\Google/Chrome/Application/chrome.exe)"};
  EXPECT_EQ(find_windows_browser_executable("chrome", environment, is_file), files.front());
  EXPECT_EQ(probed, (std::vector<std::string>{R"(C:\Program Files\Google/Chrome/Application/chrome.exe)", files.front()}));
  // The unset "ProgramFiles(x86)" is asked for in its turn but yields no probe, which is why three
  // names lead to only two probed files.
  EXPECT_EQ(asked, (std::vector<std::string>{"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"}));

  // A relative base folder is never looked into.
  probed.clear();
  variables = {{"ProgramFiles(x86)", "Programs"}};
  EXPECT_EQ(find_windows_browser_executable("edge", environment, is_file), std::nullopt);
  EXPECT_TRUE(probed.empty());

  asked.clear();
  // "Chrome" differs from a known id only in case, so ids have to match exactly.
  for (const char* id : {"Chrome", "firefox", ""}) {
    EXPECT_EQ(find_windows_browser_executable(id, environment, is_file), std::nullopt) << id;
  }
  EXPECT_TRUE(asked.empty()) << "an unknown id reads nothing";
}

// ---- this system ----

TEST(TaskFilePath, RefusesLinksSpecialFilesAndTheWrongKind) {
  TempDir dir;
  write_file(dir / "report.pdf", "x");
  std::filesystem::create_directory(dir / "folder");
  // Both links lead to something that would pass by itself, so a refusal can only come from the
  // link.
  std::filesystem::create_symlink(dir / "report.pdf", dir / "file-link");
  std::filesystem::create_directory_symlink(dir / "folder", dir / "folder-link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string root = dir.path().string();
  // The path through "folder/.." leads to an existing file and is still refused, so ".." is judged
  // by its text and not by where it ends up. A doubled slash, a "." and a slash after a folder are
  // accepted. What is absent gives a different answer from what is present but of the wrong kind.
  const std::vector<std::tuple<std::string, EntryKind, PathCheck>> cases = {
      {root + "/report.pdf", EntryKind::file, std::nullopt},
      {root + "/./report.pdf", EntryKind::file, std::nullopt},
      {root + "//report.pdf", EntryKind::file, std::nullopt},
      {root + "/report.pdf", EntryKind::folder, invalid},
      {root + "/folder", EntryKind::folder, std::nullopt},
      {root + "/folder/", EntryKind::folder, std::nullopt},
      {root + "/folder", EntryKind::file, invalid},
      {root + "/file-link", EntryKind::file, invalid},
      {root + "/folder-link", EntryKind::folder, invalid},
      {root + "/fifo", EntryKind::file, invalid},
      {"/dev/null", EntryKind::file, invalid},
      {root + "/gone.pdf", EntryKind::file, missing},
      {root + "/gone", EntryKind::folder, missing},
      {root + "/folder/../report.pdf", EntryKind::file, invalid},
      {"report.pdf", EntryKind::file, invalid},
      {"", EntryKind::file, invalid},
      {root + "/re\tport.pdf", EntryKind::file, invalid},
      {root + "/report.pdf\n", EntryKind::file, invalid},
      {root + "/re\u0085port.pdf", EntryKind::file, invalid},
      // ":" names no stream here, so it is an ordinary character.
      {root + "/report.pdf:stream", EntryKind::file, missing},
  };
  for (const auto& [path, kind, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(validate_task_file_path(path, kind), expected);
  }
}

TEST(TaskFilePath, FileUrlsEncodeEachComponent) {
  EXPECT_EQ(file_url_of_path("/home/me/a b#1.pdf"), "file:///home/me/a%20b%231.pdf");
  EXPECT_EQ(file_url_of_path("/home/文档/Report 1.pdf"), "file:///home/%E6%96%87%E6%A1%A3/Report%201.pdf");
  // A backslash is part of a name here and is escaped, whereas ":" ";" and "@" stay as they are.
  EXPECT_EQ(file_url_of_path("/x/a\\b:c;d@e.txt"), "file:///x/a%5Cb:c;d@e.txt");
  // URL parsers may read "c|" as a drive letter, so the bar is escaped. The "%" of a literal "%41"
  // becomes %25, or the name would decode to "A".
  EXPECT_EQ(file_url_of_path("/c|/x%41?y.pdf"), "file:///c%7C/x%2541%3Fy.pdf");
  EXPECT_EQ(file_url_of_path("relative.pdf"), std::nullopt);
}

// Whether a URL parser keeps every byte of the URL's path as it stands: nothing it would read as
// a separator, a query, a fragment or a drive letter's ":", and each "%" the start of an escape.
bool path_kept_as_written(std::string_view url) {
  // Only the scheme and the slashes of the empty host are cut off, so the rest starts with the
  // path's own "/".
  const std::string_view path = url.substr(std::string_view("file://").size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      // The bound catches an escape cut short at the end: for "%4" the length is 2 and i is 0, so
      // i + 2 reaches the length and the path is refused.
      if (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(path[i + 2])))
        return false;
      // Together with the loop's own step this passes the whole three-byte escape.
      i += 2;
    } else if (!is_plain_url_path_byte(path[i]) || path[i] == '|') {
      return false;
    }
  }
  return true;
}

// The path GIO reads out of a file URL; empty when it reads none.
std::string gio_path_of(const std::string& url) {
  // GIO returns an object even for a URL it cannot use; the failure shows only as a null path,
  // which must not reach the string constructor. The path and the object both belong to the
  // caller.
  GFile* file = g_file_new_for_uri(url.c_str());
  gchar* path = g_file_get_path(file);
  std::string text(path ? path : "");
  g_free(path);
  g_object_unref(file);
  return text;
}

TEST(TaskFilePath, AFileUrlNamesTheCheckedPathAndNoOther) {
  TempDir dir;
  const std::string root = dir.path().string();
  // Nothing is created under these names, as only the text is converted. Each one holds something
  // a URL parser could take for syntax. "%2e%2e", for instance, would be read as ".." and climb a
  // folder if its percent signs were not escaped.
  const std::vector<std::string> names = {
      "a\\..\\b.pdf", "a\\b.txt", "100%.pdf", "%2e%2e", "x%2Fy.md", "a#b.png", "a?b=c.json", "a b.csv",
      "报告 1.pdf", "ü.md", "c|", "c:", "semi;colon@at.txt", "quote\"back`tick{}<>^.log", "\\", "..\\..",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const std::string path = root + "/" + name + "/file.pdf";
    const auto url = file_url_of_path(path);
    // The lines after this dereference the URL, so the test has to stop here when there is none.
    ASSERT_TRUE(url);
    EXPECT_TRUE(path_kept_as_written(*url)) << *url;
    // Two independent readers must both give back the path, so a mistake shared by the writer and
    // one parser still shows.
    EXPECT_EQ(local_path_of_picker_answer(*url), path) << *url;
    EXPECT_EQ(gio_path_of(*url), path) << *url;
  }
}

TEST(TaskFilePath, ABackslashInANameIsAnOrdinaryCharacterOfIt) {
  TempDir dir;
  // Beside a name that would be "b.pdf" if "\\" were a separator, here a link that never passes.
  write_file(dir / "a\\..\\b.pdf", "x");
  write_file(dir / "target.pdf", "y");
  std::filesystem::create_symlink(dir / "target.pdf", dir / "b.pdf");
  const std::string path = (dir / "a\\..\\b.pdf").string();
  // The dots lie inside a single component, so this is no climbing path and the plain file passes.
  EXPECT_EQ(validate_task_file_path(path, EntryKind::file), std::nullopt);
  EXPECT_EQ(validate_task_file_path((dir / "b.pdf").string(), EntryKind::file), invalid);
  EXPECT_TRUE(has_browser_extension(path));
  const auto url = file_url_of_path(path);
  ASSERT_TRUE(url);
  // Browsers treat a raw backslash in a file URL as "/", which would turn this name into a path to
  // the link beside it.
  EXPECT_EQ(url->find('\\'), std::string::npos) << *url;
  EXPECT_TRUE(url->ends_with("/a%5C..%5Cb.pdf")) << *url;
  EXPECT_EQ(gio_path_of(*url), path) << *url;
}

TEST(BrowserExtension, IgnoresAsciiCaseOnlyOnTheLastComponent) {
  // A slash at the end is skipped, so "/x/y.txt/" counts as a .txt name. A name that only starts
  // with a dot has no extension, and "archive.tar.gz" is judged by "gz" alone. With a backslash as
  // an ordinary character, "a.pdf\" has the extension "pdf\", which is not known.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.JPEG", true},         {"b.webp", true},   {"/x/Report.PDF", true}, {"/x/y.txt/", true},
      {".md", false},           {"c.", false},      {"d", false},            {"e.markdown", false},
      {"page.html", false},     {"archive.tar.gz", false}, {"/x/..", false}, {"/x.pdf/file", false},
      {"", false},              {"/x/a\\.pdf", true},  {"/x/a.pdf\\", false},   {"/x/a.pdf\\..", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(has_browser_extension(path), expected) << path;
}

TEST(WindowsBrowserExtension, TakesTheLastComponentAfterEitherSeparator) {
  // The same text can be judged differently from the test above: here a backslash at the end is a
  // separator and is skipped, so "a.pdf\" counts as a PDF.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"(C:\x\notes.Md)", true}, {"C:/x/a.PDF", true},        {R"(C:\x\a.pdf\)", true}, {R"(C:\x.pdf\file)", false},
      {R"(C:\x\.md)", false},    {R"(C:\x\a.pdf\..)", false}, {"", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(has_windows_browser_extension(path), expected) << path;
}

// Runs the browser search over a search path made up by the test, with the real check for
// executables. GoogleTest builds a new fixture for each test, so the folder, the read count and
// the probed list start out empty.
class BrowserLookup : public ::testing::Test {
 protected:
  void make_executable(const std::filesystem::path& path, bool executable = true) {
    std::filesystem::create_directories(path.parent_path());
    write_file(path, "#!/bin/sh\n");
    // Setting the mode outright makes the result independent of the process's umask.
    std::filesystem::permissions(path, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
  }
  std::optional<std::string> find(std::string_view id, std::string search_path) {
    return find_browser_executable(
        id,
        [&]() -> std::optional<std::string> {
          ++path_reads;
          return search_path;
        },
        [&](const std::string& candidate) {
          // Candidates are noted before they are judged, so the rejected ones are in the list too.
          probed.push_back(candidate);
          return is_executable_file(candidate);
        });
  }
  TempDir dir;
  int path_reads = 0;
  std::vector<std::string> probed;
};

TEST_F(BrowserLookup, OnlyExecutableFilesInAbsoluteEntriesCount) {
  // A folder normally carries execute bits as well, so a check of the bits alone would take this
  // one for a program.
  std::filesystem::create_directories(dir / "a" / "google-chrome");
  make_executable(dir / "b" / "google-chrome", false);
  make_executable(dir / "c" / "google-chrome");
  const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string();
  // The entries in turn are relative, a folder of the right name, empty, a file without execute
  // permission, and the real one. Only the last gives a result; the empty entry, which shells take
  // as the current folder, is passed over.
  EXPECT_EQ(find("chrome", "relative:" + a + "::" + b + ":" + c), c + "/google-chrome");
  for (const auto& candidate : probed) EXPECT_EQ(candidate.front(), '/') << "a relative entry is never looked into";
  EXPECT_EQ(find("chrome", a + ":" + b), std::nullopt);
  EXPECT_EQ(find("edge", c), std::nullopt);
}

TEST_F(BrowserLookup, PrefersTheStableNameAndFollowsLinks) {
  make_executable(dir / "real" / "edge-binary");
  make_executable(dir / "a" / "microsoft-edge");
  std::filesystem::create_directories(dir / "b");
  std::filesystem::create_symlink(dir / "real" / "edge-binary", dir / "b" / "microsoft-edge-stable");
  // The stable name wins although its folder comes second, so each name is tried in all folders
  // before the next name. The answer is the link's own path and not its target.
  EXPECT_EQ(find("edge", (dir / "a").string() + ":" + (dir / "b").string()), (dir / "b" / "microsoft-edge-stable").string());
}

TEST_F(BrowserLookup, UnknownIdsLookAtNothing) {
  // An executable that "chrome" would find is present, so an empty answer comes from the id and
  // not from an empty folder.
  make_executable(dir / "google-chrome");
  for (const char* id : {"Chrome", "firefox", "", "choose"}) EXPECT_EQ(find(id, dir.path().string()), std::nullopt) << id;
  EXPECT_EQ(path_reads, 0);
  EXPECT_TRUE(probed.empty());
}

TEST(PickerAnswer, BecomesALocalPathOrNothing) {
  // The scheme is matched without regard to case, and "localhost" counts as this machine while
  // another host does not. An escape must be two hex digits, must not give a zero byte, and the
  // decoded bytes must be valid UTF-8. A plain path has to be absolute and valid UTF-8 too.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/home/me/out file.txt", "/home/me/out file.txt"},
      {"file:///home/me/out%20file%23.txt", "/home/me/out file#.txt"},
      {"FILE://localhost/tmp/x", "/tmp/x"},
      {"file:///tmp/%E6%96%87", "/tmp/文"},
      {"sftp://host/x", std::nullopt},
      {"file://host/x", std::nullopt},
      {"file:///tmp/%FF", std::nullopt},
      {"file:///tmp/%00", std::nullopt},
      {"file:///tmp/%zz", std::nullopt},
      {"/tmp/\xFF", std::nullopt},
      {"out.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [answer, expected] : cases) EXPECT_EQ(local_path_of_picker_answer(answer), expected) << answer;
}

}  // namespace
}  // namespace tarnwey
