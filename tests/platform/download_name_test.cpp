/*
 * Checks the path chosen for a download: the suggestion is reduced to a plain file name inside the
 * folder, then numbered until nothing there has that name.
 */
#include "platform/download_name.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarnwey::platform {
namespace {

TEST(DownloadName, APlainFreeNameInTheFolder) {
  testing::TempDir dir;
  const struct {
    const char* suggested;
    const char* name;
  } cases[] = {
      {"export.json", "export.json"},
      {"../../etc/passwd", "passwd"},
      {"a\\b\\c.txt", "c.txt"},
      {".hidden", "hidden"},
      {"", "download"},
      {"..", "download"},
      {"line\nbreak.txt", "linebreak.txt"},
  };
  // Both slashes separate folders, and only the last part is kept. If nothing usable is left, the
  // name is `download`.
  for (const auto& c : cases) EXPECT_EQ(free_download_path(dir.path(), c.suggested), dir.path() / c.name) << c.suggested;
}

TEST(DownloadName, NeverATakenName) {
  testing::TempDir dir;
  testing::write_file(dir / "export.json", "mine");
  std::filesystem::create_symlink(dir / "missing", dir / "export (1).json");  // a dangling link is taken too
  // `export.json` and `export (1).json` are taken, so 2 is next; the number goes before the
  // extension.
  EXPECT_EQ(free_download_path(dir.path(), "export.json"), dir.path() / "export (2).json");
  testing::write_file(dir / "notes", "mine");
  EXPECT_EQ(free_download_path(dir.path(), "notes"), dir.path() / "notes (1)");
}

}  // namespace
}  // namespace tarnwey::platform
