/*
 * Runs the desktop set-up from start to finish on fakes, with real files in a temporary folder.
 * SetupRun hands setup_desktop callbacks that note when they were called and what existed by then.
 * The set-up resolves, creates and locks the data directory, starts the service, waits for its
 * address and checks it, writes the runtime record, registers the states and creates the main
 * window. A failure before the directory is resolved shows no dialog; from there up to the record
 * the service is stopped and a dialog follows; a failed window stops the service again without a
 * dialog.
 */
#include "desktop/setup_desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "common/try.h"
#include "desktop/data_directory.h"
#include "desktop/runtime_record.h"
#include "lan_firewall/firewall_commands.h"
#include "fakes/fake_child_process.h"
#include "fakes/fake_folder_lock.h"
#include "fakes/fake_known_folders.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

constexpr std::string_view good_ready_line = "TARNWEY_DESKTOP_READY http://127.0.0.1:50123\n";

// service_was_running is noted at the moment the dialog opens, so a test can tell that the service
// had been stopped before and not merely afterwards.
struct Dialog {
  std::string title, message;
  bool service_was_running = false;
};

// One set-up run on the fake platform, with the data directory and installation in a temporary
// folder.
struct SetupRun {
  TempDir temp;
  fakes::FakeChildProcesses processes;
  fakes::FakeKnownFolders folders;
  StateRegistry registry;
  // A name missing here is unset, which the set-up treats differently from a name with an empty
  // value.
  std::map<std::string, std::string, std::less<>> environment;
  std::vector<Dialog> dialogs;
  std::vector<std::string> steps;  // what ran after the records, in order
  std::optional<std::string> prepared;  // when the main window was prepared
  std::optional<MainWindowRequest> window_request;
  std::expected<void, std::string> window_outcome;
  SetupSettings settings;
  fakes::FakeFolderLocks locks;
  // Declared after locks, so it is destroyed before the fake that gave it out.
  std::unique_ptr<platform::FolderLock> data_lock;  // kept as the program keeps it
  // Stays empty if the lock was never asked for, so the comparison with true also proves that the
  // callback ran.
  std::optional<bool> locked_before_service;

  // The defaults describe a start that succeeds; a test changes the one thing it is about.
  // data_dir() can be used here because it needs nothing but temp.
  SetupRun() {
    folders.executable = temp / "install" / "Tarnwey";
    folders.user_data = temp / "user-data";
    environment["TARNWEY_DATA_DIR"] = data_dir().string();
    processes.script.output = good_ready_line;
    settings.identifier = "com.tarnwey.desktop";
    settings.version = "0.1.35";
    settings.ready_wait = 5s;
    settings.stop_timings.grace = 300ms;
    settings.stop_timings.poll = 10ms;
  }

  std::filesystem::path data_dir() const { return temp / "data"; }
  std::shared_ptr<fakes::FakeStart> service() { return processes.last_start(); }

  // Separate from services() because the last test puts its own SetupServices together and still
  // needs a working lock.
  auto lock_data_directory() {
    return [this](const std::filesystem::path& folder) -> std::expected<void, platform::FolderLockFailure> {
      // Noted before the attempt, so it is recorded for a lock that fails as well. TRY then
      // returns the failure to the set-up and leaves data_lock as it was.
      locked_before_service = service() == nullptr;
      data_lock = TRY(locks.lock(folder));
      return {};
    };
  }

