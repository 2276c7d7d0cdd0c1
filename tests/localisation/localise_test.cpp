#include "common/text.h"
#include "localisation/localise.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarnwey {
namespace {

// Kept first in this file: the catalog must not have been parsed before the concurrent callers.
TEST(Localise, ConcurrentFirstEnglishLookupsParseTheCatalogOnce) {
  EXPECT_EQ(localise("zh-CN", "启动失败"), "启动失败");
  ASSERT_EQ(catalog_parse_count(), 0) << "a Chinese lookup must not touch the catalog";
  std::vector<std::thread> threads;
  std::vector<std::string> answers(8);
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&answers, i] { answers[i] = localise("en", "启动失败"); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(catalog_parse_count(), 1);
  for (const auto& answer : answers) EXPECT_EQ(answer, "Startup failed");
}

TEST(Localise, Lookups) {
  EXPECT_EQ(localise("en", "无法确认桌面窗口"), "Could not verify the desktop window");
  EXPECT_EQ(localise("en", "Tarnwey 无法启动：{{error}}"), "Tarnwey could not start: {{error}}");
  EXPECT_EQ(localise("en", "没有这一条"), "没有这一条");
  EXPECT_EQ(localise("EN", "启动失败"), "启动失败");
  EXPECT_EQ(localise("zh-CN", "打开 Tarnwey"), "打开 Tarnwey");
}

TEST(Localise, FillSlotReplacesEveryOccurrence) {
  EXPECT_EQ(fill_slot(localise("en", "Tarnwey 无法启动：{{error}}"), "error", "{{error}} x"),
            "Tarnwey could not start: {{error}} x");
  EXPECT_EQ(fill_slot("{{a}}-{{a}}", "a", "1"), "1-1");
}

// A value from outside (a folder's name) that holds another slot's name is shown as it is, never
// filled in turn, whatever order the slots come in.
TEST(Localise, FillSlotsFillsEachSlotOnceInOnePass) {
  const std::vector<std::pair<std::string_view, std::string>> slots = {{"path", "/a/{{reason}}"},
                                                                       {"reason", "Permission denied"}};
  EXPECT_EQ(fill_slots("{{{{path}}: {{reason}} {{other}}", slots), "{{/a/{{reason}}: Permission denied {{other}}");
}

}  // namespace
}  // namespace tarnwey
