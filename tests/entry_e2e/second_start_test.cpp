// A second start of the program while one runs, and the start after the running one was killed.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/installation.h"

namespace tarnwey {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::InstalledProgram;
using testing::TestInstallation;

// The "desktopPID" of the runtime record once the program has written it, or none.
std::optional<pid_t> wait_for_running_pid(InstalledProgram& program, const fs::path& data_dir) {
  auto record = testing::wait_for_runtime_record(program, data_dir);
  if (!record) return std::nullopt;
  return (*record)["desktopPID"].get<pid_t>();
}

// Two starts per test: a test of three full starts of the sanitised program outlasted ctest's
// limit on a loaded machine.
TEST(SecondStart, HandsOverToTheRunningInstance) {
  TestInstallation installation(true);

  InstalledProgram first(installation, installation.root() / "data-first");
  ASSERT_GT(first.pid(), 0);
  ASSERT_EQ(wait_for_running_pid(first, installation.root() / "data-first"), first.pid());
  const auto services = installation.service_processes();
  ASSERT_EQ(services.size(), 1u);

  // The later start ends as soon as the running instance has taken it over; the limit only
  // keeps a hang from stalling the suite (loading the program alone can take 20 s).
  InstalledProgram second(installation, installation.root() / "data-second");
  ASSERT_GT(second.pid(), 0);
  EXPECT_EQ(second.wait(testing::program_hang_limit), 0);
  EXPECT_FALSE(fs::exists(installation.root() / "data-second")) << "the second start ran the set-up";
  EXPECT_EQ(installation.service_processes(), services);
  EXPECT_FALSE(first.wait(0ms)) << "the running instance ended";
}

TEST(SecondStart, AKilledInstanceIsReplaced) {
  TestInstallation installation(true);

  InstalledProgram first(installation, installation.root() / "data-first");
  ASSERT_GT(first.pid(), 0);
  ASSERT_EQ(wait_for_running_pid(first, installation.root() / "data-first"), first.pid());
  ::kill(first.pid(), SIGKILL);
  first.wait(testing::program_hang_limit);

  InstalledProgram replacement(installation, installation.root() / "data-replacement");
  ASSERT_GT(replacement.pid(), 0);
  EXPECT_EQ(wait_for_running_pid(replacement, installation.root() / "data-replacement"), replacement.pid())
      << "the start after a killed instance did not become the running instance";
  ::kill(replacement.pid(), SIGTERM);
  EXPECT_EQ(replacement.wait(testing::program_hang_limit), 0);
}

// A later start on the running instance's data folder, from the same session or from one that
// sees another runtime folder (cron, ssh without a login session, su, a second desktop login):
// it hands over where it can reach the running instance and otherwise refuses, and never runs a
// second service on the folder.
struct LaterStart {
  const char* name;
  // What the later start's XDG_RUNTIME_DIR is, given the first one's: "same", "unset", "another"
  // private folder, or a "link" to the first one's.
  std::string_view runtime_folder;
  bool hands_over;
};

void PrintTo(const LaterStart& row, std::ostream* out) { *out << row.name; }

class SecondStartOnTheSameDataFolder : public ::testing::TestWithParam<LaterStart> {};

TEST_P(SecondStartOnTheSameDataFolder, NeverRunsASecondService) {
  const LaterStart& row = GetParam();
  TestInstallation installation(true);
  const fs::path data_dir = installation.root() / "data";
  // Both starts share the temporary and cache folders, where a start without a session's runtime
  // folder keeps its single-instance name.
  const fs::path temporary = installation.root() / "tmp";
  fs::create_directory(temporary);
  const std::vector<std::string> shared = {"TMPDIR=" + temporary.string(),
                                           "XDG_CACHE_HOME=" + (installation.root() / "cache").string()};

  InstalledProgram first(installation, data_dir.string(), {}, {}, shared);
  ASSERT_GT(first.pid(), 0);
  ASSERT_EQ(wait_for_running_pid(first, data_dir), first.pid());
  const auto services = installation.service_processes();
  ASSERT_EQ(services.size(), 1u);

  std::vector<std::string> later = shared;
  if (row.runtime_folder == "unset") {
    later.push_back("XDG_RUNTIME_DIR");
  } else if (row.runtime_folder == "another") {
    const fs::path another = installation.root() / "xdg-runtime-2";
    fs::create_directory(another);
    fs::permissions(another, fs::perms::owner_all);
    later.push_back("XDG_RUNTIME_DIR=" + another.string());
  } else if (row.runtime_folder == "link") {
    const fs::path link = installation.root() / "xdg-runtime-link";
    fs::create_directory_symlink(installation.xdg_runtime_dir(), link);
    later.push_back("XDG_RUNTIME_DIR=" + link.string());
  }
  const fs::path errors = installation.root() / "errors.txt";
  InstalledProgram second(installation, data_dir.string(), {}, errors, later);
  ASSERT_GT(second.pid(), 0);
  // Ends as soon as it has handed over or refused; a start that runs beside the first one shows
  // itself by its service.
  ASSERT_TRUE(testing::eventually([&] { return second.wait(0ms) || installation.service_processes().size() > 1; },
                                  testing::program_hang_limit));
  EXPECT_EQ(installation.service_processes(), services) << "a second service runs on the data folder";
  if (row.hands_over) {
    EXPECT_EQ(second.wait(testing::program_hang_limit), 0);
  } else {
    EXPECT_EQ(second.wait(testing::program_hang_limit), 101);
    EXPECT_NE(testing::read_file(errors).find("another Tarnwey is running on the data folder " + data_dir.string()),
              std::string::npos)
        << testing::read_file(errors);
  }
  EXPECT_FALSE(first.wait(0ms)) << "the running instance ended";
  EXPECT_EQ(wait_for_running_pid(first, data_dir), first.pid()) << "the runtime record names another program";
}

INSTANTIATE_TEST_SUITE_P(
    RuntimeFolders, SecondStartOnTheSameDataFolder,
    ::testing::Values(LaterStart{"OneRuntimeFolder", "same", true}, LaterStart{"RuntimeFolderUnset", "unset", false},
                      LaterStart{"AnotherRuntimeFolder", "another", false},
                      LaterStart{"ALinkToTheRuntimeFolder", "link", true}),
    [](const ::testing::TestParamInfo<LaterStart>& info) { return std::string(info.param.name); });

// Where no folder can hold the single-instance name, the start refuses to run: without the guard
// a second start would run a second service on the same data folder.
TEST(SecondStart, WithoutAFolderForTheGuardTheProgramDoesNotRun) {
  TestInstallation installation(true);
  // No runtime folder of the session, and both fallbacks are open to others, as when another
  // user made them first.
  const fs::path temporary = installation.root() / "tmp";
  const fs::path cache = installation.root() / "cache";
  for (const fs::path& taken : {temporary / ("tarnwey-" + std::to_string(getuid())), cache / "tarnwey-runtime"}) {
    fs::create_directories(taken);
    fs::permissions(taken, fs::perms::all);
  }
  const fs::path errors = installation.root() / "errors.txt";

  InstalledProgram program(installation, (installation.root() / "data").string(), {}, errors,
                           {"XDG_RUNTIME_DIR=", "TMPDIR=" + temporary.string(), "XDG_CACHE_HOME=" + cache.string()});
  ASSERT_GT(program.pid(), 0);
  EXPECT_EQ(program.wait(testing::program_hang_limit), 101);
  EXPECT_FALSE(fs::exists(installation.root() / "data")) << "the start ran the set-up";
  EXPECT_NE(testing::read_file(errors).find("Tarnwey single instance: "), std::string::npos);
  EXPECT_TRUE(installation.service_processes().empty());
}

}  // namespace
}  // namespace tarnwey