  // The callbacks capture this, so the SetupRun must outlive the returned services and stay where
  // it is.
  SetupServices services() {
    return SetupServices{
        .processes = processes,
        .folders = folders,
        .registry = registry,
        .environment_variable = [this](std::string_view name) -> std::optional<std::string> {
          auto found = environment.find(name);
          if (found == environment.end()) return std::nullopt;
          return found->second;
        },
        .show_startup_failure =
            [this](const std::string& title, const std::string& message) {
              auto running = service();
              // False both when no service was started and when it has already ended.
              dialogs.push_back({title, message, running && !running->child->ended()});
            },
        .start_notification_activator = {},
        .register_update_state = [this](StateRegistry& states, const std::filesystem::path&) {
          // The update state may rely on both records, so they have to be in the registry before
          // this callback runs.
          steps.push_back(states.try_get<DesktopState>() && states.try_get<FirewallBusyFlag>() ? "update state after both"
                                                                                               : "update state too early");
        },
        .lock_data_directory = lock_data_directory(),
        .create_main_window =
            [this](const MainWindowRequest& request) {
              steps.push_back("main window");
              window_request = request;
              return window_outcome;
            },
        .start_update_check_loop = [this] { steps.push_back("update check"); },
        .prepare_main_window =
            [this](const std::filesystem::path& dir) {
              // Once the service has started, so that the two overlap, and for the directory made.
              prepared = dir == data_dir() && std::filesystem::is_directory(dir) && service() ? "beside the service"
                                                                                               : "out of order";
            },
    };
  }

  std::expected<void, std::string> run() { return setup_desktop(services(), settings); }
};

TEST(SetupDesktop, ASuccessfulStartRegistersTheRecordsAndWritesTheRuntimeRecord) {
  SetupRun run;
  ASSERT_TRUE(run.run());
  EXPECT_TRUE(run.dialogs.empty());

  auto desktop = run.registry.try_get<DesktopState>();
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->app_origin, "http://127.0.0.1:50123");
  EXPECT_EQ(desktop->data_dir, run.data_dir());
  EXPECT_EQ(desktop->node_path, run.temp / "install" / "runtime" / "node");
  // services() leaves start_notification_activator empty; the state then carries this fixed reason
  // in place of an activator.
  EXPECT_EQ(std::get<std::string>(desktop->notification_activator), toast_activation_unregistered);
  EXPECT_FALSE(desktop->ui_busy.load());
  EXPECT_FALSE(desktop->notification_target->lock()->has_value());
  EXPECT_EQ(desktop->service.lock()->id(), run.service()->child->id());
  EXPECT_FALSE(run.service()->child->ended());
  ASSERT_TRUE(run.registry.try_get<FirewallBusyFlag>());
  EXPECT_FALSE(run.registry.try_get<FirewallBusyFlag>()->busy->load());
  // The order counts: the update check starts before the main window is created.
  EXPECT_EQ(run.steps, (std::vector<std::string>{"update state after both", "update check", "main window"}));
  EXPECT_EQ(run.prepared, "beside the service");
  EXPECT_EQ(run.locked_before_service, true);
  // The lock outlasts the set-up; it has to keep other programs out for as long as this one runs.
  EXPECT_TRUE(run.locks.held(run.data_dir()));
  ASSERT_TRUE(run.window_request);
  EXPECT_EQ(run.window_request->service_url, "http://127.0.0.1:50123");
  EXPECT_EQ(run.window_request->data_dir, run.data_dir());

  // Compared byte for byte: keys in this order, two spaces of indentation, no newline at the end.
  // The ids are those of the fake child and of the test process itself.
  EXPECT_EQ(testing::read_file(run.data_dir() / "desktop-runtime.json"),
            "{\n  \"backendPID\": " + std::to_string(run.service()->child->id()) + ",\n  \"desktopPID\": " +
                std::to_string(::getpid()) + ",\n  \"url\": \"http://127.0.0.1:50123\",\n  \"version\": \"0.1.35\"\n}");
  // The service was started for the data directory with the runtime as its working folder.
  const auto& launch = run.service()->launch;
  EXPECT_EQ(launch.working_directory, run.temp / "install" / "runtime");
  EXPECT_NE(std::ranges::find(launch.environment, std::pair<std::string, std::string>("TARNWEY_DATA_DIR",
                                                                                      run.data_dir().string())),
            launch.environment.end());
}

