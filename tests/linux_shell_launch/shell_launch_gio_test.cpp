// The GIO shell launch on the tests' own desktop: opening with the default application, the file
// manager (python3-dbusmock) asked to show a file, and detached programs.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "linux_shell_launch/bus_watch.h"
#include "linux_shell_launch/recording_desktop.h"
#include "platform/child_process.h"
#include "support/installation.h"

namespace tarnwey::testing {
namespace {

using namespace std::chrono_literals;

std::string uri_of(const fs::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text(uri ? uri : "");
  g_free(uri);
  return text;
}

// Whether the bus daemon says `name` has an owner; none when it gave no answer (a loaded machine
// can keep it past the call's limit), which must not pass for either.
std::optional<bool> name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return std::nullopt;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned == TRUE;
}

// The processes still running whose command line mentions `text`: a launch still on its way.
std::string running_processes_mentioning(const std::string& text) {
  std::string found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = read_file(entry.path() / "cmdline");
    // The search runs on the raw text, where a NUL ends each argument, so `text` has to lie within
    // one argument to be found. The process may have ended since its command line was read, hence
    // the second condition.
    if (command.find(text) == std::string::npos || !process_runs(std::stoi(name))) continue;
    // Only for the message: with the NULs kept, the printed line could end after the first
    // argument.
    std::ranges::replace(command, '\0', ' ');
    found += name + ": " + command + "\n";
  }
  return found.empty() ? "(none)\n" : found;
}

// Adds nothing to the base but a suite name. Its SetUp gives each test a fresh `launch`, a folder
// in `files` and an empty recording, and skips the test when the bus is not up.
class GioShellLaunch : public RecordingDesktopTest {};

TEST_F(GioShellLaunch, OpenHandsTheFileToItsDefaultApplication) {
  // A space splits a command line and a '#' starts a URI's fragment. A launch that mishandled
  // either would record another line, such as one ending in "a%20b%231.txt".
  write_file(files / "a b#1.txt", "x");
  ASSERT_TRUE(launch->open_with_default(files / "a b#1.txt").has_value());
  EXPECT_TRUE(recorder_got((files / "a b#1.txt").string())) << received();
  // A folder goes the same way, through the default for inode/directory. The recording is not
  // emptied in between, so the wait looks for the folder's path at the end of a line.
  ASSERT_TRUE(launch->open_with_default(files).has_value());
  EXPECT_TRUE(recorder_got(files.string())) << received();
}

TEST_F(GioShellLaunch, ExecutablesAreOpenedAsDocumentsNeverRun) {
  // Each file would create its own marker if it were run, so a failure shows which of the two was
  // executed.
  const fs::path script_marker = files / "script-ran", desktop_marker = files / "desktop-entry-ran";
  write_file(files / "run.sh", "#!/bin/sh\ntouch '" + script_marker.string() + "'\n");
  write_file(files / "start.desktop", "[Desktop Entry]\nType=Application\nName=start\nExec=touch " + desktop_marker.string() + "\n");
  for (const char* name : {"run.sh", "start.desktop"}) fs::permissions(files / name, fs::perms(0755));

  ASSERT_TRUE(launch->open_with_default(files / "run.sh").has_value());
  ASSERT_TRUE(launch->open_with_default(files / "start.desktop").has_value());
  // Waiting for both recorded lines comes before the marker checks: looked for right after the
  // calls, a marker could be missing just because nothing had started yet.
  EXPECT_TRUE(recorder_got((files / "run.sh").string())) << received();
  EXPECT_TRUE(recorder_got((files / "start.desktop").string())) << received();
  EXPECT_FALSE(fs::exists(script_marker));
  EXPECT_FALSE(fs::exists(desktop_marker));
}

// Standard error, taken into a file while `during` runs.
std::string standard_error_during(const fs::path& file, const std::function<void()>& during) {
  std::fflush(stderr);
  // The swap is made on the descriptor itself, so it catches what any code in the process writes
  // there, not just what goes through one stream. The duplicate keeps the real standard error for
  // the way back, and `during` has to return normally for that to happen.
  const int saved = ::dup(STDERR_FILENO);
  // The close-on-exec flag stays with this descriptor: the copy dup2 makes does not carry it, so a
  // program started by `during` still has a standard error.
  const int into = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(into, STDERR_FILENO);
  ::close(into);
  during();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return read_file(file);
}

TEST_F(GioShellLaunch, AProgramWithoutAnApplicationIsNotOpenedAndTheReasonIsWrittenOnce) {
  fs::copy_file("/bin/true", files / "program");
  fs::permissions(files / "program", fs::perms(0755));
  std::expected<void, std::string> outcome;
  const auto written =
      standard_error_during(files / "stderr", [&] { outcome = launch->open_with_default(files / "program"); });
  // Has to stop the test here, because error() may be read only when the outcome holds no value.
  ASSERT_FALSE(outcome.has_value());
  EXPECT_FALSE(outcome.error().empty());
  const std::string line = "Tarnwey: launch failed: " + outcome.error() + "\n";
  EXPECT_NE(written.find(line), std::string::npos) << written;
  // The first and the last occurrence are at the same place only if the line was written once.
  EXPECT_EQ(written.find(line), written.rfind(line)) << "written more than once: " << written;
}

