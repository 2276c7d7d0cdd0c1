/*
 * Tests for the record that notes an install in progress: load_pending_install reads it and
 * write_pending_install writes it, both below a data directory that is a fresh temporary folder
 * for each test. A load ends in one of three ways: no record, a usable record, or an error. The
 * error tells where the trouble lies: save_failed for a record that cannot be used, backup_failed
 * for a folder that fails its check. Writes report backup_failed and must leave the old record and
 * the targets of links untouched.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "desktop_update/pending_install.h"
#include "support/test_support.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
using tarnwey::testing::write_file;

// The write test compares the stored file with this text byte for byte, so key order and the lack
// of spaces matter here, not just the values.
constexpr const char* valid_record = R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"0.1.35-to-0.1.36-42"})";
// The same three values in the order of the list form: from, to, backup. The backup name repeats
// both versions, and the reader checks that it does.
const PendingInstall valid_texts{"0.1.35", "0.1.36", "0.1.35-to-0.1.36-42"};

class PendingInstallTest : public ::testing::Test {
 protected:
  std::filesystem::path record() const { return dir_ / ".updates" / "pending-install.json"; }
  // Makes the folder first, so a test can call this with nothing set up. An existing folder is no
  // error, and a second call replaces the text.
  void write_record(std::string_view text) const {
    std::filesystem::create_directories(dir_ / ".updates");
    write_file(record(), text);
  }
  // An empty optional inside a success means that no record exists, which is different from an
  // error. Tests that call value() would throw on an error, so a failure cannot pass for a missing
  // record.
  std::expected<std::optional<PendingInstall>, UpdateError> load() const { return load_pending_install(dir_.path()); }

  TempDir dir_;
};

TEST_F(PendingInstallTest, NoRecordWhenTheFileOrItsFolderIsMissing) {
  EXPECT_EQ(load().value(), std::nullopt);
  // Looking for a record must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".updates"));
  std::filesystem::create_directory(dir_ / ".updates");
  EXPECT_EQ(load().value(), std::nullopt);
}

TEST_F(PendingInstallTest, ReadsAValidRecordInEitherForm) {
  write_record(valid_record);
  EXPECT_EQ(load().value(), valid_texts);
  // The list form gives the values by position, and blanks around the JSON value are allowed.
  write_record(R"(  ["0.1.35","0.1.36","0.1.35-to-0.1.36-42"]  )");
  EXPECT_EQ(load().value(), valid_texts);
}

TEST_F(PendingInstallTest, ReadsUpTo4096BytesOnly) {
  std::string padded = valid_record;
  // Spaces after the value are legal JSON, so both texts hold the same good record and differ in
  // length alone: 4096 bytes pass, 4097 do not.
  padded.resize(4096, ' ');
  write_record(padded);
  EXPECT_EQ(load().value(), valid_texts);
  write_record(padded + " ");
  EXPECT_EQ(load().error(), UpdateError::save_failed);
}

TEST_F(PendingInstallTest, RefusesRecordsThatCannotBeUsed) {
  // Covers the shape (extra, null, missing and repeated keys, lists of two or four, trailing text)
  // and the meaning of the values. An upgrade must go upwards: the row from 0.1.37 to 0.1.36 has a
  // backup name that fits its versions, so the order alone rules it out. The backup must name the
  // same two versions, end in a number other than 0, and carry no path.
  const char* const refused[] = {
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"0.1.35-to-0.1.36-42","extra":""})",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":null})",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36"})",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"0.1.35-to-0.1.36-42","backup":"x"})",
      R"({"fromVersion":"0.1.36","toVersion":"0.1.36","backup":"0.1.35-to-0.1.36-42"})",
      R"({"fromVersion":"0.1.37","toVersion":"0.1.36","backup":"0.1.37-to-0.1.36-42"})",
      R"({"fromVersion":"0.1.35","toVersion":"v0.1.36","backup":"0.1.35-to-0.1.36-42"})",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":""})",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"0.1.35-to-0.1.37-42"})",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"0.1.35-to-0.1.36-0"})",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"../0.1.35-to-0.1.36-42"})",
      R"(["0.1.35","0.1.36"])",
      R"(["0.1.35","0.1.36","0.1.35-to-0.1.36-42",1])",
      R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":"0.1.35-to-0.1.36-42"} x)",
      "",
      "null",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    write_record(text);
    EXPECT_EQ(load().error(), UpdateError::save_failed);
  }
}

TEST_F(PendingInstallTest, RefusesWhatIsNoPlainFileWithoutOpeningIt) {
  std::filesystem::create_directory(dir_ / ".updates");
  // A good record outside the expected place. A reader that followed the link below would succeed,
  // so the error shows that the link itself was noticed.
  write_file(dir_ / "valid.json", valid_record);

  std::filesystem::create_directory(record());
  EXPECT_EQ(load().error(), UpdateError::save_failed);
  std::filesystem::remove(record());

  std::filesystem::create_symlink(dir_ / "valid.json", record());
  EXPECT_EQ(load().error(), UpdateError::save_failed);
  std::filesystem::remove(record());

  // A blocking open of a FIFO for reading waits for a writer, and none comes here. The kind of
  // file therefore has to be known before the open.
  ASSERT_EQ(::mkfifo(record().c_str(), 0600), 0);  // a hang here would be the fault
  EXPECT_EQ(load().error(), UpdateError::save_failed);
}

TEST_F(PendingInstallTest, ALinkedDataDirectoryFailsTheFolderCheck) {
  // The record is good, so the errors below can come only from the links on the way to it.
  write_record(valid_record);
  std::filesystem::create_directory_symlink(dir_.path(), dir_ / "linked");
  EXPECT_EQ(load_pending_install(dir_ / "linked").error(), UpdateError::backup_failed);

  // Now the data directory is real and the link is one level lower, at ".updates".
  std::filesystem::create_directories(dir_ / "other" / "data");
  std::filesystem::create_directory_symlink(dir_ / ".updates", dir_ / "other" / "data" / ".updates");
  EXPECT_EQ(load_pending_install(dir_ / "other" / "data").error(), UpdateError::backup_failed);
}

TEST_F(PendingInstallTest, WritesTheRecordThatTheReaderAccepts) {
  std::filesystem::create_directory(dir_ / ".updates");
  // An older record is in place, so the write has to replace a file and not just create one.
  write_record(R"({"fromVersion":"0.1.30","toVersion":"0.1.31","backup":"0.1.30-to-0.1.31-1"})");
  // Of the backup path, the last component alone reaches the record.
  ASSERT_TRUE(write_pending_install(dir_.path(), "0.1.35", "0.1.36",
                                    dir_ / ".updates" / "backups" / "0.1.35-to-0.1.36-42"));
  EXPECT_EQ(read_file(record()), valid_record);
  EXPECT_EQ(load().value(), valid_texts);
  // No temporary left behind means that it was moved into place.
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".updates" / "pending-install.tmp"));
}

TEST_F(PendingInstallTest, WritesAnEmptyBackupNameForAPathWithoutOne) {
  std::filesystem::create_directory(dir_ / ".updates");
  // These bytes are not valid UTF-8 and cannot stand in JSON text. The write still succeeds with
  // an empty name, and the reader refuses such a record, as the table above shows.
  ASSERT_TRUE(write_pending_install(dir_.path(), "0.1.35", "0.1.36", dir_ / "backups" / "\xff\xfe"));
  EXPECT_EQ(read_file(record()), R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":""})");
  ASSERT_TRUE(write_pending_install(dir_.path(), "0.1.35", "0.1.36", ""));
  EXPECT_EQ(read_file(record()), R"({"fromVersion":"0.1.35","toVersion":"0.1.36","backup":""})");
}

TEST_F(PendingInstallTest, AFailedWriteLeavesTheOldRecord) {
  write_record(valid_record);
  // Target for the links below; its text changes if a write goes through one of them.
  write_file(dir_ / "elsewhere", "keep");

  std::filesystem::create_directory(dir_ / ".updates" / "pending-install.tmp");  // cannot be opened for writing
  EXPECT_EQ(write_pending_install(dir_.path(), "0.1.36", "0.1.37", "0.1.36-to-0.1.37-1").error(),
            UpdateError::backup_failed);
  EXPECT_EQ(read_file(record()), valid_record);
  std::filesystem::remove(dir_ / ".updates" / "pending-install.tmp");

  // A link at the temporary's name must not be opened for writing, or the new record would land in
  // the file it points to.
  std::filesystem::create_symlink(dir_ / "elsewhere", dir_ / ".updates" / "pending-install.tmp");
  EXPECT_EQ(write_pending_install(dir_.path(), "0.1.36", "0.1.37", "0.1.36-to-0.1.37-1").error(),
            UpdateError::backup_failed);
  EXPECT_EQ(read_file(dir_ / "elsewhere"), "keep");
  std::filesystem::remove(dir_ / ".updates" / "pending-install.tmp");

  std::filesystem::remove(record());
  // Here the temporary's name is free and the record itself is the link.
  std::filesystem::create_symlink(dir_ / "elsewhere", record());
  EXPECT_EQ(write_pending_install(dir_.path(), "0.1.36", "0.1.37", "0.1.36-to-0.1.37-1").error(),
            UpdateError::backup_failed);
  EXPECT_EQ(read_file(dir_ / "elsewhere"), "keep");
}

}  // namespace
}  // namespace tarnwey::update