TEST(SetupDesktop, WithoutTheVariableTheDataLivesInTheUsersFolderUnderTheIdentifier) {
  SetupRun run;
  run.environment.erase("TARNWEY_DATA_DIR");
  ASSERT_TRUE(run.run());
  // The user's folder, then the identifier from the settings, then "workspace"; the set-up creates
  // the levels that are missing.
  const auto expected = run.temp / "user-data" / "com.tarnwey.desktop" / "workspace";
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(run.registry.try_get<DesktopState>()->data_dir, expected);
}

TEST(SetupDesktop, ADataDirectoryThatCannotBeResolvedEndsWithoutDialogOrService) {
  // An empty variable counts as set, so it is refused as not absolute and does not fall back to
  // the user's folder. A missing installation folder belongs here too, since it also ends the
  // start without a dialog.
  struct Case {
    const char* name;
    std::function<void(SetupRun&)> arrange;
    std::string text;
  } cases[] = {
      {"relative", [](SetupRun& run) { run.environment["TARNWEY_DATA_DIR"] = "data"; }, "TARNWEY_DATA_DIR 必须是绝对路径"},
      {"empty", [](SetupRun& run) { run.environment["TARNWEY_DATA_DIR"] = ""; }, "TARNWEY_DATA_DIR 必须是绝对路径"},
      {"no user folder",
       [](SetupRun& run) {
         run.environment.erase("TARNWEY_DATA_DIR");
         run.folders.user_data = std::unexpected("no home folder");
       },
       "no home folder"},
      {"no installation folder",
       [](SetupRun& run) { run.folders.executable = std::unexpected("no executable path"); }, "no executable path"},
  };
  for (const auto& c : cases) {
    SetupRun run;
    c.arrange(run);
    auto outcome = run.run();
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error(), c.text) << c.name;
    EXPECT_TRUE(run.dialogs.empty()) << c.name;
    EXPECT_EQ(run.service(), nullptr) << c.name;
    EXPECT_FALSE(run.registry.try_get<DesktopState>()) << c.name;
  }
}

TEST(SetupDesktop, FailuresFromTheDataDirectoryToTheRecordStopTheServiceThenShowTheDialog) {
  struct Case {
    const char* name;
    std::function<void(SetupRun&)> arrange;
    std::string text;
    // Marks how far the start got: false means the failure came before a child existed, true that
    // one had to be stopped.
    bool service_started;
  } cases[] = {
      {"data directory blocked by a file",
       [](SetupRun& run) {
         // A plain file stands where a parent folder is needed, so creating the directory below it
         // fails with "not a directory".
         testing::write_file(run.temp / "blocker", "x");
         run.environment["TARNWEY_DATA_DIR"] = (run.temp / "blocker" / "data").string();
       },
       std::make_error_code(std::errc::not_a_directory).message(), false},
      {"data directory cannot be locked",
       [](SetupRun& run) {
         // A lock that fails for a reason of its own passes that reason on unchanged; the kinds
         // with a wording of their own have a separate test.
         run.locks.failure = {.kind = platform::FolderLockFailure::Kind::failed, .reason = "cannot lock /d: No locks"};
       },
       "cannot lock /d: No locks", false},
      {"service cannot start",
       [](SetupRun& run) { run.processes.script.start_error = std::make_error_code(std::errc::permission_denied); },
       std::make_error_code(std::errc::permission_denied).message(), false},
      {"service exits at once",
       [](SetupRun& run) {
         run.processes.script.output = "";
         run.processes.script.exits_at_once = true;
         run.settings.ready_wait = 1h;  // the end of its output must end the wait, not the clock
       },
       "本地服务未能启动。请确认没有其他实例占用数据目录，且安装文件完整。", true},
      {"no ready line in time",
       [](SetupRun& run) {
         // The word without the space and address after it is no ready line. The output stays
         // open, so this wait ends by its limit of 30 ms.
         run.processes.script.output = "TARNWEY_DESKTOP_READY\n";
         run.settings.ready_wait = 30ms;
       },
       "本地服务未能启动。请确认没有其他实例占用数据目录，且安装文件完整。", true},
      {"port below the range",
       [](SetupRun& run) { run.processes.script.output = "TARNWEY_DESKTOP_READY http://127.0.0.1:8080\n"; },
       "本地服务地址校验失败", true},
      {"trailing slash",
       [](SetupRun& run) { run.processes.script.output = "TARNWEY_DESKTOP_READY http://127.0.0.1:50123/\n"; },
       "本地服务地址校验失败", true},
      {"record cannot be written",
       [](SetupRun& run) { std::filesystem::create_directories(run.data_dir() / "desktop-runtime.json"); },
       std::make_error_code(std::errc::is_a_directory).message(), true},
  };
  for (const auto& c : cases) {
    SetupRun run;
    c.arrange(run);
    auto outcome = run.run();
    ASSERT_FALSE(outcome) << c.name;
    // The caller gets the bare reason; the sentence around it is added for the dialog alone.
    EXPECT_EQ(outcome.error(), c.text) << c.name;
    ASSERT_EQ(run.dialogs.size(), 1u) << c.name;
    EXPECT_EQ(run.dialogs[0].title, "启动失败") << c.name;
    EXPECT_EQ(run.dialogs[0].message, "Tarnwey 无法启动：" + c.text) << c.name;
    EXPECT_FALSE(run.dialogs[0].service_was_running) << c.name;
    EXPECT_EQ(run.service() != nullptr, c.service_started) << c.name;
    // The states are registered after the record has been written, so none of these failures
    // leaves one behind.
    EXPECT_FALSE(run.registry.try_get<DesktopState>()) << c.name;
    EXPECT_TRUE(run.steps.empty()) << c.name;
  }
}

