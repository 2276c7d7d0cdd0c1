/*
 * Tests for update rules that work on plain values, with no files or network: which version texts
 * count and which is newer, which download address fits a version and host, how base64 text is
 * decoded within a limit, and how a clock time becomes milliseconds. Most tests are tables of an
 * input and its expected answer, with the row put into the trace so that a failure names it. The
 * rules compare text exactly, so near misses matter as much as the good rows.
 */
#include <gtest/gtest.h>

#include "app/identity.gen.h"
#include "desktop_update/release_rules.h"

namespace tarnwey::update {
namespace {

TEST(CanonicalVersion, AcceptsPlainReleaseVersionsOnly) {
  // Each part must fit in 64 unsigned bits: 18446744073709551615 is the largest that passes, and
  // one more is refused below. A lone 0 is fine, but 01 is not.
  for (const char* accepted : {"1.2.3", "0.0.0", "10.20.30", "18446744073709551615.18446744073709551615.0"}) {
    SCOPED_TRACE(accepted);
    EXPECT_TRUE(is_canonical_version(accepted));
  }
  for (const char* refused : {"v1.2.3", "1.2", "1.2.3.4", "01.2.3", " 1.2.3", "1.2.3 ", "1.2.3-beta.1", "1.2.3+build.5",
                              "1.2.18446744073709551616", "", "1.2.3\n"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(is_canonical_version(refused));
  }
}

TEST(CanonicalVersion, RefusesTextsPast80Bytes) {
  // No canonical version is that long; the bound is checked on the text as given.
  const std::string eighty_one = "1.2." + std::string(77, '0');
  // The four characters of "1.2." and 77 zeros make 81. The longest canonical text has three parts
  // of 20 digits and two dots, 62 characters.
  EXPECT_FALSE(is_canonical_version(eighty_one));
  EXPECT_FALSE(is_canonical_version(std::string(81, '1')));
}

TEST(NewerVersion, ComparesNumbersOfCanonicalVersions) {
  struct Case {
    const char* candidate;
    const char* reference;
    bool newer;
  };
  // Parts compare as numbers, so 1.10.0 is above 1.9.9 although it sorts lower as text. The row
  // with 18446744073709551615 and 18446744073709551614 needs whole 64-bit numbers, since a double
  // rounds both to the same value. If either side is not canonical the answer is false, even when
  // the numbers would suggest an update.
  const Case cases[] = {
      {"1.10.0", "1.9.9", true},
      {"1.2.4", "1.2.3", true},
      {"2.0.0", "1.99.99", true},
      {"18446744073709551615.0.0", "18446744073709551614.99.99", true},
      {"1.2.3", "1.2.3", false},
      {"1.9.9", "1.10.0", false},
      {"2.0.0", "1.0.0-rc.1", false},  // the reference is not canonical
      {"1.0.0-rc.2", "0.9.0", false},
      {"v2.0.0", "1.0.0", false},
      {"01.0.0", "0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.candidate) + " vs " + c.reference);
    EXPECT_EQ(is_newer_version(c.candidate, c.reference), c.newer);
  }
}

TEST(TrustedArtifactUrl, FollowsTheWholeAddressRule) {
  const std::string host = "updates.test";
  // Stops right after "v1.4.0-", so a row adds the rest of the folder name: twelve lower-case
  // hexadecimal digits, a hyphen and a number.
  const std::string base = "https://" + host + "/releases/v1.4.0-";
  const std::string file = "/Tarnwey_1.4.0_x64-setup.exe";
  struct Case {
    std::string url;
    bool trusted;
  };
  // The number has 1 to 16 digits with no sign and no leading zero, so 7 and 1234567890123456 pass
  // while 0, 007 and +7 do not. The version stands in both the folder and the file name, and both
  // must match the one asked for. Forms that a URL parser might treat as equal are refused too,
  // such as "HTTPS", the port 443, "/./" or "%76" for "v".
  const Case cases[] = {
      {base + "3f9a0c21b7de-42" + file, true},
      {base + "3f9a0c21b7de-7" + file, true},
      {base + "3f9a0c21b7de-1234567890123456" + file, true},
      {base + "3F9A0C21B7DE-42" + file, false},  // upper-case hexadecimal digits
      {base + "3f9a0c21b7d-42" + file, false},   // 11 digits
      {base + "3f9a0c21b7de0-42" + file, false},  // 13 digits
      {base + "3f9a0c21b7dg-42" + file, false},
      {base + "3f9a0c21b7de-0" + file, false},
      {base + "3f9a0c21b7de-007" + file, false},
      {base + "3f9a0c21b7de-+7" + file, false},
      {base + "3f9a0c21b7de-12345678901234567" + file, false},  // seventeen digits
      {base + "3f9a0c21b7de-" + file, false},
      {base + "3f9a0c21b7de-42-1" + file, false},  // a third piece
      {base + "3f9a0c21b7de" + file, false},
      {"https://" + host + ":443/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {base + "3f9a0c21b7de-42" + file + "?x=1", false},
      {base + "3f9a0c21b7de-42" + file + "?", false},
      {base + "3f9a0c21b7de-42" + file + "#top", false},
      {"https://user@" + host + "/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"https://user:pw@" + host + "/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"https://Downloads.tarnwey.com/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"HTTPS://" + host + "/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"http://" + host + "/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"ftp://" + host + "/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"https://evil.example/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"https://" + host + ".evil.example/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {"https://" + host + "/releases/v1.4.0-3f9a0c21b7de-42/extra" + file, false},  // a further piece
      {"https://" + host + "/mirror/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {base + "3f9a0c21b7de-42" + file + "/", false},  // a trailing "/"
      {"https://" + host + "/releases//v1.4.0-3f9a0c21b7de-42" + file, false},
      {base + "3f9a0c21b7de-42/Tarnwey_1.4.1_x64-setup.exe", false},  // another version
      {"https://" + host + "/releases/v1.4.1-3f9a0c21b7de-42" + file, false},
      {base + "3f9a0c21b7de-42/tarnwey_1.4.0_x64-setup.exe", false},
      {"https://" + host + "\\releases\\v1.4.0-3f9a0c21b7de-42\\Tarnwey_1.4.0_x64-setup.exe", false},
      {" https://" + host + "/releases/v1.4.0-3f9a0c21b7de-42" + file, false},
      {base + "3f9a0c21b7de-42" + file + " ", false},
      {"https://" + host + "/releases/%76" + "1.4.0-3f9a0c21b7de-42" + file, false},
      {"https://" + host + "/releases/./v1.4.0-3f9a0c21b7de-42" + file, false},
      {"https://" + host + "/releases/v1.4.0-3f9a0c21b7de-42/%2e/.." + file, false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_trusted_artifact_url(c.url, "1.4.0", host), c.trusted);
  }
  // With an empty host, the second address is exactly what the pattern would spell out. It would
  // match if an empty host were not refused in itself.
  for (const std::string& url : {base + "3f9a0c21b7de-42" + file, std::string("https:///releases/v1.4.0-3f9a0c21b7de-42") + file}) {
    EXPECT_FALSE(is_trusted_artifact_url(url, "1.4.0", ""));
  }
}

TEST(DecodeBase64Bounded, AcceptsStrictBase64WithinTheBound) {
  struct Case {
    std::string text;
    // The limit counts decoded bytes, not characters of the base64 text.
    std::size_t max;
    // No value stands for the error manifest_invalid.
    std::optional<std::string> decoded;
  };
  // In "QR==" the R is 17, binary 010001: its first two bits complete the byte for "A" and the
  // other four must be zero, but are 0001. "5Lit5paH" is two characters of three bytes each, so it
  // needs a limit of 6. "QUJDRUY=" has eight characters, within twice the limit of 4, and fails
  // because it decodes to five bytes. Bytes that are not UTF-8 are refused after decoding, and an
  // empty text is a valid empty result.
  const Case cases[] = {
      {"", 0, ""},
      {"QQ==", 4, "A"},
      {"QUI=", 4, "AB"},
      {"QUJD", 4, "ABC"},
      {"5Lit5paH", 6, "中文"},
      {"QUJDRA==", 4, "ABCD"},  // exactly the bound
      {"QR==", 4, std::nullopt},   // unused bits set
      {"QUJ=", 4, std::nullopt},
      {"QQ", 4, std::nullopt},     // no "=" fill
      {"QQ=", 4, std::nullopt},
      {"QQ===", 4, std::nullopt},
      {"Q===", 4, std::nullopt},
      {"=QQ=", 4, std::nullopt},
      {"QQ==QQ==", 8, std::nullopt},
      {"QU JD", 4, std::nullopt},
      {"QUJD\n", 4, std::nullopt},
      {"QUJD\r\nQUJD", 8, std::nullopt},
      {"QUJ-", 4, std::nullopt},   // the URL alphabet
      {"QUJ_", 4, std::nullopt},
      {"QUJDRUY=", 4, std::nullopt},  // five bytes for a bound of four
      {"QUJDRA==X", 4, std::nullopt},  // one character past twice the bound, refused unread
      {"/w==", 4, std::nullopt},       // 0xFF is no UTF-8
      {"wA==", 4, std::nullopt},       // a lone lead byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = decode_base64_bounded(c.text, c.max);
    if (c.decoded) {
      // ASSERT stops the test here, so the next line does not read a value that is not there.
      ASSERT_TRUE(decoded) << to_string(decoded.error());
      EXPECT_EQ(*decoded, *c.decoded);
    } else {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(), UpdateError::manifest_invalid);
    }
  }
}

TEST(UnixMillis, DropsPartsOfAMillisecondAndClampsBefore1970) {
  using namespace std::chrono;
  const auto epoch = system_clock::time_point{};
  // The result is unsigned, so a time before 1970 becomes 0 instead of wrapping to a huge number.
  EXPECT_EQ(unix_millis_at(epoch - seconds(1)), 0u);
  // 999,900 nanoseconds are 0.9999 of a millisecond; the part is cut off, not rounded up.
  EXPECT_EQ(unix_millis_at(epoch + nanoseconds(999'900)), 0u);
  EXPECT_EQ(unix_millis_at(epoch + milliseconds(1001)), 1001u);
  EXPECT_EQ(unix_millis_at(epoch + milliseconds(1001) + nanoseconds(999'999)), 1001u);
  // The clock is passed in as a callable, which lets the test fix the time: 1,700,000,000 seconds
  // times 1000.
  EXPECT_EQ(unix_millis_now([&] { return epoch + seconds(1'700'000'000); }), 1'700'000'000'000u);
}

}  // namespace
}  // namespace tarnwey::update
