#include "desktop/run_event.h"

#include <gtest/gtest.h>

#include "desktop/runtime_record.h"
#include "fakes/fake_child_process.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;

struct RunningPair {
  testing::TempDir data;
  fakes::FakeChildProcesses processes;
  StateRegistry registry;

  RunningPair() {
    auto child = processes.start({}).value();
    testing::write_file(data / "desktop-runtime.json", "{}");
    StopTimings timings;
    timings.grace = 300ms;
    registry.manage(std::make_shared<DesktopState>(std::string(toast_activation_unregistered), "/opt/t/runtime/node",
                                                   "http://127.0.0.1:50123", data.path(),
                                                   make_notification_target_slot(),
                                                   ServiceProcess(std::move(child.process), std::move(child.input), timings)));
  }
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

TEST(OnRunEvent, OtherEventsChangeNothing) {
  RunningPair pair;
  on_run_event(pair.registry, {platform::RunEventKind::ready, 0});
  on_run_event(pair.registry, {platform::RunEventKind::exit_requested, 0});
  EXPECT_FALSE(pair.service()->child->ended());
  EXPECT_TRUE(pair.record_exists());
}

TEST(OnRunEvent, AMarkedServiceLockLeavesTheServiceAlone) {
  RunningPair pair;
  pair.registry.try_get<DesktopState>()->service.lock().mark_poisoned();
  on_run_event(pair.registry, {platform::RunEventKind::exit, 0});
  EXPECT_FALSE(pair.service()->child->ended());
  EXPECT_FALSE(pair.record_exists());
}

TEST(OnRunEvent, WithoutTheDesktopStateNothingHappens) {
  StateRegistry empty;
  on_run_event(empty, {platform::RunEventKind::exit, 101});
  EXPECT_FALSE(empty.try_get<DesktopState>());
}

}  // namespace
}  // namespace tarnwey