// A data directory this start cannot take: another program holds it (one this start's
// single-instance guard did not reach, in another session or with another runtime folder), or
// this user cannot write there. The dialog names the cause, and the holder by the process id of
// its runtime record where it has written one; nothing is started or written. Once the holder has
// ended, the next set-up runs.
TEST(SetupDesktop, ADataDirectoryThatCannotBeTakenNamesWhyBeforeTheService) {
  using Kind = platform::FolderLockFailure::Kind;
  const std::string record = "{\n  \"backendPID\": 41,\n  \"desktopPID\": 4242,\n  \"url\": \"http://127.0.0.1:50123\",\n"
                             "  \"version\": \"0.1.35\"\n}";
  struct Case {
    const char* name;
    std::optional<Kind> failure;  // none: another program holds the lock
    std::string record;           // the runtime record found in the data directory; empty: none
    std::string language;
    std::string message;          // "{path}" stands for the data directory
  } cases[] = {
      {"held, with the holder's record", std::nullopt, record, "",
       "Tarnwey 无法启动：另一个 Tarnwey（进程 4242）正在使用数据目录 {path}。请先退出它，再启动 Tarnwey。"},
      {"held, in English", std::nullopt, record, "en",
       "Tarnwey could not start: Another Tarnwey (process 4242) is using the data directory {path}. Quit it, then "
       "start Tarnwey again."},
      {"held, the holder still starting", std::nullopt, "", "",
       "Tarnwey 无法启动：另一个 Tarnwey 正在使用数据目录 {path}。请先退出它，再启动 Tarnwey。"},
      {"held, a record that is no record", std::nullopt, "{\"desktopPID\": 4242}", "",
       "Tarnwey 无法启动：另一个 Tarnwey 正在使用数据目录 {path}。请先退出它，再启动 Tarnwey。"},
      {"read-only", Kind::not_writable, record, "", "Tarnwey 无法启动：无法写入数据目录 {path}：Permission denied"},
      {"read-only, in English", Kind::not_writable, "", "en",
       "Tarnwey could not start: The data directory {path} cannot be written to: Permission denied"},
  };
  for (const auto& c : cases) {
    SetupRun run;
    std::filesystem::create_directories(run.data_dir());
    // The record is optional help for the message. Where it is absent or cannot be read as a
    // record, the dialog leaves out the process id; a lone desktopPID, with the other keys
    // missing, is not enough to name one.
    if (!c.record.empty()) testing::write_file(run.data_dir() / "desktop-runtime.json", c.record);
    if (!c.language.empty()) testing::write_file(run.data_dir() / "ui-language.txt", c.language);
    // Begins as an error because in the read-only cases nobody holds the lock. It gets a value
    // only when this test plays the other program.
    std::expected<std::unique_ptr<platform::FolderLock>, platform::FolderLockFailure> other =
        std::unexpected(platform::FolderLockFailure{});
    if (c.failure) {
      run.locks.failure = {.kind = *c.failure, .reason = "Permission denied"};
    } else {
      // Taken from the same fake that the set-up asks, so the set-up's own attempt finds the
      // directory held.
      other = run.locks.lock(run.data_dir());
      ASSERT_TRUE(other) << c.name;
    }
    auto outcome = run.run();
    ASSERT_FALSE(outcome) << c.name;
    ASSERT_EQ(run.dialogs.size(), 1u) << c.name;
    std::string message = c.message;
    // "{path}" is 6 characters long. A message without it would make replace throw, since find
    // would return npos.
    message.replace(message.find("{path}"), 6, run.data_dir().string());
    EXPECT_EQ(run.dialogs[0].message, message) << c.name;
    EXPECT_EQ(run.service(), nullptr) << c.name;
    EXPECT_FALSE(run.registry.try_get<DesktopState>()) << c.name;
    // The record belongs to the holder, which is still running; a refused start must not replace
    // it with its own.
    EXPECT_EQ(testing::read_file(run.data_dir() / "desktop-runtime.json"), c.record) << c.name;

    // Removes both causes, the arranged failure and the other program's lock, whichever of them
    // this case used.
    run.locks.failure.reset();
    if (other) other->reset();
    // The same SetupRun again: the refused start must have left nothing behind that stops a second
    // one.
    EXPECT_TRUE(run.run()) << c.name;
    EXPECT_NE(run.service(), nullptr) << c.name;
  }
}

