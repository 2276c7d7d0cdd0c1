/*
 * Checks how run-loop events act on the registered desktop state. An exit request only marks the
 * program as exiting, while the exit event stops the service process and deletes the runtime
 * record. The tests send events straight to on_run_event, then look at the fake child process and
 * the record file.
 */
#include "desktop/run_event.h"

#include <gtest/gtest.h>

#include "desktop/runtime_record.h"
#include "fakes/fake_child_process.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;

// A registered desktop state with a fake service process and a record file on disk, as they stand
// while the program runs.
struct RunningPair {
  testing::TempDir data;
  fakes::FakeChildProcesses processes;
  StateRegistry registry;

  RunningPair() {
    auto child = processes.start({}).value();
    testing::write_file(data / "desktop-runtime.json", "{}");
    StopTimings timings;
    // Limits the wait during a stop, so a child that does not react cannot hold up the test for
    // long.
    timings.grace = 300ms;
    registry.manage(std::make_shared<DesktopState>(std::string(toast_activation_unregistered), "/opt/t/runtime/node",
                                                   "http://127.0.0.1:50123", data.path(),
                                                   make_notification_target_slot(),
                                                   ServiceProcess(std::move(child.process), std::move(child.input), timings)));
  }
  // The child has been moved into the state, so the tests watch it through the fake's own list of
  // starts.
  std::shared_ptr<fakes::FakeStart> service() { return processes.last_start(); }
  bool record_exists() { return std::filesystem::exists(data / "desktop-runtime.json"); }
};

TEST(OnRunEvent, TheExitEventStopsTheServiceAndRemovesTheRecord) {
  RunningPair pair;
  on_run_event(pair.registry, {platform::RunEventKind::exit, 0});
  EXPECT_TRUE(pair.service()->child->ended());
  EXPECT_EQ(pair.service()->received_input, "shutdown\n");
  EXPECT_FALSE(pair.record_exists());
}

TEST(OnRunEvent, TheExitRequestOnlyMarksTheProgramAsExiting) {
  RunningPair pair;
  const auto state = pair.registry.try_get<DesktopState>();
  on_run_event(pair.registry, {platform::RunEventKind::ready, 0});
  EXPECT_FALSE(state->exiting);
  on_run_event(pair.registry, {platform::RunEventKind::exit_requested, 0});
  EXPECT_TRUE(state->exiting) << "a later start would be handed to a program about to end";
  EXPECT_FALSE(pair.service()->child->ended());
  EXPECT_TRUE(pair.record_exists());
}

TEST(OnRunEvent, AMarkedServiceLockLeavesTheServiceAlone) {
  RunningPair pair;
  // The guard is a temporary and releases the lock at the end of this line, but the mark stays.
  // The exit event must then skip the service and still delete the record.
  pair.registry.try_get<DesktopState>()->service.lock().mark_poisoned();
  on_run_event(pair.registry, {platform::RunEventKind::exit, 0});
  EXPECT_FALSE(pair.service()->child->ended());
  EXPECT_FALSE(pair.record_exists());
}

// Makes a folder the working directory for a while: a record removed from an empty data
// directory would go from here.
class WorkingDirectory {
 public:
  // The old directory is stored before the switch, so the destructor can go back to it.
  explicit WorkingDirectory(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingDirectory() { std::filesystem::current_path(before_); }
  // A copy would restore the directory a second time, possibly after something else had changed
  // it.
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path before_;
};

TEST(OnRunEvent, WithoutTheDesktopStateNothingHappens) {
  testing::TempDir folder;
  testing::write_file(folder / "desktop-runtime.json", "{}");
  int activator_stops = 0;
  StateRegistry empty;
  {
    // The inner scope restores the working directory before the checks and before the temporary
    // folder is removed.
    WorkingDirectory inside(folder.path());
    on_run_event(empty, {platform::RunEventKind::exit, 101},
                 [&](const std::shared_ptr<NotificationActivator>&) { ++activator_stops; });
  }
  EXPECT_EQ(activator_stops, 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "desktop-runtime.json")) << "no record is removed";
  EXPECT_FALSE(empty.try_get<DesktopState>()) << "nothing is registered on the way";
}

}  // namespace
}  // namespace tarnwey
