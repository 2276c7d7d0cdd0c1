/*
 * Exercises bounded reading, link-free metadata, atomic replacement and the text helpers, the file
 * parts against real files, links, FIFOs and folders in a fresh temporary folder. The reading
 * tests pin down which failure each kind of object gives. The writing tests follow one sequence:
 * the new text goes to a sibling ending in ".tmp", which is then moved over the target, so a
 * failure before the move leaves the old text in place.
 */
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "common/bounded_file.h"
#include "common/text.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using testing::TempDir;
using testing::read_file;
using testing::write_file;

// The cap is inclusive: the five bytes of "hello" pass with max_bytes 5 and are too_large with 4.
TEST(BoundedFile, ReadsRegularFilesWithinTheCap) {
  TempDir dir;
  write_file(dir / "a.txt", "hello");
  EXPECT_EQ(read_bounded_file(dir / "a.txt", {.max_bytes = 5}).value(), "hello");
  EXPECT_EQ(read_bounded_file(dir / "a.txt", {.max_bytes = 4}).error(), ReadFailure::too_large);
  EXPECT_EQ(read_bounded_file(dir / "missing", {.max_bytes = 4}).error(), ReadFailure::missing);
}

TEST(BoundedFile, ReadsToTheEndOfAFileThatHoldsMoreThanItsSizeSaid) {
  // A file of /proc tells the size 0 and holds more: what is there is read, never cut at the size
  // seen, and past the cap it is refused.
  const auto status = read_bounded_file("/proc/self/status", {.max_bytes = 1 << 20});
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("VmRSS"), std::string::npos);
  // With a reported size of 0 no check of the size could refuse this; the refusal has to come from
  // counting the bytes as they are read.
  EXPECT_EQ(read_bounded_file("/proc/self/status", {.max_bytes = 16}).error(), ReadFailure::too_large);
}

TEST(BoundedFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  // The FIFO has no writer, so an ordinary blocking open for reading would wait here for ever;
  // /dev/zero below would never reach an end.
  EXPECT_EQ(read_bounded_file(dir / "fifo", {.max_bytes = 64}).error(), ReadFailure::not_regular);
  EXPECT_EQ(read_bounded_file(dir / "folder", {.max_bytes = 64}).error(), ReadFailure::not_regular);
  EXPECT_EQ(read_bounded_file("/dev/zero", {.max_bytes = 64}).error(), ReadFailure::not_regular);
}

TEST(BoundedFile, LinksAreFollowedOrRefusedAsAsked) {
  TempDir dir;
  write_file(dir / "target", "x");
  std::filesystem::create_symlink(dir / "target", dir / "link");
  EXPECT_EQ(read_bounded_file(dir / "link", {.max_bytes = 8, .links = LinkPolicy::follow}).value(), "x");
  EXPECT_EQ(read_bounded_file(dir / "link", {.max_bytes = 8, .links = LinkPolicy::refuse}).error(), ReadFailure::link);
}

TEST(LinkFreeMetadata, GivesPlainFilesAndFoldersAndRefusesEverythingElse) {
  TempDir dir;
  write_file(dir / "file", "12345");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "file", dir / "link");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  std::filesystem::create_directory_symlink(dir / "folder", dir / "folder-link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  const auto file = link_free_metadata(dir / "file");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, 5u);
  EXPECT_FALSE(file->is_directory);
  EXPECT_TRUE(link_free_metadata(dir / "folder").value().is_directory);

  // The path's own object is judged, not what it leads to: a dangling link is a link and not
  // missing, and a link to a folder is no folder. A path that goes on below a plain file counts as
  // missing.
  const std::pair<std::filesystem::path, ReadFailure> refused[] = {
      {dir / "link", ReadFailure::link},          {dir / "dangling", ReadFailure::link},
      {dir / "folder-link", ReadFailure::link},   {dir / "fifo", ReadFailure::not_regular},
      {"/dev/null", ReadFailure::not_regular},    {dir / "missing", ReadFailure::missing},
      {dir / "file" / "below", ReadFailure::missing},
  };
  for (const auto& [path, failure] : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(link_free_metadata(path).error(), failure);
  }
}

TEST(BoundedFile, ChecksUtf8OnlyWhenAsked) {
  TempDir dir;
  write_file(dir / "bad", "\xff");
  // The byte 0xFF occurs nowhere in valid UTF-8. The check is on unless the caller turns it off,
  // as the first call shows by not naming it.
  EXPECT_EQ(read_bounded_file(dir / "bad", {.max_bytes = 8}).error(), ReadFailure::not_utf8);
  EXPECT_EQ(read_bounded_file(dir / "bad", {.max_bytes = 8, .require_utf8 = false}).value(), "\xff");
}

// Only the last extension changes, so the dot of ".updates" stays. Targets that differ only in
// their extension share one temporary: f.json and f.txt both go through f.tmp in the tests below.
TEST(AtomicFile, TemporaryReplacesTheExtension) {
  EXPECT_EQ(temporary_sibling("/d/ui-theme.txt"), "/d/ui-theme.tmp");
  EXPECT_EQ(temporary_sibling("/d/.updates/preferences.json"), "/d/.updates/preferences.tmp");
}