// A start that another instance holding the single-instance name did not take over: the dialog
// names that instance by its runtime record, and nothing is created or started.
TEST(SetupDesktop, BesideASilentInstanceTheDialogNamesItAndNothingStarts) {
  struct Case {
    const char* name;
    std::string record;  // empty: none, and no data directory either
    std::string message;
  } cases[] = {
      {"with its record",
       "{\n  \"backendPID\": 41,\n  \"desktopPID\": 4242,\n  \"url\": \"http://127.0.0.1:50123\",\n  \"version\": \"0.1.35\"\n}",
       "Tarnwey 无法启动：另一个 Tarnwey（进程 4242）正在运行，但没有回应。请先结束它，再启动 Tarnwey。"},
      {"without a record", "", "Tarnwey 无法启动：另一个 Tarnwey 正在运行，但没有回应。请先结束它，再启动 Tarnwey。"},
  };
  for (const auto& c : cases) {
    SetupRun run;
    // The case without a record leaves the data directory uncreated as well, which the last check
    // of the loop depends on.
    if (!c.record.empty()) {
      std::filesystem::create_directories(run.data_dir());
      testing::write_file(run.data_dir() / "desktop-runtime.json", c.record);
    }
    // Called in place of setup_desktop. It reads the record and shows the dialog but takes no
    // lock, as the other instance may hold the directory.
    ASSERT_FALSE(refuse_beside_silent_instance(run.services(), run.settings)) << c.name;
    ASSERT_EQ(run.dialogs.size(), 1u) << c.name;
    EXPECT_EQ(run.dialogs[0].title, "启动失败") << c.name;
    EXPECT_EQ(run.dialogs[0].message, c.message) << c.name;
    EXPECT_EQ(run.service(), nullptr) << c.name;
    EXPECT_FALSE(run.locks.held(run.data_dir())) << c.name;
    // Looking for the record must not create the directory: it exists afterwards only if the test
    // made it.
    EXPECT_EQ(std::filesystem::exists(run.data_dir()), !c.record.empty()) << c.name;
  }
}

