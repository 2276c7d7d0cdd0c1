#pragma once
// A running desktop on the fake platform: the shared state with a scripted local service, a
// visible main window, and the dialogs and tray the test answers.
#include <chrono>
#include <filesystem>
#include <memory>

#include "desktop/close_to_tray.h"
#include "desktop/desktop_state.h"
#include "fakes/fake_child_process.h"
#include "fakes/fake_native_dialogs.h"
#include "fakes/fake_window_shell.h"
#include "support/test_support.h"

namespace tarnwey::testing {

struct RunningDesktop {
  TempDir data;
  fakes::FakeChildProcesses processes;
  FakeWindowShell shell;
  FakeNativeDialogs dialogs;
  std::shared_ptr<DesktopState> state;
  platform::WindowRef main;

  explicit RunningDesktop(bool service_honours_shutdown = true) {
    processes.script.honours_shutdown = service_honours_shutdown;
    auto child = processes.start({}).value();
    StopTimings timings;
    timings.grace = std::chrono::milliseconds(500);
    state = std::make_shared<DesktopState>(std::string(toast_activation_unregistered), "/opt/t/runtime/node",
                                           "http://127.0.0.1:50123", data.path(), make_notification_target_slot(),
                                           ServiceProcess(std::move(child.process), std::move(child.input), timings));
    shell.registry().manage(state);
    main = shell.add_window("main", "http://127.0.0.1:50123/");
    shell.window(main).visible = true;
  }

  bool busy() const { return state->ui_busy.load(); }
  std::shared_ptr<fakes::FakeStart> service() { return processes.last_start(); }
  std::filesystem::path marker() const { return data / close_to_tray_marker_name; }
  void set_language(std::string_view language) { write_file(data / "ui-language.txt", language); }

  // The user clicks the main window's close box; answers whether the shell may close it.
  bool close() {
    return on_window_event(shell, dialogs, {platform::WindowEventKind::close_requested, main, std::nullopt});
  }
};

}  // namespace tarnwey::testing
