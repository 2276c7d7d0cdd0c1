/*
 * Checks how the interface language and theme are read from two small text files in a data folder,
 * and how the theme is written back. Each test builds its own temporary folder, puts a file,
 * folder, link or FIFO in it, and compares the answer. Whatever is absent, unreadable or not an
 * exact known word must come out as the default, zh-CN or the system theme, never as an error.
 * Writing goes through a temporary file beside the real one, so a failed write must leave the
 * earlier choice readable.
 */
#include "localisation/ui_preferences.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarnwey {
namespace {

using testing::TempDir;
using testing::write_file;

struct LanguageCase {
  const char* name;
  std::string content;
  const char* expected;
};

// GoogleTest finds this by argument lookup and prints the case's name when a check fails, rather
// than the bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class ReadUiLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ReadUiLanguage, FileContent) {
  TempDir dir;
  write_file(dir / "ui-language.txt", GetParam().content);
  EXPECT_EQ(read_ui_language(dir.path()), GetParam().expected);
}

// Surrounding white space is trimmed, a no-break space included, but a byte order mark is not, and
// the word must match in case. The size limit counts bytes before trimming: "en" plus 62 spaces is
// 64 bytes and is read, while 63 spaces make 65 and give the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadUiLanguage,
    ::testing::Values(LanguageCase{"plain", "en", "en"}, LanguageCase{"line_end", "en\n", "en"},
                      LanguageCase{"spaces", " en ", "en"}, LanguageCase{"crlf_nbsp", "\xC2\xA0" "en\r\n", "en"},
                      LanguageCase{"upper", "EN", "zh-CN"}, LanguageCase{"region", "en-US", "zh-CN"},
                      LanguageCase{"word", "english", "zh-CN"}, LanguageCase{"bom", "\xEF\xBB\xBF" "en", "zh-CN"},
                      LanguageCase{"chinese", "zh-CN", "zh-CN"},
                      LanguageCase{"oversized", "en" + std::string(63, ' '), "zh-CN"},
                      LanguageCase{"at_cap", "en" + std::string(62, ' '), "en"},
                      LanguageCase{"invalid_utf8", "en\xff", "zh-CN"}),
    [](const auto& info) { return info.param.name; });

TEST(ReadUiLanguage, DefaultsForWhatIsNotAReadableFile) {
  TempDir dir;
  EXPECT_EQ(read_ui_language(dir.path()), "zh-CN");  // absent
  std::filesystem::create_directory(dir / "ui-language.txt");
  EXPECT_EQ(read_ui_language(dir.path()), "zh-CN");  // a folder

  // A new folder is needed because the name is already taken by a directory in the first one. No
  // writer ever opens the FIFO, so a plain blocking open for reading would hang the test here.
  TempDir fifo_dir;
  ASSERT_EQ(::mkfifo((fifo_dir / "ui-language.txt").c_str(), 0600), 0);
  EXPECT_EQ(read_ui_language(fifo_dir.path()), "zh-CN");  // a FIFO: answered at once, never blocks
  ASSERT_EQ(::mkfifo((fifo_dir / "ui-theme.txt").c_str(), 0600), 0);
  EXPECT_EQ(read_ui_theme(fifo_dir.path()), UiTheme::system);
}

TEST(ReadUiLanguage, FollowsALinkToARegularFile) {
  TempDir dir;
  write_file(dir / "elsewhere.txt", "en");
  std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "ui-language.txt");
  EXPECT_EQ(read_ui_language(dir.path()), "en");
}

TEST(ReadUiTheme, Words) {
  const std::pair<std::string, UiTheme> cases[] = {
      {"light", UiTheme::light}, {"dark\n", UiTheme::dark}, {" system ", UiTheme::system},
      {"Dark", UiTheme::system}, {"", UiTheme::system},     {"blue", UiTheme::system}};
  for (const auto& [content, expected] : cases) {
    TempDir dir;
    write_file(dir / "ui-theme.txt", content);
    EXPECT_EQ(read_ui_theme(dir.path()), expected) << content;
  }
  TempDir empty;
  EXPECT_EQ(read_ui_theme(empty.path()), UiTheme::system);
}

TEST(WriteUiTheme, WritesTheWordWithoutLineEnd) {
  TempDir dir;
  ASSERT_TRUE(write_ui_theme(dir.path(), UiTheme::dark).has_value());
  EXPECT_EQ(testing::read_file(dir / "ui-theme.txt"), "dark");
  EXPECT_FALSE(std::filesystem::exists(dir / "ui-theme.tmp"));
  EXPECT_EQ(read_ui_theme(dir.path()), UiTheme::dark);
}

TEST(WriteUiTheme, FailedTemporaryLeavesTheOldFile) {
  TempDir dir;
  write_file(dir / "ui-theme.txt", "light");
  // A directory under the temporary file's name makes the write fail before the real file is
  // touched.
  std::filesystem::create_directory(dir / "ui-theme.tmp");
  auto written = write_ui_theme(dir.path(), UiTheme::dark);
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error());
  EXPECT_EQ(testing::read_file(dir / "ui-theme.txt"), "light");
}

}  // namespace
}  // namespace tarnwey
