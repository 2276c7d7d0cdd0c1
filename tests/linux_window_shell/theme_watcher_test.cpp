// The system theme as the desktop portal states it, against a stand-in portal on a private bus.
#include "platform/linux/theme_watcher_gtk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tarnwey::gtk {
namespace {

using namespace std::chrono_literals;

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// A child process with piped standard streams, ended when it goes out of scope.
class Child {
 public:
  explicit Child(GSubprocess* process) : process_(process) {
    if (process_) lines_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  }
  ~Child() {
    if (!process_) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(lines_);
    g_object_unref(process_);
  }
  explicit operator bool() const { return process_ != nullptr; }

  // The next line it writes, waiting at most `limit`.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = 10s) {
    struct Read {
      bool done = false;
      std::optional<std::string> line;
    } read;
    g_data_input_stream_read_line_async(
        lines_, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* stream, GAsyncResult* result, gpointer data) {
          auto* read = static_cast<Read*>(data);
          gchar* text = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(stream), result, nullptr, nullptr);
          if (text) read->line = text;
          g_free(text);
          read->done = true;
        },
        &read);
    // The read must finish before `read` goes away: a stuck child is ended, which ends the read.
    if (!pump_until([&] { return read.done; }, limit)) {
      g_subprocess_force_exit(process_);
      pump_until([&] { return read.done; });
    }
    return read.line;
  }
  void write_line(const std::string& line) {
    const std::string text = line + "\n";
    g_output_stream_write_all(g_subprocess_get_stdin_pipe(process_), text.data(), text.size(), nullptr, nullptr, nullptr);
  }

 private:
  GSubprocess* process_;
  GDataInputStream* lines_ = nullptr;
};

class PortalTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    ASSERT_TRUE(bus_) << "dbus-daemon did not start";
    auto address = bus_.read_line();
    ASSERT_TRUE(address && !address->empty());
    address_ = *address;
  }

  // The stand-in portal on the private bus, starting with `scheme`.
  std::unique_ptr<Child> start_portal(int scheme) {
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    g_subprocess_launcher_setenv(launcher, "DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
    const std::string first = std::to_string(scheme);
    auto portal = std::make_unique<Child>(g_subprocess_launcher_spawn(launcher, nullptr, "/usr/bin/python3",
                                                                      TARNWEY_PORTAL_MOCK, first.c_str(), nullptr));
    g_object_unref(launcher);
    return portal;
  }

  static bool gtk_prefers_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
  }

  Child bus_{g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "dbus-daemon", "--session", "--nofork",
                              "--print-address=1", nullptr)};
  std::string address_;
};

TEST_F(PortalTheme, FollowsThePortalsColourSchemeAndItsChanges) {
  auto portal = start_portal(1);
  ASSERT_TRUE(*portal);
  ASSERT_EQ(portal->read_line(), "ready");
  int changes = 0;
  ThemeWatcher watcher([&] { ++changes; }, address_);
  // GTK's own setting says light here; the portal's dark wins once it has answered.
  ASSERT_TRUE(pump_until([&] { return watcher.system_theme() == WindowTheme::dark; }));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(gtk_prefers_dark());  // the windows follow the system

  portal->write_line("2");
  ASSERT_EQ(portal->read_line(), "changed");
  ASSERT_TRUE(pump_until([&] { return watcher.system_theme() == WindowTheme::light; }));
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(gtk_prefers_dark());

  // A fixed theme stays while the system's changes; the change is still told.
  watcher.apply(WindowTheme::light);
  portal->write_line("1");
  ASSERT_EQ(portal->read_line(), "changed");
  ASSERT_TRUE(pump_until([&] { return changes == 3; }));
  EXPECT_EQ(watcher.system_theme(), WindowTheme::dark);
  EXPECT_FALSE(gtk_prefers_dark());

  // "No preference" hands the decision back to GTK's setting (light here).
  watcher.apply(std::nullopt);
  portal->write_line("0");
  ASSERT_EQ(portal->read_line(), "changed");
  ASSERT_TRUE(pump_until([&] { return watcher.system_theme() == WindowTheme::light; }));
  EXPECT_FALSE(gtk_prefers_dark());
}

TEST_F(PortalTheme, WithoutAPortalGtksSettingDecides) {
  int changes = 0;
  {
    ThemeWatcher watcher([&] { ++changes; }, address_);
    pump_until([] { return false; }, 300ms);
    EXPECT_EQ(watcher.system_theme(), WindowTheme::light);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    EXPECT_EQ(watcher.system_theme(), WindowTheme::dark);
    EXPECT_EQ(changes, 1);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace tarnwey::gtk