// The file manager in the data folders is one that a desktop's session bus would start (the
// bus with the standard configuration, in this environment, lists it); the tests' bus neither
// lists nor starts it.
TEST_F(GioShellLaunch, TheTestsBusStartsNoServiceInstalledOnTheMachine) {
  // Without forking, the daemon stays our direct child, so the forced exit below ends the daemon
  // itself. It prints its address on standard output, which is the pipe read next.
  GSubprocess* standard = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "dbus-daemon", "--session",
                                           "--nofork", "--print-address=1", nullptr);
  ASSERT_NE(standard, nullptr);
  GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(standard));
  // Blocks until the daemon has printed its address, so the bus is known before it is asked. If
  // the daemon ends without printing one, the result is null and the address stays empty.
  gchar* address = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
  const std::string standard_address = address ? address : "";
  g_free(address);
  EXPECT_EQ(activatable_on(standard_address, file_manager_name), std::optional(true))
      << "the standard session bus does not read the data folders here";
  g_subprocess_force_exit(standard);
  g_subprocess_wait(standard, nullptr, nullptr);
  g_object_unref(lines);
  g_object_unref(standard);

  EXPECT_EQ(activatable_on(desktop().bus->address(), file_manager_name), std::optional(false));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GError* error = nullptr;
  GVariant* started = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
      g_variant_new("(su)", file_manager_name, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  EXPECT_EQ(started, nullptr);
  if (started) g_variant_unref(started);
  // A remote error is the daemon's own refusal. A timeout or a lost connection also leaves
  // `started` null but is a local error, and would prove nothing about the bus.
  EXPECT_TRUE(error && g_dbus_error_is_remote_error(error)) << (error ? error->message : "no error");
  g_clear_error(&error);
  g_object_unref(bus);
  EXPECT_FALSE(fs::exists(desktop().installed_starts));
}