TEST(SetupDesktop, AnAddressThatDoesNotParseShowsTheParsersText) {
  SetupRun run;
  // The prefix is there with nothing behind it, so the wait succeeds with an empty address. The
  // parser then refuses it, and its own text reaches the dialog in place of the general validation
  // text.
  run.processes.script.output = "TARNWEY_DESKTOP_READY \r\n";
  auto outcome = run.run();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "empty address");
  ASSERT_EQ(run.dialogs.size(), 1u);
  EXPECT_EQ(run.dialogs[0].message, "Tarnwey 无法启动：empty address");
}

TEST(SetupDesktop, TheDialogSpeaksTheStoredLanguage) {
  SetupRun run;
  std::filesystem::create_directories(run.data_dir());
  // The language is read from the data directory, so the file must be there before the set-up
  // runs.
  testing::write_file(run.data_dir() / "ui-language.txt", "en");
  // This address parses but has the wrong scheme, so the dialog shows the validation text, here in
  // English.
  run.processes.script.output = "TARNWEY_DESKTOP_READY https://127.0.0.1:50123\n";
  ASSERT_FALSE(run.run());
  ASSERT_EQ(run.dialogs.size(), 1u);
  EXPECT_EQ(run.dialogs[0].title, "Startup failed");
  EXPECT_EQ(run.dialogs[0].message, "Tarnwey could not start: The local service address failed validation");
}

TEST(SetupDesktop, AWindowThatCannotBeCreatedLeavesNoServiceAndNoRecordButNoDialog) {
  SetupRun run;
  // The window comes after the service and the record, so its failure has to undo both.
  run.window_outcome = std::unexpected("window failed");
  auto outcome = run.run();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "window failed");
  EXPECT_TRUE(run.dialogs.empty());
  EXPECT_TRUE(run.service()->child->ended());
  EXPECT_EQ(run.service()->received_input, "shutdown\n");
  // A record left behind would name processes that are gone to the next start that reads it.
  EXPECT_FALSE(std::filesystem::exists(run.data_dir() / "desktop-runtime.json"));
  EXPECT_TRUE(run.registry.try_get<DesktopState>());  // the records stay registered
}

TEST(SetupDesktop, TheToastActivatorGetsTheSlotThatTheStateShares) {
  SetupRun run;
  NotificationTargetSlot given;
  // Several callbacks are left empty on purpose. Calling an empty std::function throws, so the
  // success below also shows that the set-up skips the ones it was not given.
  SetupServices services{
      .processes = run.processes,
      .folders = run.folders,
      .registry = run.registry,
      .environment_variable = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "TARNWEY_DATA_DIR") return run.data_dir().string();
        return std::nullopt;
      },
      .show_startup_failure = {},
      .start_notification_activator = [&](const NotificationTargetSlot& slot) -> NotificationActivatorOrReason {
        // Kept so that it can be compared with the slot in the registered state.
        given = slot;
        // The reason an activator is missing. It does not fail the start; the state keeps the text
        // in the activator's place.
        return std::string("activator failed to start");
      },
      .register_update_state = {},
      .lock_data_directory = run.lock_data_directory(),
      .create_main_window = {},
      .start_update_check_loop = {},
      .prepare_main_window = {},
  };
  ASSERT_TRUE(setup_desktop(services, run.settings));
  auto desktop = run.registry.try_get<DesktopState>();
  // Both sides must hold the one slot: with two, a target stored through the state would not reach
  // the activator.
  EXPECT_EQ(desktop->notification_target, given);
  EXPECT_EQ(std::get<std::string>(desktop->notification_activator), "activator failed to start");
}

}  // namespace
}  // namespace tarnwey
