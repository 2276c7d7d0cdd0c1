// A second start of the program while one runs, and the start after the running one was killed.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/strict_json.h"
#include "test_installation.h"

extern char** environ;

namespace tarnwey {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TestInstallation;

// The installed program with our environment, its own data directory and its own runtime
// folder, so that runs of other tests never meet its single-instance guard.
class Program {
 public:
  Program(const TestInstallation& installation, const fs::path& runtime_folder, const fs::path& data_dir) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      if (text.starts_with("TARNWEY_DATA_DIR=") || text.starts_with("ASAN_OPTIONS=") ||
          text.starts_with("XDG_RUNTIME_DIR=")) {
        continue;
      }
      environment.emplace_back(text);
    }
    // GTK and WebKit keep allocations for the life of the process; a leak report would turn
    // every exit status into 1.
    environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    environment.push_back("TARNWEY_DATA_DIR=" + data_dir.string());
    environment.push_back("XDG_RUNTIME_DIR=" + runtime_folder.string());
    std::vector<char*> pointers;
    for (auto& text : environment) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    std::string program = installation.executable().string();
    char* arguments[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, installation.root().c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, pointers.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait(10s);
    }
  }

  pid_t pid() const { return pid_; }
  std::optional<int> wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Waits until the program has written its runtime record; its "desktopPID", or none.
std::optional<pid_t> wait_for_runtime_record(Program& program, const fs::path& data_dir) {
  const fs::path record_path = data_dir / "desktop-runtime.json";
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline && !program.wait(100ms)) {
    if (!fs::exists(record_path)) continue;
    if (auto record = parse_strict_json(testing::read_file(record_path))) return (*record)["desktopPID"].get<pid_t>();
  }
  return std::nullopt;
}

TEST(SecondStart, HandsOverToTheRunningInstanceAndAKilledOneIsReplaced) {
  TestInstallation installation(true);
  const fs::path runtime_folder = installation.root() / "xdg-runtime";
  fs::create_directory(runtime_folder);
  ::chmod(runtime_folder.c_str(), 0700);

  Program first(installation, runtime_folder, installation.root() / "data-first");
  ASSERT_GT(first.pid(), 0);
  ASSERT_EQ(wait_for_runtime_record(first, installation.root() / "data-first"), first.pid());
  const auto services = installation.service_processes();
  ASSERT_EQ(services.size(), 1u);

  // The later start ends as soon as the running instance has taken it over; the limit only
  // keeps a hang from stalling the suite.
  Program second(installation, runtime_folder, installation.root() / "data-second");
  ASSERT_GT(second.pid(), 0);
  EXPECT_EQ(second.wait(20s), 0);
  EXPECT_FALSE(fs::exists(installation.root() / "data-second")) << "the second start ran the set-up";
  EXPECT_EQ(installation.service_processes(), services);
  EXPECT_FALSE(first.wait(0ms)) << "the running instance ended";

  ::kill(first.pid(), SIGKILL);
  first.wait(10s);

  Program third(installation, runtime_folder, installation.root() / "data-third");
  ASSERT_GT(third.pid(), 0);
  EXPECT_EQ(wait_for_runtime_record(third, installation.root() / "data-third"), third.pid())
      << "the start after a killed instance did not become the running instance";
  ::kill(third.pid(), SIGTERM);
  EXPECT_EQ(third.wait(30s), 0);
}

}  // namespace
}  // namespace tarnwey
