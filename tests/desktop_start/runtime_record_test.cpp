/*
 * Exercises the writing and reading of the runtime record, desktop-runtime.json in a data
 * directory, on real files in a temporary folder. A write is checked by comparing the file's bytes
 * with serialize_runtime_record, a read by serialising what came back and comparing the texts. The
 * refusal tests put a link, a FIFO or malformed JSON where the record belongs and expect a failed
 * write or an empty read.
 */
#include "desktop/runtime_record.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

const RuntimeRecord record{.backend_pid = 41, .desktop_pid = 42, .url = "http://127.0.0.1:50123", .version = "0.1.0"};

TEST(RuntimeRecord, RewritesAnOlderRecordInPlace) {
  testing::TempDir data;
  const auto path = data.path() / "desktop-runtime.json";
  // Far longer than the JSON that replaces it, so a writer that overwrote without truncating would
  // leave a tail of x's and fail the comparison below.
  testing::write_file(path, std::string(4096, 'x'));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  ASSERT_TRUE(write_runtime_record(data.path(), record));
  EXPECT_EQ(testing::read_file(path), serialize_runtime_record(record));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a replacement
}

TEST(RuntimeRecord, RefusesWhatIsNotItsOwnPlainFileAndLeavesItUntouched) {
  struct Case {
    const char* name;
    // Puts something at the record's path; answers the file whose bytes must stay as they were.
    std::function<std::filesystem::path(const std::filesystem::path& record, const std::filesystem::path& other)> place;
  } cases[] = {
      {"a link to another file",
       [](const auto& path, const auto& other) {
         std::filesystem::create_symlink(other, path);
         return other;
       }},
      {"a second name of another file",
       [](const auto& path, const auto& other) {
         // A hard link looks like a regular file even when links are not followed; what gives it
         // away is a link count of 2. Truncating it would empty precious.txt too.
         std::filesystem::create_hard_link(other, path);
         return other;
       }},
      {"a FIFO without a reader",
       [](const auto& path, const auto& other) {
         // Opening a FIFO for writing blocks until somebody opens it for reading, unless
         // O_NONBLOCK is given, and nobody reads this one.
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return other;
       }},
  };
  for (const auto& c : cases) {
    testing::TempDir data;
    const auto other = data.path() / "precious.txt";
    testing::write_file(other, "keep me");
    const auto untouched = c.place(data.path() / "desktop-runtime.json", other);

    // On its own thread, so that a blocked open can be timed out. The future of std::async waits
    // in its destructor, which is why the branch below has to free a stuck writer before it leaves
    // the iteration.
    auto written = std::async(std::launch::async, [&] { return write_runtime_record(data.path(), record); });
    if (written.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // A writer stuck on the FIFO: give it a reader so the test ends, and fail.
      UniqueFd reader(::open((data.path() / "desktop-runtime.json").c_str(), O_RDONLY | O_NONBLOCK));
      (void)written.wait_for(std::chrono::seconds(10));
      ADD_FAILURE() << c.name << ": the write waited for a reader";
      continue;
    }
    EXPECT_FALSE(written.get()) << c.name;
    EXPECT_EQ(testing::read_file(untouched), "keep me") << c.name;
  }
}

// A later start reads the record to name the program that holds the data directory: what the
// writer writes reads back whole, and anything else is no record, never a process id to name.
TEST(RuntimeRecord, ReadsBackWhatItWroteAndNothingElse) {
  testing::TempDir data;
  // Edge values: the largest 32-bit id, the id 0, an empty url, and a version of a quote and a
  // newline, which has to be escaped in the JSON to come back the same.
  const RuntimeRecord widest{.backend_pid = UINT32_MAX, .desktop_pid = 0, .url = "", .version = "\"\n"};
  for (const RuntimeRecord& written : {record, widest}) {
    ASSERT_TRUE(write_runtime_record(data.path(), written));
    const auto read = read_runtime_record(data.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(serialize_runtime_record(*read), serialize_runtime_record(written));
  }
  const auto path = data.path() / "desktop-runtime.json";
  // Each text breaks one rule: a missing key, an unknown key, UINT32_MAX + 1, a negative id, a
  // fraction, a quoted number, a repeated key, a url that is a number, an array instead of an
  // object, and a record over 5000 bytes long.
  for (const std::string& text : std::vector<std::string>{
           R"({"backendPID": 41, "desktopPID": 42, "url": "u"})",
           R"({"backendPID": 41, "desktopPID": 42, "url": "u", "version": "v", "extra": 1})",
           R"({"backendPID": 41, "desktopPID": 4294967296, "url": "u", "version": "v"})",
           R"({"backendPID": 41, "desktopPID": -42, "url": "u", "version": "v"})",
           R"({"backendPID": 41, "desktopPID": 42.0, "url": "u", "version": "v"})",
           R"({"backendPID": 41, "desktopPID": "42", "url": "u", "version": "v"})",
           R"({"backendPID": 41, "desktopPID": 42, "desktopPID": 43, "url": "u", "version": "v"})",
           R"({"backendPID": 41, "desktopPID": 42, "url": 1, "version": "v"})",
           R"([41, 42, "u", "v"])",
           R"({"backendPID": 41, "desktopPID": 42, "url": ")" + std::string(5000, 'u') + R"(", "version": "v"})",
       }) {
    testing::write_file(path, text);
    EXPECT_FALSE(read_runtime_record(data.path())) << text.substr(0, 100);
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(read_runtime_record(data.path()));
  // The link's target holds a valid record, so the refusal can come from the link alone.
  testing::write_file(data.path() / "elsewhere.json", serialize_runtime_record(record));
  std::filesystem::create_symlink(data.path() / "elsewhere.json", path);
  EXPECT_FALSE(read_runtime_record(data.path())) << "a link in the record's place";
}

}  // namespace
}  // namespace tarnwey
