#include <gtest/gtest.h>

#include "app/capabilities.h"
#include "app/page_call.h"
#include "fakes/fake_window_shell.h"

namespace tarnwey {
namespace {

const std::vector<std::string> all_commands = {
    "desktop_info", "inspect_lan_firewall", "repair_lan_firewall", "set_desktop_language", "set_desktop_theme",
    "choose_project_directory", "choose_task_file_destination", "reveal_task_file", "open_task_file",
    "open_task_file_with", "file_applications", "open_project_directory", "notify_attention",
    "play_completion_sound", "take_notification_target", "desktop_update_snapshot", "check_desktop_update",
    "skip_desktop_update", "download_desktop_update", "cancel_desktop_update", "install_desktop_update",
    "confirm_desktop_startup"};

TEST(PermissionTables, GrantExactlyTheTwentyTwoCommandsToMainOnLoopbackHttp) {
  EXPECT_EQ(native_command_names(), all_commands);
  const auto& capability = desktop_main_capability();
  EXPECT_EQ(capability.identifier, "desktop-main");
  EXPECT_FALSE(capability.local);
  EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
  ASSERT_TRUE(capability.remote_urls.has_value());
  EXPECT_EQ(*capability.remote_urls, std::vector<std::string>{"http://127.0.0.1:*"});
  ASSERT_EQ(capability.permissions.size(), all_commands.size());
  EXPECT_EQ(capability.permissions[10], "allow-file-applications");

  auto built = build_permission_tables();
  ASSERT_TRUE(built.has_value()) << built.error();
  const auto& tables = *built;
  EXPECT_TRUE(tables.has_app_manifest);
  EXPECT_TRUE(tables.denied_commands.empty());
  ASSERT_EQ(tables.allowed_commands.size(), all_commands.size());
  for (const auto& command : all_commands) {
    SCOPED_TRACE(command);
    ASSERT_EQ(tables.allowed_commands.at(command).size(), 1u);
    const auto& entry = tables.allowed_commands.at(command).front();
    ASSERT_TRUE(entry.remote.has_value());
    EXPECT_EQ(entry.windows.size(), 1u);
    EXPECT_EQ(entry.windows.front().glob, "main");
    EXPECT_TRUE(entry.webviews.empty());
  }
  const auto& manifest = tables.manifests.at(std::string(app_manifest_owner));
  ASSERT_EQ(manifest.permissions.size(), 44u);
  EXPECT_EQ(manifest.permissions.at("deny-open-task-file-with").commands_deny,
            std::vector<std::string>{"open_task_file_with"});
  EXPECT_TRUE(manifest.permissions.at("deny-open-task-file-with").commands_allow.empty());
}

TEST(Admission, AdmitsEveryCommandFromMainOnAnyLoopbackPortAndPath) {
  const auto& tables = builtin_permission_tables();
  for (const char* url : {"http://127.0.0.1:50123/", "http://127.0.0.1:1/deep/path?query=1#part",
                          "http://127.0.0.1:65535", "http://127.0.0.1/"}) {
    for (const auto& command : all_commands) {
      SCOPED_TRACE(std::string(url) + " " + command);
      EXPECT_TRUE(admit_command(tables, command, {"main", "main", url}).has_value());
    }
  }
}

TEST(Admission, RefusesOtherAddressesLabelsAndNamesWithTheAclText) {
  struct Case {
    std::string command, label, url;
  };
  const std::vector<Case> cases = {
      {"desktop_info", "main", "http://localhost:50123/"},
      {"desktop_info", "main", "https://127.0.0.1:50123/"},
      {"desktop_info", "main", "http://127.0.0.2:50123/"},
      {"desktop_info", "main", "http://example.com/"},
      {"desktop_info", "main", "http://127.0.0.1.example.com/"},
      {"set_desktop_theme", "main", "tarnwey://localhost/index.html"},  // the application's own address
      {"desktop_info", "main", "data:text/html,<p>x</p>"},
      {"desktop_info", "main", "about:blank"},
      {"desktop_info", "main", ""},
      {"desktop_info", "Main", "http://127.0.0.1:50123/"},
      {"desktop_info", "main2", "http://127.0.0.1:50123/"},
      {"desktop_info", "preview", "http://127.0.0.1:50123/"},
      {"Desktop_info", "main", "http://127.0.0.1:50123/"},
      {"desktop_info ", "main", "http://127.0.0.1:50123/"},
      {"desktop-info", "main", "http://127.0.0.1:50123/"},
      {"desktop_inf", "main", "http://127.0.0.1:50123/"},
      {"plugin:window|show", "main", "http://127.0.0.1:50123/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " from " + c.label + " at " + c.url);
    auto admitted = admit_command(builtin_permission_tables(), c.command, {c.label, c.label, c.url});
    ASSERT_FALSE(admitted.has_value());
    EXPECT_EQ(admitted.error(), "Command " + c.command + " not allowed by ACL");
  }
}

TEST(Admission, DenyWinsOverAllowAndLocalGrantsOnlyTheAppAddress) {
  std::map<std::string, PermissionManifest> manifests;
  manifests.emplace(std::string(app_manifest_owner), application_manifest());
  Capability both{.identifier = "both", .windows = {"*"}, .remote_urls = std::vector<std::string>{"http://127.0.0.1:*"},
                  .permissions = {"allow-desktop-info", "deny-desktop-info", "allow-set-desktop-theme"}};
  Capability local{.identifier = "local", .windows = {"main"}, .local = true, .permissions = {"allow-open-task-file"}};
  auto tables = resolve_permission_tables({both, local}, manifests);
  ASSERT_TRUE(tables.has_value()) << tables.error();
  const CallOrigin page{"any", "any", "http://127.0.0.1:4000/"};
  EXPECT_EQ(admit_command(*tables, "desktop_info", page).error(), "Command desktop_info not allowed by ACL");
  EXPECT_TRUE(admit_command(*tables, "set_desktop_theme", page).has_value());
  EXPECT_TRUE(admit_command(*tables, "open_task_file", {"main", "main", "tarnwey://localhost/"}).has_value());
  EXPECT_FALSE(admit_command(*tables, "open_task_file", {"main", "main", "http://127.0.0.1:4000/"}).has_value());
}

TEST(Admission, ResolvingRefusesUnknownPermissionsAndBrokenPatterns) {
  std::map<std::string, PermissionManifest> manifests;
  manifests.emplace(std::string(app_manifest_owner), application_manifest());
  Capability unknown{.identifier = "x", .windows = {"main"}, .permissions = {"allow-everything"}};
  EXPECT_FALSE(resolve_permission_tables({unknown}, manifests).has_value());
  Capability broken{.identifier = "y", .windows = {"main"}, .remote_urls = std::vector<std::string>{"127.0.0.1"},
                    .permissions = {"allow-desktop-info"}};
  EXPECT_FALSE(resolve_permission_tables({broken}, manifests).has_value());
}

TEST(Admission, RefusedCallNeverReachesTheDispatcher) {
  testing::FakeWindowShell shell;
  int dispatched = 0;
  shell.set_page_call_handler(make_page_call_handler(builtin_permission_tables(), [&](NativeCall& call) {
    ++dispatched;
    call.reply.resolve(nlohmann::json("reached"));
    return true;
  }));
  auto outside = shell.add_window("main", "http://localhost:50123/");
  EXPECT_EQ(shell.page_call(outside, "desktop_info")->outcome().rejected, "Command desktop_info not allowed by ACL");
  EXPECT_EQ(dispatched, 0);
  auto inside = shell.add_window("main", "http://127.0.0.1:50123/");
  EXPECT_EQ(shell.page_call(inside, "desktop_info")->outcome().resolved, "\"reached\"");
  EXPECT_EQ(dispatched, 1);
}

TEST(UrlPattern, WildcardPartsAndDefaults) {
  auto pattern = compile_url_pattern("http://127.0.0.1:*");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->pathname, "*");
  EXPECT_EQ(pattern->search, "*");
  EXPECT_EQ(pattern->hash, "*");
  EXPECT_TRUE(pattern->matches("http://user:pw@127.0.0.1:8080/a?b#c"));
  EXPECT_FALSE(pattern->matches("http://127.0.0.1:8080@evil.example/"));
  auto exact_path = compile_url_pattern("https://example.com/app");
  ASSERT_TRUE(exact_path.has_value());
  EXPECT_TRUE(exact_path->matches("https://example.com/app?x"));
  EXPECT_FALSE(exact_path->matches("https://example.com/app/more"));
  EXPECT_FALSE(exact_path->matches("https://example.com:444/app"));
}

}  // namespace
}  // namespace tarnwey
