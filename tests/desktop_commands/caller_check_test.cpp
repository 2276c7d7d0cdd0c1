#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "desktop/caller_check.h"
#include "desktop_fixture.h"

namespace tarnwey::testing {
namespace {

enum class Verdict { trusted, unverifiable, foreign };

class CallerCheck : public DesktopFixture {
 protected:
  TrustedOrigin trusted() const { return {service_origin, data.path()}; }
};

TEST_F(CallerCheck, JudgesLabelAndExactOriginInBothLanguages) {
  struct Case {
    std::string label, url;
    bool url_unavailable;
    Verdict verdict;
  };
  const std::vector<Case> cases = {
      {"main", "http://127.0.0.1:50123/", false, Verdict::trusted},
      {"main", "http://127.0.0.1:50123/workspace/a?b=1#c", false, Verdict::trusted},
      {"main", "http://127.0.0.1:50124/", false, Verdict::foreign},
      {"main", "http://localhost:50123/", false, Verdict::foreign},
      {"main", "https://127.0.0.1:50123/", false, Verdict::foreign},
      {"main", "data:text/html,hello", false, Verdict::foreign},
      {"Main", "http://127.0.0.1:50123/", false, Verdict::foreign},
      {"main-preview", "http://127.0.0.1:50123/", false, Verdict::foreign},
      {"main", "not an address", false, Verdict::unverifiable},
      {"other", "http://127.0.0.1:50123/", true, Verdict::unverifiable},
  };
  struct Language {
    bool english;
    std::string unverifiable, foreign;
  };
  const std::vector<Language> languages = {
      {false, "无法确认桌面窗口", "拒绝来自非应用窗口的原生操作"},
      {true, "Could not verify the desktop window",
       "Native operation rejected: the window does not belong to the application"},
  };
  for (const auto& language : languages) {
    if (language.english) use_english();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label + " at " + c.url + (language.english ? " (en)" : " (zh-CN)"));
      auto window = shell.add_window(c.label, c.url);
      shell.url_unavailable = c.url_unavailable;
      auto result = ensure_trusted_window(shell, window, trusted());
      shell.url_unavailable = false;
      switch (c.verdict) {
        case Verdict::trusted: EXPECT_TRUE(result.has_value()); break;
        case Verdict::unverifiable: EXPECT_EQ(result.error(), language.unverifiable); break;
        case Verdict::foreign: EXPECT_EQ(result.error(), language.foreign); break;
      }
    }
  }
}

TEST_F(CallerCheck, OffTheMainThreadAsksTheLoopAndWaits) {
  auto window = main_window();
  auto check = std::async(std::launch::async, [&] { return ensure_trusted_window(shell, window, trusted()); });
  ASSERT_TRUE(shell.wait_for_posted());
  EXPECT_EQ(check.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "it waits for the loop";
  shell.run_posted();
  EXPECT_TRUE(check.get().has_value());
}

TEST_F(CallerCheck, AWaitStillQueuedWhenTheLoopEndsFails) {
  auto window = main_window();
  auto check = std::async(std::launch::async, [&] { return ensure_trusted_window(shell, window, trusted()); });
  ASSERT_TRUE(shell.wait_for_posted());
  shell.end_loop();
  EXPECT_EQ(check.get().error(), "无法确认桌面窗口");
  // Once the loop has ended nothing can be posted at all.
  auto late = std::async(std::launch::async, [&] { return ensure_trusted_window(shell, window, trusted()); });
  EXPECT_EQ(late.get().error(), "无法确认桌面窗口");
}

TEST_F(CallerCheck, OnTheMainThreadReadsTheAddressAtOnce) {
  auto window = main_window();
  EXPECT_TRUE(ensure_trusted_window(shell, window, trusted()).has_value());
  EXPECT_EQ(shell.run_posted(), 0);
}

}  // namespace
}  // namespace tarnwey::testing
