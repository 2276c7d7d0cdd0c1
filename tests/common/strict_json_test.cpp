/*
 * Checks the strict JSON reader, the nesting limit that protects the readers from deep input, the
 * measuring of compact text and a bounded reading of unsigned numbers. Nesting is counted on the
 * raw text, so a document that is too deep is refused before a tree exists. The size is measured
 * on a finished tree and must agree with what the JSON library would write.
 */
#include "common/strict_json.h"

#include <gtest/gtest.h>

namespace tarnwey {
namespace {

struct RefusedCase {
  const char* text;
  StrictJsonError error;
};

// GoogleTest finds this by argument lookup and prints the JSON text for a case instead of its raw
// bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.text; }

class StrictJsonRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StrictJsonRefuses, Text) {
  auto parsed = parse_strict_json(GetParam().text);
  ASSERT_FALSE(parsed.has_value()) << GetParam().text;
  EXPECT_EQ(parsed.error(), GetParam().error) << GetParam().text;
}

// A number is judged by how it is written: 1.0 and 1e0 are refused although their value is whole.
// Keys must be unique within one object only; in the second case the "k" of "o" is fine and the
// pair inside "p" is not. The two range cases lie one beyond the largest unsigned and the smallest
// signed 64-bit number.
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

// Each opening is matched by its closing sign: three levels of "{\"k\":" around "1" give
// {"k":{"k":{"k":1}}}. Any opening other than "[" is closed with "}".
std::string nested(std::size_t levels, std::string_view open = "[", std::string_view inner = "") {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < levels; ++i) text += open == "[" ? "]" : "}";
  return text;
}

TEST(JsonNesting, IsCountedBeforeAnyTreeIsBuilt) {
  EXPECT_TRUE(json_nesting_within(nested(max_json_nesting)));
  EXPECT_FALSE(json_nesting_within(nested(max_json_nesting + 1)));
  EXPECT_TRUE(json_nesting_within(nested(3), 3));
  EXPECT_FALSE(json_nesting_within(nested(4, "{\"k\":", "1"), 3));
  // Brackets inside a text are no nesting; text that is no JSON is left to its reader.
  EXPECT_TRUE(json_nesting_within("[\"" + std::string(1000, '[') + "\"]", 2));
  EXPECT_TRUE(json_nesting_within("[[[ not json", 64));
  // A hundred thousand levels: refused by every reader, and nothing overflows on the way.
  const std::string deep = nested(100000);
  EXPECT_FALSE(json_nesting_within(deep));
  EXPECT_EQ(parse_strict_json(deep).error(), StrictJsonError::TooDeep);
  EXPECT_TRUE(parse_json_bounded(deep).is_discarded());
  EXPECT_TRUE(parse_json_bounded("{").is_discarded());
  // The size is that of the outermost array, which holds just the next one.
  EXPECT_EQ(parse_json_bounded(nested(max_json_nesting)).size(), 1u);
  EXPECT_TRUE(parse_strict_json(nested(max_json_nesting)).has_value());
}

TEST(JsonNesting, TheCompactSizeIsTheLengthOfTheCompactText) {
  const char* documents[] = {
      "{}", "[]", "null", "-12", "1.5e300", "\"\"",
      R"({"a":[1,2,{"b":null,"c":[true,false,[]]}],"d\"e":"line\nbreak \u00e9 \u0001","f":{}})",
      R"([[[[["deep"]]]],{"x":{"y":{"z":18446744073709551615}}}])"};
  for (const char* text : documents) {
    SCOPED_TRACE(text);
    const auto value = nlohmann::json::parse(text);
    EXPECT_EQ(compact_json_size(value), value.dump().size());
  }
  // Invalid UTF-8 counts as the writer replaces it.
  const nlohmann::json broken = {{"k\xff", "v\xfe\xfd"}};
  // The replacing handler is needed because dump throws on invalid UTF-8 by default.
  EXPECT_EQ(compact_json_size(broken), broken.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size());
  // Deeper than any recursion could go, yet measured.
  nlohmann::json deep = nlohmann::json::array();
  nlohmann::json* innermost = &deep;
  // Each round puts an empty array into the innermost one and steps into it, which makes 100001
  // arrays with the outermost. Each adds two brackets and there are no commas, hence 200002.
  for (int i = 0; i < 100000; ++i) innermost = &innermost->emplace_back(nlohmann::json::array());
  EXPECT_EQ(compact_json_size(deep), 2u * 100001u);
}

// The limit itself is allowed. A negative number or a text is refused, not converted.
TEST(StrictJson, UnsignedAtMost) {
  EXPECT_EQ(unsigned_at_most(nlohmann::json(7), 7), 7u);
  EXPECT_EQ(unsigned_at_most(nlohmann::json(8), 7), std::nullopt);
  EXPECT_EQ(unsigned_at_most(nlohmann::json(-1), 7), std::nullopt);
  EXPECT_EQ(unsigned_at_most(nlohmann::json("7"), 7), std::nullopt);
}

}  // namespace
}  // namespace tarnwey
