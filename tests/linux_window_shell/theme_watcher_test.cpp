// The system theme as the desktop portal states it, against a stand-in portal on a private bus.
#include "platform/linux/theme_watcher_gtk.h"

#include "linux_window_shell/gtk_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/private_bus.h"
#include "support/test_support.h"

namespace tarnwey::platform {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::pump_until;

class PortalTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    ASSERT_TRUE(bus_.started()) << "dbus-daemon did not start";
    address_ = bus_.address();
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

  tarnwey::testing::PrivateBus bus_{{.services = {}, .session = false}};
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

// On a desktop where the portal has not started yet, the read starts it, as any first caller's
// does: the dark preference is not missed.
TEST(PortalThemeStart, APortalNotRunningYetIsStartedByTheRead) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  tarnwey::testing::TempDir folder;
  std::filesystem::create_directories(folder / "services");
  tarnwey::testing::write_file(folder / "services" / "portal.service",
                               std::string("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/usr/bin/python3 ") +
                                   TARNWEY_PORTAL_MOCK + " 1 activated\n");
  const tarnwey::testing::PrivateBus bus({.services = folder / "services", .session = false});
  ASSERT_TRUE(bus.started()) << "dbus-daemon did not start";
  ThemeWatcher watcher([] {}, bus.address());
  EXPECT_TRUE(pump_until([&] { return watcher.system_theme() == WindowTheme::dark; }));
}

}  // namespace
}  // namespace tarnwey::platform
