/*
 * Pins which folder names parse into two versions: a lower version, `-to-`, a higher one, `-` and
 * a decimal stamp. The tests probe the limits of the stamp's value and of the name's length; a
 * name that breaks a rule gives nullopt.
 */
#include <gtest/gtest.h>

#include "desktop_update/backup_folder_name.h"

namespace tarnwey::update {
namespace {

TEST(ParseBackupFolderName, GivesTheVersionsOfWellFormedNames) {
  EXPECT_EQ(parse_backup_folder_name("0.1.35-to-0.1.36-42"), (BackupFolderVersions{"0.1.35", "0.1.36"}));
  EXPECT_EQ(parse_backup_folder_name("0.1.35-to-1.0.0-1733000000000000000"), (BackupFolderVersions{"0.1.35", "1.0.0"}));
  // The largest stamp below 2^128.
  EXPECT_EQ(parse_backup_folder_name("1.0.0-to-2.0.0-340282366920938463463374607431768211455"),
            (BackupFolderVersions{"1.0.0", "2.0.0"}));
}

TEST(ParseBackupFolderName, AcceptsNamesUpTo160Bytes) {
  // The versions take 62 + 4 + 62 + 1 = 129 bytes, which leaves 31 digits of stamp. Even 32 digits
  // stay below 2^128, so the 161-byte name can fail by its length alone.
  const std::string versions =
      "18446744073709551615.18446744073709551615.18446744073709551614-to-"
      "18446744073709551615.18446744073709551615.18446744073709551615-";
  const std::string name_of_160 = versions + std::string(160 - versions.size(), '1');
  ASSERT_EQ(name_of_160.size(), 160u);
  EXPECT_TRUE(parse_backup_folder_name(name_of_160));
  EXPECT_EQ(parse_backup_folder_name(name_of_160 + "1"), std::nullopt);
}

TEST(ParseBackupFolderName, RefusesEverythingElse) {
  // Equal versions are refused like falling ones, and a stamp may not be zero or start with a
  // zero.
  for (const std::string refused : {
           "0.1.35-to-0.1.36-0",
           "0.1.35-to-0.1.36-0123",
           "0.1.35-to-0.1.36-+5",
           "0.1.35-to-0.1.36-",
           "0.1.35-to-0.1.36",
           "0.1.36-to-0.1.35-42",
           "0.1.35-to-0.1.35-42",
           "0.1.35-to-0.2.0-beta.1-42",
           "0.1.35-0.1.36-42",
           "v0.1.35-to-0.1.36-42",
           "0.1.35-to-0.1.36-4a",
           "1.0.0-to-2.0.0-340282366920938463463374607431768211456",  // 2^128
           "nothing",
       }) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(parse_backup_folder_name(refused), std::nullopt);
  }
}

}  // namespace
}  // namespace tarnwey::update
