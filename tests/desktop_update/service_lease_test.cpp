// The "prepare" answer, the lease form and the step bodies.
#include <gtest/gtest.h>

#include "desktop_update/service_lease.h"

namespace tarnwey::update {
namespace {

// All eight counters have to be present even when they are 0, so rows that test something else
// fill in this text.
constexpr const char* zero_blockers =
    R"({"tasks":0,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0,"modelChecks":0})";
// Mixes upper and lower case, since both count as hexadecimal digits in a lease. It is 36
// characters long, hyphens included.
constexpr const char* lease = "0123abcd-0123-ABCD-0123-0123456789ab";

// Joins an answer around its blockers. The default ending closes the object that "before" opens; a
// row with more keys or trailing text passes its own.
std::string with_blockers(std::string before, std::string blockers = zero_blockers, std::string after = "}") {
  return before + blockers + after;
}

TEST(ReadPreparation, ReadsWhatTheServiceMayAnswer) {
  struct Case {
    std::string body;
    // No value means that the answer could not be read, which is not the same as a readable answer
    // with ready set to false.
    std::optional<Preparation> expected;
  };
  const Preparation granted{.ready = true, .lease = lease, .blockers = {}};
  Blockers busy;
  busy.tasks = 2;
  // The largest 64-bit value must come through exactly.
  busy.model_checks = 18446744073709551615ull;
  // The outer object is lenient: keys in any order, unknown keys ignored, a missing lease read as
  // none. The blockers are strict: one counter too few or too many, a negative number or 1.0
  // spoils the whole answer. In the list form everything goes by position, including the eight
  // counters, although read_blockers refuses a plain list when called directly.
  const std::vector<Case> cases{
      {with_blockers(std::string(R"({"ready":true,"lease":")") + lease + R"(","blockers":)"), granted},
      {with_blockers(std::string(" \n{\"blockers\":"), zero_blockers, std::string(",\"lease\":\"") + lease + "\",\"ready\":true,\"extra\":[1]}\t"), granted},
      {std::string(R"([true,")") + lease + R"(",[0,0,0,0,0,0,0,0]])", granted},
      {with_blockers(R"({"ready":false,"blockers":)",
                     R"({"tasks":2,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0,"modelChecks":18446744073709551615})"),
       Preparation{.ready = false, .lease = std::nullopt, .blockers = busy}},
      {with_blockers(R"({"ready":true,"lease":null,"blockers":)"), Preparation{.ready = true, .lease = std::nullopt, .blockers = {}}},
      // Unreadable answers.
      {"", std::nullopt},
      {R"({"ready":true,"lease":null})", std::nullopt},
      {with_blockers(R"({"lease":null,"blockers":)"), std::nullopt},
      {with_blockers(R"({"ready":"true","blockers":)"), std::nullopt},
      {with_blockers(R"({"ready":true,"lease":7,"blockers":)"), std::nullopt},
      {with_blockers(R"({"ready":true,"ready":true,"blockers":)"), std::nullopt},
      {with_blockers(R"({"ready":true,"blockers":)", zero_blockers, "} x"), std::nullopt},
      {with_blockers(R"({"ready":true,"blockers":)",
                     R"({"tasks":0,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0})"),
       std::nullopt},
      {with_blockers(R"({"ready":true,"blockers":)",
                     R"({"tasks":0,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0,"modelChecks":0,"more":0})"),
       std::nullopt},
      {with_blockers(R"({"ready":true,"blockers":)",
                     R"({"tasks":-1,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0,"modelChecks":0})"),
       std::nullopt},
      {with_blockers(R"({"ready":true,"blockers":)",
                     R"({"tasks":1.0,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0,"modelChecks":0})"),
       std::nullopt},
      {R"([true,null,[0,0,0,0,0,0,0]])", std::nullopt},
      {R"([true,null])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_preparation(c.body), c.expected) << c.body;
}

TEST(ReadPreparation, AnAnswerNestedDeepIsUnreadableWithoutExhaustingTheStack) {
  for (const std::size_t levels : {65, 100000}) {
    SCOPED_TRACE(levels);
    // Equal numbers of opening and closing brackets make this well-formed JSON, so nothing but its
    // depth is unusual.
    const std::string deep = std::string(levels, '[') + std::string(levels, ']');
    EXPECT_EQ(read_preparation(R"({"ready":true,"lease":null,"blockers":{"tasks":)" + deep + "}}"), std::nullopt);
    // "extra" is a key the reader ignores, as the table above shows with a shallow list. Here the
    // depth alone makes the answer unreadable, so the limit has to hold for skipped values too.
    EXPECT_EQ(read_preparation(R"({"ready":false,"extra":)" + deep + R"(,"blockers":)" + zero_blockers + "}"),
              std::nullopt);
  }
}

// The check looks at length and characters, not at where the hyphens stand, so 36 hyphens pass.
// The refused texts are one character short, one too long, or 36 long with a "g" or a blank at the
// end.
TEST(LeaseForm, ThirtySixHexDigitsOrHyphensAnywhere) {
  EXPECT_TRUE(is_lease_form(lease));
  EXPECT_TRUE(is_lease_form(std::string(36, '-')));
  EXPECT_TRUE(is_lease_form(std::string(36, 'F')));
  for (const std::string& bad : {std::string(35, 'a'), std::string(37, 'a'), std::string(35, 'a') + "g",
                                std::string(35, 'a') + " ", std::string()})
    EXPECT_FALSE(is_lease_form(bad)) << bad;
}

TEST(LeaseBodies, CompactOneMemberObjects) {
  EXPECT_EQ(prepare_body("0.1.36"), R"({"version":"0.1.36"})");
  EXPECT_EQ(lease_body(lease), std::string(R"({"lease":")") + lease + "\"}");
  // Building the body does not check the lease form. The quote is escaped, so the result stays
  // valid JSON whatever the text holds.
  EXPECT_EQ(lease_body("a\"b"), R"({"lease":"a\"b"})");
}

}  // namespace
}  // namespace tarnwey::update
