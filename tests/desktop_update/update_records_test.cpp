/*
 * Tests for the stored and displayed update records: preferences and blockers between JSON and
 * their types, progress as JSON, and the two functions that put JSON on disk. Saving turns the
 * record into text, writes that to a sibling ending in ".tmp" and moves it over the target. Two
 * error codes keep the causes apart: backup_failed when a link or special file stands at one of
 * the names, save_failed when making the text, writing or moving fails. Exact texts are compared
 * throughout, so a change in key order or spacing breaks these tests.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/strict_json.h"
#include "desktop_update/update_records.h"
#include "support/test_support.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
using tarnwey::testing::write_file;

TEST(PreferencesFile, IsWrittenCompactWithTheThreeKeysInOrder) {
  // Missing values are written as null, not left out, so the file has all three keys every time.
  EXPECT_EQ(serialize_preferences({}), R"({"skippedVersion":null,"lastCheckedAt":null,"installationError":null})");
  EXPECT_EQ(serialize_preferences({"1.2.3", UINT64_MAX, "update_install_failed"}),
            R"({"skippedVersion":"1.2.3","lastCheckedAt":18446744073709551615,)"
            R"("installationError":"update_install_failed"})");
  // A time of 0 is a value and stays 0; it must not turn into null.
  EXPECT_EQ(serialize_preferences({std::nullopt, 0, "a\"b\\c\n"}),
            R"({"skippedVersion":null,"lastCheckedAt":0,"installationError":"a\"b\\c\n"})");
}

TEST(PreferencesFile, ReadsWhatItWritesAndTheOtherAcceptedForms) {
  const Preferences full{"1.2.3", UINT64_MAX, "update_install_failed"};
  // The largest 64-bit number survives the round trip, which it would not if it passed through a
  // double.
  EXPECT_EQ(read_preferences(serialize_preferences(full)), full);
  EXPECT_EQ(read_preferences(serialize_preferences({})), Preferences{});

  struct Case {
    const char* text;
    Preferences expected;
  };
  // In the object form a missing key counts as null, so "{}" gives empty preferences. The list
  // form has no names to go by and needs all three places filled, with null where there is no
  // value.
  const Case cases[] = {
      {"{}", {}},
      {" \n\t{\"lastCheckedAt\":5}\r\n ", {std::nullopt, 5, std::nullopt}},
      {R"({"installationError":"x","skippedVersion":"0.1.0"})", {"0.1.0", std::nullopt, "x"}},
      {R"(["1.0.0",7,null])", {"1.0.0", 7, std::nullopt}},
      {R"([null,null,null])", {}},
      // Whether the skipped version is canonical is the start-up's rule, not the record's.
      {R"({"skippedVersion":"not a version"})", {"not a version", std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_preferences(c.text), c.expected);
  }
}

TEST(PreferencesFile, RefusesEveryOtherShape) {
  // The time must be written as a plain unsigned integer: 1.0, 1e3 and -0 are refused although
  // their values are whole numbers, and 18446744073709551616 is one past the 64-bit range. Unknown
  // and repeated keys are refused, and so are lists of the wrong length or order. The last row
  // starts with a UTF-8 byte order mark, which is not skipped.
  const char* const refused[] = {
      "",
      "   ",
      R"({"skippedVersion":null,"lastCheckedAt":null,"installationError":null,"extra":1})",
      R"({"lastCheckedAt":1,"lastCheckedAt":1})",
      R"({"lastCheckedAt":-1})",
      R"({"lastCheckedAt":1.0})",
      R"({"lastCheckedAt":1e3})",
      R"({"lastCheckedAt":-0})",
      R"({"lastCheckedAt":18446744073709551616})",
      R"({"lastCheckedAt":"5"})",
      R"({"skippedVersion":1})",
      R"({"installationError":false})",
      R"({"installationError":{}})",
      R"(["1.0.0",7])",
      R"(["1.0.0",7,null,null])",
      R"([7,"1.0.0",null])",
      R"(null)",
      R"("text")",
      R"({} {})",
      R"({"skippedVersion":null)",
      "\xEF\xBB\xBF{}",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_preferences(text), std::nullopt);
  }
}

TEST(Blockers, ReadOnlyTheEightUnsignedCountersInAnyOrder) {
  // Two steps: the strict parser first, then the blockers. value() throws if the text itself is
  // not strict JSON, so the refused rows below must be well formed and fail for their content.
  const auto read = [](std::string_view text) { return read_blockers(parse_strict_json(text).value()); };
  // The counters have different values, so two that were swapped would show up in the comparison.
  EXPECT_EQ(read(R"({"modelChecks":8,"operations":7,"transfers":6,"brainTasks":5,"remoteTasks":4,"workflows":3,)"
                 R"("queues":2,"tasks":18446744073709551615})"),
            (Blockers{UINT64_MAX, 2, 3, 4, 5, 6, 7, 8}));

  // Seven of the eight counters. The rows below add the last one in a wrong form, add one key too
  // many, or leave it missing.
  const std::string all_but_model_checks =
      R"("tasks":0,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0)";
  for (const std::string& refused : {
           "{" + all_but_model_checks + "}",
           "{" + all_but_model_checks + R"(,"modelChecks":0,"extra":0})",
           "{" + all_but_model_checks + R"(,"modelChecks":-1})",
           "{" + all_but_model_checks + R"(,"modelChecks":null})",
           "{" + all_but_model_checks + R"(,"modelChecks":"0"})",
           std::string("[0,0,0,0,0,0,0,0]"),
       }) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(read(refused), std::nullopt);
  }
  // Fractions and over-wide numbers never get past the strict reader.
  EXPECT_FALSE(parse_strict_json(R"({"tasks":1.0})"));
  // One more than UINT64_MAX is an error for the parser, not a value rounded or wrapped to fit.
  EXPECT_FALSE(parse_strict_json(R"({"tasks":18446744073709551616})"));
}

TEST(SnapshotMembers, AreNullOrObjectsWithTheirKeysInOrder) {
  EXPECT_EQ(serialize_blockers(std::nullopt).dump(), "null");
  // The keys keep the order of the members and are not sorted, unlike those in the record test for
  // write_json_atomically.
  EXPECT_EQ(serialize_blockers(Blockers{1, 2, 3, 4, 5, 6, 7, 8}).dump(),
            R"({"tasks":1,"queues":2,"workflows":3,"remoteTasks":4,"brainTasks":5,"transfers":6,"operations":7,)"
            R"("modelChecks":8})");
  EXPECT_EQ(serialize_backup_progress(std::nullopt).dump(), "null");
  EXPECT_EQ(serialize_backup_progress(BackupProgress{1, 2, 3, UINT64_MAX}).dump(),
            R"({"files":1,"totalFiles":2,"bytes":3,"totalBytes":18446744073709551615})");
}

TEST(SaveUpdatePreferences, ReplacesTheFileThroughItsTemporarySibling) {
  TempDir dir;
  const auto path = dir / "preferences.json";
  write_file(path, "old");
  ASSERT_TRUE(save_update_preferences(path, {"1.2.3", 42, std::nullopt}));
  EXPECT_EQ(read_file(path), R"({"skippedVersion":"1.2.3","lastCheckedAt":42,"installationError":null})");
  // The sibling takes the target's name with its extension replaced, and it is gone once the move
  // has succeeded.
  EXPECT_FALSE(std::filesystem::exists(dir / "preferences.tmp"));

  write_file(dir / "preferences.tmp", "left by a crash");  // reused, not a failure
  ASSERT_TRUE(save_update_preferences(path, {}));
  EXPECT_EQ(read_preferences(read_file(path)), Preferences{});
}

TEST(SaveUpdatePreferences, RefusesLinksAndLeavesThemAlone) {
  TempDir dir;
  write_file(dir / "elsewhere.json", "keep");
  struct Case {
    const char* name;
    std::filesystem::path link;
  };
  // The link stands once at the final name and once at the temporary's. Each case has its own
  // folder, so the other name is free and cannot cause the error.
  const Case cases[] = {{"target", dir / "a" / "preferences.json"}, {"temporary", dir / "b" / "preferences.tmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(c.link.parent_path());
    std::filesystem::create_symlink(dir / "elsewhere.json", c.link);
    const auto saved = save_update_preferences(c.link.parent_path() / "preferences.json", {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), UpdateError::backup_failed);
    // is_symlink looks at the link itself. A plain move over it would have replaced it without
    // touching the file behind it, so both this check and the next are needed.
    EXPECT_TRUE(std::filesystem::is_symlink(c.link));
    EXPECT_EQ(read_file(dir / "elsewhere.json"), "keep");
  }
  // A FIFO at the target is refused like a link, which shows that the rule covers other special
  // files too.
  ASSERT_EQ(::mkfifo((dir / "b" / "preferences.json").c_str(), 0600), 0);
  // The link left by the second case has to go, or it would cause the same error and hide whether
  // the FIFO was noticed.
  std::filesystem::remove(dir / "b" / "preferences.tmp");
  EXPECT_EQ(save_update_preferences(dir / "b" / "preferences.json", {}).error(), UpdateError::backup_failed);
}

TEST(SaveUpdatePreferences, AFailedWriteIsASaveFailureAndKeepsTheTarget) {
  TempDir dir;
  // No folder to write into: nothing is created.
  EXPECT_EQ(save_update_preferences(dir / "missing" / "preferences.json", {}).error(), UpdateError::save_failed);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

  // The move fails (the target is a folder that is not empty): the new bytes stay in the temporary.
  std::filesystem::create_directories(dir / "preferences.json" / "inside");
  // A file cannot be moved over a folder, so the write succeeds and the last step fails.
  EXPECT_EQ(save_update_preferences(dir / "preferences.json", {"9.9.9", std::nullopt, std::nullopt}).error(),
            UpdateError::save_failed);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "preferences.json" / "inside"));
  // Reading the new version back from the temporary shows that the text was written completely
  // before the move was tried.
  EXPECT_EQ(read_preferences(read_file(dir / "preferences.tmp"))->skipped_version, "9.9.9");
}

TEST(WriteJsonAtomically, WritesCompactSortedJsonAndRefusesLinks) {
  TempDir dir;
  // nlohmann::json keeps object keys sorted, so the file starts with "backupCleanupComplete"
  // although "version" comes first here.
  const nlohmann::json record = {{"version", "0.1.36"}, {"confirmedAt", 1700000000000ULL}, {"backupCleanupComplete", true}};
  ASSERT_TRUE(write_json_atomically(dir / "startup-success.json", record));
  EXPECT_EQ(read_file(dir / "startup-success.json"),
            R"({"backupCleanupComplete":true,"confirmedAt":1700000000000,"version":"0.1.36"})");

  std::filesystem::create_symlink(dir / "startup-success.json", dir / "linked.json");
  EXPECT_EQ(write_json_atomically(dir / "linked.json", record).error(), UpdateError::backup_failed);
  // The byte 0xFF is not valid UTF-8, so no JSON text can be made from it. The missing temporary
  // below shows that the text is built before a file is opened.
  EXPECT_EQ(write_json_atomically(dir / "bad.json", nlohmann::json("\xff")).error(), UpdateError::save_failed);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.tmp"));
}

TEST(SmallRules, DefaultInstallErrorAndDecimalText) {

  // The text must be the plain decimal digits of the number, with no sign or leading zeros. Zero
  // does not match even its own text "0", and with true as the first argument the equal pair 7 and
  // "7" is refused too.
  EXPECT_TRUE(decimal_text_equals(false, 7, "7"));
  EXPECT_TRUE(decimal_text_equals(false, UINT64_MAX, "18446744073709551615"));
  EXPECT_FALSE(decimal_text_equals(false, 0, "0"));
  EXPECT_FALSE(decimal_text_equals(false, 7, "007"));
  EXPECT_FALSE(decimal_text_equals(false, 7, "+7"));
  EXPECT_FALSE(decimal_text_equals(true, 7, "7"));
}

TEST(UpdateError, EveryCodeHasItsExactText) {
  // These texts leave the program: they are stored as installationError and shown as the
  // snapshot's error. A new code needs its own row, since the loop checks just what is listed.
  const std::pair<UpdateError, std::string_view> codes[] = {
      {UpdateError::disabled, "update_disabled"},
      {UpdateError::busy, "update_busy"},
      {UpdateError::check_failed, "update_check_failed"},
      {UpdateError::download_failed, "update_download_failed"},
      {UpdateError::manifest_invalid, "update_manifest_invalid"},
      {UpdateError::signature_invalid, "update_signature_invalid"},
      {UpdateError::cancelled, "update_cancelled"},
      {UpdateError::save_failed, "update_save_failed"},
      {UpdateError::service_unavailable, "update_service_unavailable"},
      {UpdateError::tasks_pending, "update_tasks_pending"},
      {UpdateError::shutdown_failed, "update_shutdown_failed"},
      {UpdateError::backup_failed, "update_backup_failed"},
      {UpdateError::backup_cleanup_failed, "update_backup_cleanup_failed"},
      {UpdateError::install_failed, "update_install_failed"},
      {UpdateError::install_incomplete, "update_install_incomplete"},
  };
  for (const auto& [code, text] : codes) EXPECT_EQ(to_string(code), text);
}

}  // namespace
}  // namespace tarnwey::update