// Reveals the same file twice: first with a mock that owns the file manager's name and must
// receive the call, then with no owner, when the folder has to open in the recorder. The order
// matters, since the last check reads the recording of both.
TEST_F(GioShellLaunch, RevealAsksTheFileManagerAndWithoutOneOpensTheFolder) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // The launch under test calls from this process's shared connection: the answers to its calls
  // are those addressed to that connection.
  const std::string us = g_dbus_connection_get_unique_name(bus);
  const BusWatch watch({"type='method_call',interface='org.freedesktop.FileManager1'",
                        "type='method_return',destination='" + us + "'", "type='error',destination='" + us + "'",
                        "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
                            std::string(file_manager_name) + "'",
                        "type='signal',interface='org.gtk.gio.DesktopAppInfo',member='Launched'"});
  // Put together only when a check fails, since the streamed part of a passing check is not
  // evaluated. It therefore shows the bus and the recording as they are at the failure.
  const auto what_happened = [&] {
    return "on the bus:\n" + watch.seen() + "received:\n" + received() +
           "\nrecorder processes still running:\n" + running_processes_mentioning(desktop().root.path().string());
  };
  // Compared with a filled optional, so that a missing answer fails here too instead of passing
  // for "no owner".
  ASSERT_EQ(name_has_owner(bus, file_manager_name), std::optional(false)) << "another file manager runs on this bus";
  write_file(files / "report.pdf", "x");

  const pid_t mock = ::fork();
  ASSERT_GE(mock, 0);
  // The child goes straight to exec. If that fails, _exit ends it without running the exit
  // handlers or flushing the buffers copied from the test process.
  if (mock == 0) {
    const int null_device = ::open("/dev/null", O_WRONLY);
    ::dup2(null_device, STDOUT_FILENO);
    ::execl(debian_python, debian_python, "-m", "dbusmock", file_manager_name, file_manager_path, file_manager_name,
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Kept in a variable and asserted further down, so that a mock that never took the name is still
  // killed and reaped first.
  const bool started = eventually([&] { return name_has_owner(bus, file_manager_name) == std::optional(true); });
  if (started) {
    // The mock has no ShowItems until it is added, so this comes before the reveal. The signature
    // "ass" reads as "as" and "s": a list of URIs, then a startup id. The empty strings leave the
    // interface at the mock's main one, and give no return value and no code to run.
    GVariant* added = g_dbus_connection_call_sync(
        bus, file_manager_name, file_manager_path, "org.freedesktop.DBus.Mock", "AddMethod",
        g_variant_new("(sssss)", "", "ShowItems", "ass", "", ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    EXPECT_NE(added, nullptr);
    if (added) g_variant_unref(added);

    const auto shown = launch->reveal_in_folder(files / "report.pdf");
    EXPECT_TRUE(shown.has_value()) << shown.error() << "\n" << what_happened();
    GVariant* calls = g_dbus_connection_call_sync(bus, file_manager_name, file_manager_path, "org.freedesktop.DBus.Mock",
                                                  "GetMethodCalls", g_variant_new("(s)", "ShowItems"), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(calls, nullptr);
    gchar* printed = g_variant_print(calls, FALSE);
    // In the printed form each argument stands in <> as a variant. The text looked for is thus a
    // list with exactly this one URI, followed by an empty startup id.
    EXPECT_NE(std::string(printed).find("[<['" + uri_of(files / "report.pdf") + "']>, <''>]"), std::string::npos) << printed;
    g_free(printed);
    g_variant_unref(calls);
    EXPECT_EQ(received(), "") << "the file manager showed it; nothing else opened\n" << what_happened();
  }
  ::kill(mock, SIGTERM);
  ::waitpid(mock, nullptr, 0);
  ASSERT_TRUE(started) << "python3-dbusmock did not come up";
  // Only the daemon's own "no owner" counts: the fallback must not meet the mock's name.
  ASSERT_TRUE(eventually([&] { return name_has_owner(bus, file_manager_name) == std::optional(false); }));

  // The same request with the name free again: now the folder itself, not the file, has to reach
  // the recorder.
  const auto opened = launch->reveal_in_folder(files / "report.pdf");
  EXPECT_TRUE(opened.has_value()) << opened.error() << "\n" << what_happened();
  const bool got = recorder_got(files.string());
  EXPECT_TRUE(got) << what_happened();
  // Once more for the first reveal: the file manager showed the file, so the folder opened once.
  if (got) {
    // The whole recording is compared, so a folder opened late by the first reveal would show up
    // as a second line.
    EXPECT_EQ(received(), files.string() + "\n") << what_happened();
  }
  EXPECT_FALSE(fs::exists(desktop().installed_starts)) << "the file manager installed on the machine answered";
  g_object_unref(bus);
}

TEST_F(GioShellLaunch, AProgramGetsOneArgumentInASessionOfItsOwnAndIsReaped) {
  // Started beside a contained child, as in the desktop, where the local service runs: nothing
  // that contains the service's tree may adopt the program and keep it as our zombie.
  auto processes = platform::make_child_processes(built_program_folder());
  platform::ChildLaunch sleeper;
  sleeper.program = "/bin/sleep";
  sleeper.arguments = {"60"};
  // The sleeper outlasts the checks below, so the containment is in force while the program
  // starts, runs and ends.
  sleeper.contain_tree = true;
  auto service = processes->start(sleeper);
  ASSERT_TRUE(service) << service.error().message();

  const fs::path seen = files / "seen";
  // The script records its argument count, its arguments, its session, its parent and its own pid,
  // a line each. The session is the sixth field of stat, as in "42 (browser) S 1 42 42". It writes
  // to a temporary name and renames it, so that `seen` is complete as soon as it exists.
  write_file(files / "browser",
             "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$@\"; cut -d' ' -f6 /proc/$$/stat; echo \"$PPID\"; echo $$; } > '" +
                 seen.string() + ".tmp'\nmv '" + seen.string() + ".tmp' '" + seen.string() + "'\n");
  fs::permissions(files / "browser", fs::perms(0755));
  // The escapes have to arrive as they are: a launch that decoded them would pass "a b#1.pdf", and
  // one that split the text would change the count.
  const std::string url = "file:///home/me/a%20b%231.pdf";
  ASSERT_TRUE(launch->start_program(files / "browser", url).has_value());
  ASSERT_TRUE(eventually([&] { return fs::exists(seen); }));
  std::ifstream in(seen);
  std::string count, argument, session, parent, program;
  std::getline(in, count);
  std::getline(in, argument);
  std::getline(in, session);
  std::getline(in, parent);
  std::getline(in, program);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, url);
  // A session other than ours means that the program does not belong to our terminal's session,
  // and a parent other than us that its end is not ours to collect.
  EXPECT_NE(session, std::to_string(::getsid(0)));
  EXPECT_NE(parent, std::to_string(::getpid()));
  // Once it has ended, someone other than us has reaped it.
  EXPECT_TRUE(eventually([&] { return ::kill(std::stoi(program), 0) != 0; })) << "left as a zombie";
  // The sleeper is still running at this point, so it is no zombie itself.
  EXPECT_EQ(zombie_children(), 0);
  // A program that cannot be started has to be reported to the caller, although a started one is
  // detached from it.
  EXPECT_FALSE(launch->start_program(files / "no-such-browser", url).has_value());
  (void)service->process->kill_tree();
  // The tree was killed just before, so this collects the sleeper well before its 60 seconds are
  // over.
  EXPECT_TRUE(service->process->wait_for(10s).value());
}

}  // namespace
}  // namespace tarnwey::testing
