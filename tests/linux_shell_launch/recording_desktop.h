#pragma once
// A desktop of the tests' own for the GIO shell launch: a recording application that is the
// default for every type the tests open, two recording viewers of a type of the tests' own that
// has no default, the user's settings in folders of their own, and a session bus of the tests'
// own. The data folders also hold a file manager that a desktop's session bus would start on
// demand: the tests' bus must never start it.
#include <gio/gio.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fakes/fake_window_shell.h"
#include "platform/shell_launch.h"
#include "support/private_bus.h"
#include "support/test_support.h"

namespace tarnwey::testing {

namespace fs = std::filesystem;

constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
// Debian's interpreter: the first python3 on PATH may be another one without the module.
constexpr const char* debian_python = "/usr/bin/python3";
// The viewers' type, known only from the tests' own MIME database, with no default application.
constexpr const char* viewed_type = "application/x-tarnwey-viewed";
constexpr const char* viewed_extension = ".tarnweyview";

// One desktop for the whole process: GIO reads the application folders once, at first use, and
// connects to the session bus once.
struct RecordingDesktop {
  TempDir root;
  fs::path received = root / "received";
  fs::path installed_starts = root / "installed-file-manager-starts";
  bool mime_database_built = false;
  std::unique_ptr<PrivateBus> bus;

  RecordingDesktop() {
    const fs::path applications = root / "data" / "applications";
    fs::create_directories(applications);
    fs::create_directories(root / "config");
    fs::create_directories(root / "home-data");
    write_file(root / "record.sh", "for argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '" + received.string() + "'; done\n");
    const std::string types = "text/plain;application/pdf;application/x-shellscript;application/x-desktop;inode/directory;";
    write_file(applications / "tarnwey-recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Tarnwey recorder\nNoDisplay=true\nExec=/bin/sh " +
                   (root / "record.sh").string() + " %U\nMimeType=" + types + "\n");
    std::string defaults = "[Default Applications]\n";
    for (const char* type : {"text/plain", "application/pdf", "application/x-shellscript", "application/x-desktop",
                             "inode/directory"})
      defaults += std::string(type) + "=tarnwey-recorder.desktop\n";
    write_file(applications / "mimeapps.list", defaults);
    for (const char* viewer : {"viewer-a", "viewer-b"})
      write_file(applications / ("tarnwey-" + std::string(viewer) + ".desktop"),
                 "[Desktop Entry]\nType=Application\nName=Tarnwey " + std::string(viewer) + "\nExec=/bin/sh " +
                     (root / "record.sh").string() + " " + viewer + " %U\nMimeType=" + viewed_type + ";\n");
    // GIO learns which applications take a type from this cache of their MimeType keys, as
    // update-desktop-database writes it.
    write_file(applications / "mimeinfo.cache", std::string("[MIME Cache]\n") + viewed_type +
                                                    "=tarnwey-viewer-a.desktop;tarnwey-viewer-b.desktop;\n");
    // The viewers' type in a MIME database of our own, read before the system's.
    const fs::path mime = root / "data" / "mime";
    fs::create_directories(mime / "packages");
    write_file(mime / "packages" / "tarnwey-viewed.xml",
               std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                           "  <mime-type type=\"") +
                   viewed_type + "\">\n    <comment>Tarnwey viewed file</comment>\n"
                   "    <glob pattern=\"*" + viewed_extension + "\"/>\n  </mime-type>\n</mime-info>\n");
    gchar* argv[] = {const_cast<gchar*>("update-mime-database"), const_cast<gchar*>(mime.c_str()), nullptr};
    gint status = 0;
    mime_database_built = g_spawn_sync(nullptr, argv, nullptr,
                                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                       nullptr, nullptr, nullptr, nullptr, &status, nullptr) &&
                          g_spawn_check_wait_status(status, nullptr);
    // Ours first; the system's folders after it for the MIME database. The user's own settings
    // are left out.
    ::setenv("XDG_DATA_DIRS", ((root / "data").string() + ":/usr/local/share:/usr/share").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "home-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
    // Where a desktop's session bus finds the services it starts on demand.
    fs::create_directories(root / "data" / "dbus-1" / "services");
    write_file(root / "data" / "dbus-1" / "services" / "org.freedesktop.FileManager1.service",
               std::string("[D-BUS Service]\nName=") + file_manager_name + "\nExec=" + debian_python + " " +
                   TARNWEY_INSTALLED_FILE_MANAGER + " " + installed_starts.string() + "\n");
    bus = std::make_unique<PrivateBus>();
  }
};

inline RecordingDesktop& desktop() {
  static RecordingDesktop instance;
  return instance;
}

// Each test has a folder of its own for its files, and the recordings start empty.
class RecordingDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop().bus->started()) GTEST_SKIP() << "dbus-daemon did not start";
    files = desktop().root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(files);
    fs::remove(desktop().received);
    launch = platform::make_shell_launch(shell);
  }

  std::string received() {
    std::ifstream in(desktop().received);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool recorder_got(const std::string& line) {
    return eventually([&] { return received().find(line + "\n") != std::string::npos; });
  }

  FakeWindowShell shell;
  std::unique_ptr<platform::ShellLaunch> launch;
  fs::path files;
};

}  // namespace tarnwey::testing
