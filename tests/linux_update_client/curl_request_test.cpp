// The header and route lists that requests hand to libcurl.
#include <gtest/gtest.h>

#include "platform/linux/curl_request.h"

namespace tarnwey::platform {
namespace {

// How many appends work before libcurl runs out of memory.
int appends_left = 0;

curl_slist* append_until_exhausted(curl_slist* list, const char* line) {
  if (appends_left-- <= 0) return nullptr;
  return curl_slist_append(list, line);
}

std::vector<std::string> lines_of(const curl_slist* list) {
  std::vector<std::string> lines;
  for (; list; list = list->next) lines.emplace_back(list->data);
  return lines;
}

// A request goes out with all of its lines or not at all; a partly built list is freed (the
// sanitiser's leak check sees it otherwise).
TEST(CurlList, HoldsEveryLineOrFailsAsAWhole) {
  const std::vector<std::string> lines{"Accept: application/json", "X-Tarnwey-Request: 1", "Cookie: session=a"};
  appends_left = 3;
  const auto whole = curl_list(lines, append_until_exhausted);
  ASSERT_TRUE(whole);
  EXPECT_EQ(lines_of(whole->get()), lines);

  for (const int failing_append : {0, 1, 2}) {
    appends_left = failing_append;
    EXPECT_FALSE(curl_list(lines, append_until_exhausted)) << "append " << failing_append << " failed";
  }

  const auto none = curl_list({});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->get(), nullptr);
}

}  // namespace
}  // namespace tarnwey::platform
