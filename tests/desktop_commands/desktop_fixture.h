#pragma once
// A fake shell with DesktopState registered for a service on port 50123 and a temporary data
// directory, the way set-up leaves things before the page can call.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/command_table.h"
#include "desktop/desktop_state.h"
#include "fakes/fake_native_dialogs.h"
#include "fakes/fake_shell_launch.h"
#include "fakes/fake_thread_starter.h"
#include "fakes/fake_window_shell.h"
#include "native_async/async_runtime.h"
#include "support/test_support.h"

namespace tarnwey::testing {

inline constexpr const char* service_origin = "http://127.0.0.1:50123";

class DesktopFixture : public ::testing::Test {
 protected:
  DesktopFixture() {
    state = std::make_shared<DesktopState>(std::string("no toasts here"), "/usr/bin/node", service_origin,
                                           data.path(), make_notification_target_slot(), ServiceProcess());
    shell.registry().manage(state);
    shell.set_page_call_handler(make_page_call_handler(builtin_permission_tables(), make_command_dispatcher(environment)));
  }

  // The main window showing `url` (the service's page unless told otherwise).
  platform::WindowRef main_window(const std::string& url = std::string(service_origin) + "/") {
    return shell.add_window("main", url);
  }

  void use_english() { write_file(data.path() / "ui-language.txt", "en"); }

  // A call whose command runs as a task: serve the caller check on this (the main) thread.
  CallOutcome finish_task_call(const std::shared_ptr<FakeReplySink>& sink) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!sink->outcome().settled() && std::chrono::steady_clock::now() < give_up) {
      if (shell.wait_for_posted(std::chrono::milliseconds(20))) shell.run_posted();
    }
    return sink->outcome();
  }

  TempDir data;
  FakeWindowShell shell;
  FakeNativeDialogs dialogs;
  FakeShellLaunch launch;
  ThreadsRunOut waiting_threads;  // the test may make creating a waiting thread fail
  AsyncRuntime runtime{AsyncRuntime::Sizes{}, waiting_threads.starter()};
  CommandEnvironment environment{shell, dialogs, runtime, launch};
  std::shared_ptr<DesktopState> state;
};

}  // namespace tarnwey::testing
