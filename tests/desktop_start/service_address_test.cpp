#include "desktop/service_address.h"

#include <gtest/gtest.h>

#include "app/web_url.h"

namespace tarnwey {
namespace {

TEST(ServiceAddress, AcceptsOnlyTheExactLoopbackOriginWithAHighPort) {
  for (const char* address : {"http://127.0.0.1:49152", "http://127.0.0.1:50123", "http://127.0.0.1:65535"}) {
    EXPECT_TRUE(check_service_address(address)) << address;
  }
}

TEST(ServiceAddress, RefusesEverythingElseThatParses) {
  const char* refused[] = {
      "https://127.0.0.1:50123",      // another scheme
      "http://127.0.0.2:50123",       // another host
      "http://localhost:50123",       // a name, not the address
      "http://127.0.0.1",             // no port
      "http://127.0.0.1:49151",       // below the range
      "http://127.0.0.1:8080",        // the classic development port
      "http://127.0.0.1:50123/",      // trailing slash: never equals a page's origin
      "http://127.0.0.1:50123/app",   // a path
      "http://127.0.0.1:50123?x=1",   // a query
      "http://127.0.0.1:50123#top",   // a fragment
      "http://user@127.0.0.1:50123",  // a user name
      "http://127.0.0.1:050123",      // a leading zero
      "HTTP://127.0.0.1:50123",       // the same origin, spelt otherwise
  };
  for (const char* address : refused) {
    auto checked = check_service_address(address);
    ASSERT_FALSE(checked) << address;
    EXPECT_EQ(checked.error(), service_address_refused) << address;
  }
}

TEST(ServiceAddress, AnAddressThatDoesNotParseKeepsTheParsersText) {
  using namespace std::string_view_literals;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {""sv, "empty address"sv},
      {"127.0.0.1:50123"sv, "relative URL without a base"sv},
      {"http://"sv, "empty host"sv},
      {"http://127.0.0.1:50123\0"sv, "control character or space in the address"sv},
  };
  for (const auto& [address, text] : cases) {
    auto checked = check_service_address(address);
    ASSERT_FALSE(checked) << address;
    EXPECT_EQ(checked.error(), text) << address;
  }
}

TEST(ServiceAddress, TheUrlRuleLooksAtSchemeHostPortAndPathOnly) {
  // The parsed rule alone lets a query through; the whole check above refuses it.
  auto parsed = parse_web_url("http://127.0.0.1:50123/?x=1");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(is_valid_service_url(*parsed));
  parsed = parse_web_url("http://127.0.0.1:49151");
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(is_valid_service_url(*parsed));
}

}  // namespace
}  // namespace tarnwey
