/*
 * Pins down which version texts are accepted and how versions are ordered. The general parser
 * keeps pre-release and build parts, the release parser refuses both, and the comparison works on
 * what the general parser gives.
 */
#include <gtest/gtest.h>

#include "common/semantic_version.h"

namespace tarnwey {
namespace {

TEST(SemanticVersion, ParsesOnlyWellFormedVersionTexts) {
  struct Case {
    const char* text;
    std::optional<SemanticVersion> expected;
  };
  // Leading zeros are refused in the three numbers and in a numeric pre-release part ("-01"), yet
  // allowed in build parts ("+007"). Only the first hyphen starts the pre-release, so "alpha-1"
  // stays whole. The last text begins with 2^64, one more than 64 bits hold.
  const Case cases[] = {
      {"0.1.35", SemanticVersion{0, 1, 35, "", ""}},
      {"10.20.30-rc.1+build.5", SemanticVersion{10, 20, 30, "rc.1", "build.5"}},
      {"1.0.0-alpha-1", SemanticVersion{1, 0, 0, "alpha-1", ""}},
      {"1.0.0+007", SemanticVersion{1, 0, 0, "", "007"}},
      {"", std::nullopt},
      {"1.0", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"01.0.0", std::nullopt},
      {"1.0.0-01", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"1.0.0-a..b", std::nullopt},
      {"1.0.0+", std::nullopt},
      {"1.x.0", std::nullopt},
      {" 1.0.0", std::nullopt},
      {"18446744073709551616.0.0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_semantic_version(c.text), c.expected) << c.text;
}

TEST(SemanticVersion, ReleaseVersionsAreTheNumbersAlone) {
  EXPECT_EQ(parse_release_version("1.2.3"), (SemanticVersion{1, 2, 3, "", ""}));
  EXPECT_EQ(parse_release_version("18446744073709551615.0.0"), (SemanticVersion{UINT64_MAX, 0, 0, "", ""}));
  // No sign, "v" or surrounding space is forgiven, and the 64-bit limit holds for the last number
  // as for the first.
  for (const char* refused : {"1.2.3-beta", "1.2.3+7", "01.2.3", "1.02.3", "1.2.03", "1.2", "1.2.3.4", "v1.2.3",
                              " 1.2.3", "1.2.3 ", "1..3", "", "1.2.", ".1.2", "1.2.a", "1.2.18446744073709551616",
                              "-1.2.3", "+1.2.3"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(parse_release_version(refused), std::nullopt);
  }
}

TEST(SemanticVersion, PrecedenceFollowsTheNumbersThenThePreRelease) {
  // Each lower than the next, the example order of Semantic Versioning, with wide numbers.
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-beta.99999999999999999999",
                             "1.0.0-rc.1",   "1.0.0",         "1.0.1",           "1.10.0",
                             "2.0.0",        "18446744073709551615.0.0"};
  // Neighbours are compared in both directions. Numeric parts order by value, so beta.2 comes
  // before beta.11, and the twenty nines exceed 64 bits, so a comparison that cut them to that
  // width could misplace them.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(ascending[i]);
    const auto lower = parse_semantic_version(ascending[i]).value();
    const auto higher = parse_semantic_version(ascending[i + 1]).value();
    EXPECT_TRUE(compare_precedence(lower, higher) < 0);
    EXPECT_TRUE(compare_precedence(higher, lower) > 0);
  }
  // Build parts carry no weight in precedence: "+a" and "+b" rank as equal.
  EXPECT_TRUE(compare_precedence(parse_semantic_version("1.0.0+a").value(), parse_semantic_version("1.0.0+b").value()) == 0);
}

}  // namespace
}  // namespace tarnwey
