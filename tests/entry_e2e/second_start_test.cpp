// A second start of the program while one runs, and the start after the running one was killed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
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

// A start the program refused tells the person in the start-up failure dialog, which names what
// holds the data folder; once the dialog is closed it ends with 101. Its standard error, a
// launcher's log, says the same.
void expect_refusal_shown(InstalledProgram& program, const fs::path& standard_error, const std::string& text) {
  const auto dialogs = testing::windows_titled(program.pid(), "启动失败");
  ASSERT_FALSE(dialogs.empty()) << "the refusal was not shown";
  testing::press_return_in(dialogs.front());
  EXPECT_EQ(program.wait(testing::program_hang_limit), 101);
  EXPECT_NE(testing::read_file(standard_error).find(text), std::string::npos) << testing::read_file(standard_error);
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
  // The running instance no longer answers (it is stopped, as a hung one is).
  bool first_stopped;
  // What the refusal says, "{pid}" standing for the running instance's process id and "{path}"
  // for the data folder; empty: the later start hands over.
  std::string_view refusal;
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
  if (row.first_stopped) ::kill(first.pid(), SIGSTOP);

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
  // Ends as soon as it has handed over, or shows its refusal; a start that runs beside the first
  // one shows itself by its service.
  testing::wait_for_window(second.pid(), "启动失败",
                           [&] { return second.wait(0ms) || installation.service_processes().size() > 1; });
  EXPECT_EQ(installation.service_processes(), services) << "a second service runs on the data folder";
  if (row.refusal.empty()) {
    EXPECT_EQ(second.wait(testing::program_hang_limit), 0);
  } else {
    std::string text(row.refusal);
    text.replace(text.find("{pid}"), 5, std::to_string(first.pid()));
    if (const auto path = text.find("{path}"); path != std::string::npos) text.replace(path, 6, data_dir.string());
    expect_refusal_shown(second, errors, text);
  }
  if (row.first_stopped) ::kill(first.pid(), SIGCONT);
  EXPECT_FALSE(first.wait(0ms)) << "the running instance ended";
  EXPECT_EQ(wait_for_running_pid(first, data_dir), first.pid()) << "the runtime record names another program";
}

constexpr std::string_view folder_in_use = "另一个 Tarnwey（进程 {pid}）正在使用数据目录 {path}。";

INSTANTIATE_TEST_SUITE_P(
    RuntimeFolders, SecondStartOnTheSameDataFolder,
    ::testing::Values(LaterStart{"OneRuntimeFolder", "same", false, ""},
                      LaterStart{"RuntimeFolderUnset", "unset", false, folder_in_use},
                      LaterStart{"AnotherRuntimeFolder", "another", false, folder_in_use},
                      LaterStart{"ALinkToTheRuntimeFolder", "link", false, ""},
                      LaterStart{"OneRuntimeFolderTheFirstStopped", "same", true,
                                 "另一个 Tarnwey（进程 {pid}）正在运行，但没有回应。"}),
    [](const ::testing::TestParamInfo<LaterStart>& info) { return std::string(info.param.name); });

// The lock file an earlier version kept in the data folder is deleted, replaced through a rename
// (a sync client, a restore) or turned into a FIFO while the program runs: a start from another
// session still finds the folder taken, and no second service writes into it.
TEST(SecondStart, WhateverBecomesOfTheLockFileNoSecondStartRunsOnTheFolder) {
  TestInstallation installation(true);
  const fs::path data_dir = installation.root() / "data";
  const fs::path lock_file = data_dir / "desktop-instance.lock";
  InstalledProgram first(installation, data_dir.string());
  ASSERT_GT(first.pid(), 0);
  ASSERT_EQ(wait_for_running_pid(first, data_dir), first.pid());
  const auto services = installation.service_processes();
  ASSERT_EQ(services.size(), 1u);
  const fs::path another = installation.root() / "xdg-runtime-2";
  fs::create_directory(another);
  fs::permissions(another, fs::perms::owner_all);

  struct Swap {
    const char* name;
    std::function<void()> act;
  } swaps[] = {
      {"deleted", [&] { fs::remove(lock_file); }},
      {"replaced",
       [&] {
         testing::write_file(installation.root() / "restored.lock", "");
         fs::rename(installation.root() / "restored.lock", lock_file);
       }},
      {"a FIFO",
       [&] {
         fs::remove(lock_file);
         ASSERT_EQ(::mkfifo(lock_file.c_str(), 0600), 0);
       }},
  };
  for (const Swap& swap : swaps) {
    swap.act();
    const fs::path errors = installation.root() / "errors.txt";
    InstalledProgram second(installation, data_dir.string(), {}, errors, {"XDG_RUNTIME_DIR=" + another.string()});
    ASSERT_GT(second.pid(), 0);
    testing::wait_for_window(second.pid(), "启动失败",
                             [&] { return second.wait(0ms) || installation.service_processes().size() > 1; });
    EXPECT_EQ(installation.service_processes(), services) << swap.name << ": a second service runs on the data folder";
    expect_refusal_shown(second, errors,
                         "另一个 Tarnwey（进程 " + std::to_string(first.pid()) + "）正在使用数据目录 " + data_dir.string());
    EXPECT_EQ(wait_for_running_pid(first, data_dir), first.pid()) << swap.name;
  }
}

// A start that failed lets the single-instance name and the data folder go while its dialog is
// up: a new start in the same session, on a data folder that is fine, runs instead of handing over
// to it. The dialog ends with the program when the system asks it to end.
TEST(SecondStart, AFailedStartLetsTheNextOneRunAndEndsOnATerminationSignal) {
  TestInstallation installation(true);
  testing::write_file(installation.root() / "blocker", "x");
  InstalledProgram failed(installation, (installation.root() / "blocker" / "data").string());
  ASSERT_GT(failed.pid(), 0);
  ASSERT_TRUE(testing::wait_for_window(failed.pid(), "启动失败"));

  const fs::path data_dir = installation.root() / "data";
  InstalledProgram next(installation, data_dir.string());
  ASSERT_GT(next.pid(), 0);
  EXPECT_EQ(wait_for_running_pid(next, data_dir), next.pid()) << "the next start did not run";

  ::kill(failed.pid(), SIGTERM);
  EXPECT_EQ(failed.wait(testing::program_hang_limit), 101) << "the dialog held the program past the signal";
  EXPECT_FALSE(next.wait(0ms)) << "the running instance ended";
  ::kill(next.pid(), SIGTERM);
  EXPECT_EQ(next.wait(testing::program_hang_limit), 0);
}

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