TEST(AtomicFile, WritesAndReplaces) {
  TempDir dir;
  write_file(dir / "f.json", "old");
  ASSERT_TRUE(write_file_atomically(dir / "f.json", "new", {.flush = true}).has_value());
  EXPECT_EQ(read_file(dir / "f.json"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "f.tmp"));
}

TEST(AtomicFile, TemporaryThatCannotBeWrittenLeavesTheTarget) {
  TempDir dir;
  write_file(dir / "f.txt", "old");
  // Root passes permission checks, so a read-only file would not stop the write.
  std::filesystem::create_directory(dir / "f.tmp");  // tests run as root: a folder is what blocks
  EXPECT_FALSE(write_file_atomically(dir / "f.txt", "new").has_value());
  EXPECT_EQ(read_file(dir / "f.txt"), "old");
}

// Every case must end the same way: the write succeeds, the file beside it keeps its text and the
// temporary name is free again. Whatever already has that name therefore has to be taken away, not
// opened and reused.
TEST(AtomicFile, WhatSitsAtTheTemporaryNeitherBlocksNorRedirectsTheWrite) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& elsewhere)> place;
  };
  const Case cases[] = {
      // No reader: a blocking open would hang.
      {"FIFO", [](const auto& temporary, const auto&) { ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0); }},
      {"symbolic link", [](const auto& temporary, const auto& elsewhere) {
         std::filesystem::create_symlink(elsewhere, temporary);
       }},
      // Opening it with truncation would empty the linked file.
      {"hard link", [](const auto& temporary, const auto& elsewhere) {
         std::filesystem::create_hard_link(elsewhere, temporary);
       }},
      {"stale temporary", [](const auto& temporary, const auto&) { write_file(temporary, "stale and longer"); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "f.txt", "old");
    write_file(dir / "elsewhere", "keep");
    c.place(dir / "f.tmp", dir / "elsewhere");
    ASSERT_TRUE(write_file_atomically(dir / "f.txt", "new").has_value()) << c.name;
    // In the stale case, writing over the old temporary without shortening it would give "newle
    // and longer".
    EXPECT_EQ(read_file(dir / "f.txt"), "new") << c.name;
    EXPECT_EQ(read_file(dir / "elsewhere"), "keep") << c.name;
    // symlink_status looks at the name itself, so a link left behind would be noticed even if it
    // led to nothing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "f.tmp"))) << c.name;
  }
}

// Both names matter, the target and its temporary. Nothing there or a folder passes, since only
// links and special files are refused; a folder at f.tmp still makes the write itself fail, as an
// earlier test shows.
TEST(AtomicFile, ReplaceTargetsMustBeLinkFreeWhereTheyAreThere) {
  TempDir dir;
  EXPECT_TRUE(replace_targets_are_link_free(dir / "f.json"));  // neither there
  write_file(dir / "f.json", "old");
  std::filesystem::create_directory(dir / "f.tmp");
  EXPECT_TRUE(replace_targets_are_link_free(dir / "f.json"));
  write_file(dir / "elsewhere", "keep");
  // Each round puts the link at one of the two names in a folder of its own, so one refusal cannot
  // hide the lack of the other.
  for (const char* name : {"f.json", "f.tmp"}) {
    SCOPED_TRACE(name);
    TempDir linked;
    std::filesystem::create_symlink(dir / "elsewhere", linked / name);
    EXPECT_FALSE(replace_targets_are_link_free(linked / "f.json"));
  }
  TempDir fifo;
  ASSERT_EQ(::mkfifo((fifo / "f.tmp").c_str(), 0600), 0);
  EXPECT_FALSE(replace_targets_are_link_free(fifo / "f.json"));
}

// Here the temporary is written in full and only the move fails. It is not cleared away, so the
// new text can still be found in f.tmp.
TEST(AtomicFile, FailedMoveLeavesTheTemporary) {
  TempDir dir;
  std::filesystem::create_directory(dir / "f.txt");
  write_file(dir / "f.txt" / "keep", "x");  // a non-empty folder cannot be replaced by a file
  EXPECT_FALSE(write_file_atomically(dir / "f.txt", "new").has_value());
  EXPECT_EQ(read_file(dir / "f.tmp"), "new");
}

TEST(Text, Utf8Validation) {
  EXPECT_TRUE(is_valid_utf8("plain 中文 \xF0\x9F\x98\x80"));
  // In order: an overlong form of "/", the surrogate U+D800, U+110000 just past the last code
  // point, a three-byte sequence cut after two bytes, and a continuation byte with no lead.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
}

TEST(Text, TrimsUnicodeWhiteSpaceButNotTheByteOrderMark) {
  EXPECT_EQ(trim_white_space(" \t\r\n en \xC2\xA0"), "en");
  // U+3000 in front and U+2028 behind are both trimmed. The literals are split because a
  // hexadecimal escape takes in every hex digit that follows, and the "e" of "en" is one.
  EXPECT_EQ(trim_white_space("\xE3\x80\x80" "en" "\xE2\x80\xA8"), "en");
  EXPECT_EQ(trim_white_space("\xEF\xBB\xBF" "en"), "\xEF\xBB\xBF" "en");
  EXPECT_EQ(trim_white_space("   "), "");
}

}  // namespace
}  // namespace tarnwey
