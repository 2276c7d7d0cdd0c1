// Downloads from a page: a blob: link of the page's own origin lands in the downloads folder
// under a free name; one of another origin is refused by the navigation filter.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <regex>

#include "common/state_registry.h"
#include "desktop/main_window.h"
#include "linux_window_shell/gtk_test_support.h"
#include "platform/event_loop.h"
#include "platform/window_shell.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::pump_until;

// The page clicks a blob link of another origin first, then one of its own.
constexpr const char* page = R"(<!doctype html><body><script>
const click = (href) => { const a = document.createElement('a'); a.href = href; a.download = 'export.txt';
  document.body.appendChild(a); a.click(); };
click('blob:http://127.0.0.1:9/00000000-0000-0000-0000-000000000000');
setTimeout(() => click(URL.createObjectURL(new Blob(['exported'], { type: 'text/plain' }))), 300);
</script></body>)";

TEST(Downloads, ABlobOfThePagesOriginLandsUnderAFreeNameAndOneOfAnotherOriginDoesNot) {
  auto loop = platform::make_event_loop();
  if (!loop) GTEST_SKIP() << "no display";
  testing::TempDir site, downloads;
  testing::write_file(site / "index.html", page);
  testing::write_file(downloads / "export.txt", "mine");

  GSubprocess* server_process = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "/usr/bin/python3", "-u", "-m",
                                                 "http.server", "0", "--bind", "127.0.0.1", "--directory",
                                                 site.path().c_str(), nullptr);
  Child server(server_process);
  ASSERT_TRUE(server);
  const auto banner = server.read_line();
  ASSERT_TRUE(banner);
  std::smatch port;
  ASSERT_TRUE(std::regex_search(*banner, port, std::regex("port ([0-9]+)"))) << *banner;
  const std::string origin = "http://127.0.0.1:" + port[1].str();

  StateRegistry registry;
  auto shell = platform::make_window_shell(**loop, registry);
  platform::WindowAttributes attributes;
  attributes.label = "main";
  attributes.url = origin + "/index.html";
  attributes.inner_width = 320;
  attributes.inner_height = 200;
  attributes.downloads_folder = downloads.path();
  attributes.admit_navigation = [origin](const std::string& url) { return admit_navigation(origin, url); };
  ASSERT_TRUE(shell->create_window(std::move(attributes)));

  const auto landed = downloads / "export (1).txt";
  ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(landed) && testing::read_file(landed) == "exported"; },
                         30s));
  EXPECT_EQ(testing::read_file(downloads / "export.txt"), "mine");  // never overwritten
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(downloads.path())) ++files;
  EXPECT_EQ(files, 2u);  // the foreign blob left nothing
}

}  // namespace
}  // namespace tarnwey
