#include "common/strict_json.h"

#include <gtest/gtest.h>

namespace tarnwey {
namespace {

struct RefusedCase {
  const char* text;
  StrictJsonError error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.text; }

class StrictJsonRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StrictJsonRefuses, Text) {
  auto parsed = parse_strict_json(GetParam().text);
  ASSERT_FALSE(parsed.has_value()) << GetParam().text;
  EXPECT_EQ(parsed.error(), GetParam().error) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictJsonRefuses,
    ::testing::Values(RefusedCase{R"({"a":1,"a":2})", StrictJsonError::RepeatedKey},
                      RefusedCase{R"({"o":{"k":1},"p":{"k":1,"k":1}})", StrictJsonError::RepeatedKey},
                      RefusedCase{R"({"a":1.0})", StrictJsonError::NotWhole},
                      RefusedCase{R"({"a":1e0})", StrictJsonError::NotWhole},
                      RefusedCase{R"({"a":-0})", StrictJsonError::NegativeZero},
                      RefusedCase{R"([-0])", StrictJsonError::NegativeZero},
                      RefusedCase{R"({"a":18446744073709551616})", StrictJsonError::OutOfRange},
                      RefusedCase{R"({"a":-9223372036854775809})", StrictJsonError::OutOfRange},
                      RefusedCase{R"({"a":1} {})", StrictJsonError::Syntax},
                      RefusedCase{R"({"a":)", StrictJsonError::Syntax},
                      // The parser would skip a byte-order mark; it is no JSON white space.
                      RefusedCase{"\xEF\xBB\xBF{}", StrictJsonError::Syntax}));

TEST(StrictJson, AcceptsWholeNumbersAndKeysThatOnlyLookAlike) {
  auto parsed = parse_strict_json(R"({"a":18446744073709551615,"b":-5,"c":"-0","d":{"a":0},"e":-10})");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["a"].get<std::uint64_t>(), 18446744073709551615ULL);
  EXPECT_EQ((*parsed)["c"], "-0");
  EXPECT_EQ((*parsed)["e"], -10);
}

TEST(StrictJson, UnsignedAtMost) {
  EXPECT_EQ(unsigned_at_most(nlohmann::json(7), 7), 7u);
  EXPECT_EQ(unsigned_at_most(nlohmann::json(8), 7), std::nullopt);
  EXPECT_EQ(unsigned_at_most(nlohmann::json(-1), 7), std::nullopt);
  EXPECT_EQ(unsigned_at_most(nlohmann::json("7"), 7), std::nullopt);
}

}  // namespace
}  // namespace tarnwey
