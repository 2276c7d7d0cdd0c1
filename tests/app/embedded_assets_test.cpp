/*
 * Checks the embedded asset sets against the folders they were made from. One set comes from a
 * small fixture folder, the other from the real web build, and both go through the same
 * comparison: list the files on disk, look each up by its path and compare the bytes. Further
 * tests cover the slot order behind the lookup, the script digests, the uncompressed sound clips
 * and damaged streams. Expected digests come from the openssl command line, so that program and a
 * shell must be available.
 */
#include "app/embedded_assets.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "support/test_support.h"

namespace tarnwey::testing {
EmbeddedAssets fixture_web_assets();
}

namespace tarnwey {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Maps the path an asset is looked up by to its file: "assets/a.js" below the root becomes
// "/assets/a.js". Folders are skipped, and the map is ordered by path.
std::map<std::string, fs::path> files_below(const fs::path& root) {
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string key(1, '/');
    key += entry.path().lexically_relative(root).generic_string();
    files[key] = entry.path();
  }
  return files;
}

// The digest as the command line computes it, independent of the generator's code.
std::string openssl_digest(const fs::path& file) {
  // The single quotes keep a path with spaces in one argument. The digest is taken as raw bytes,
  // because the Base64 must encode the 32 bytes themselves and not their hexadecimal text.
  const std::string command = "openssl dgst -sha256 -binary '" + file.string() + "' | base64";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[256];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // The surrounding single quotes are part of the value, as a content security policy writes a
  // hash source.
  return "'sha256-" + out + "'";
}

void expect_round_trip(const EmbeddedAssets& assets, const fs::path& root) {
  const auto files = files_below(root);
  // An empty folder would otherwise let the loop below pass without comparing anything.
  ASSERT_FALSE(files.empty());
  // Equal counts together with a successful lookup of each file rule out an embedded entry that
  // has no file on disk.
  EXPECT_EQ(assets.entries().size(), files.size());
  for (const auto& [path, file] : files) {
    const auto plain = assets.get(path);
    ASSERT_TRUE(plain.has_value()) << path;
    // Compares inside EXPECT_TRUE so that a mismatch prints the two names and not the whole file
    // contents.
    EXPECT_TRUE(*plain == read_file(file)) << path << " differs from " << file;
  }
}

TEST(EmbeddedAssets, EveryFixtureFileRoundTripsByteForByte) {
  expect_round_trip(testing::fixture_web_assets(), TARNWEY_FIXTURE_DIST);
}

TEST(EmbeddedAssets, EveryFileOfTheWebBuildRoundTripsByteForByte) {
  const EmbeddedAssets assets = embedded_web_assets();
  expect_round_trip(assets, TARNWEY_WEB_DIST);
  const auto page = assets.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->starts_with("<!doctype html>"));
}

TEST(EmbeddedAssets, UnknownPathsFindNothing) {
  const EmbeddedAssets assets = testing::fixture_web_assets();
  // Near misses of a stored path: no leading slash, one letter short, a slash too many, other
  // letter case. "/" finds nothing either, so the lookup itself does not turn a folder into its
  // index page.
  for (const char* path : {"", "/", "index.html", "/index.htm", "/index.html/", "/INDEX.HTML",
                           "/assets/", "/assets/missing.js"}) {
    EXPECT_FALSE(assets.get(path).has_value()) << path;
  }
  // A path with an embedded NUL differs from the stored one though the C text agrees.
  EXPECT_FALSE(assets.get(std::string_view("/index.html\0", 12)).has_value());
  EXPECT_FALSE(EmbeddedAssets().get("/index.html").has_value());
}

TEST(EmbeddedAssets, IterationFollowsSlotOrder) {
  const EmbeddedAssets assets = testing::fixture_web_assets();
  const auto entries = assets.entries();
  // With a single bucket, the choice between displacement pairs would go untested.
  ASSERT_GT(assets.keys().displacements.size(), 1u) << "the fixture must need several buckets";
  EXPECT_EQ(assets.keys().k0, 0u);
  for (std::size_t slot = 0; slot < entries.size(); ++slot) {
    // Each entry must stand at the very index computed from its path, since a lookup relies on
    // that position.
    EXPECT_EQ(asset_slot(entries[slot].path, assets.keys(), entries.size()), slot) << entries[slot].path;
  }
}

TEST(EmbeddedAssets, ScriptDigestsMatchOpenSslInFileNameOrder) {
  const EmbeddedAssets assets = testing::fixture_web_assets();
  const fs::path root = TARNWEY_FIXTURE_DIST;
  // The order is by byte value: "core-B0S2.js" comes before "core-b1.js" because "B" is 0x42 and
  // "b" is 0x62. The ".mjs" worker counts as a script too.
  const std::vector<std::string> expected = {
      openssl_digest(root / "assets/core-B0S2.js"),
      openssl_digest(root / "assets/core-b1.js"),
      openssl_digest(root / "assets/index-Ab1_x-9Z.js"),
      openssl_digest(root / "assets/worker-Zz9.mjs"),
  };
  // When openssl gives no output, the helper still returns its fixed frame of 9 characters, so a
  // length above 10 shows that a digest is really there.
  for (const std::string& digest : expected) ASSERT_GT(digest.size(), 10u) << "openssl did not run";
  EXPECT_EQ(assets.script_digests(), expected);
  // No page carries inline-script digests, so every page gets exactly the script digests.
  EXPECT_EQ(assets.digests("/index.html"), expected);
}

TEST(EmbeddedAssets, WebBuildDigestsCoverEveryScript) {
  const EmbeddedAssets assets = embedded_web_assets();
  // Keyed by the bare file name, so the map yields the digests in file name order whatever folder
  // a script lies in.
  std::map<std::string, std::string> by_name;
  for (const auto& [path, file] : files_below(TARNWEY_WEB_DIST)) {
    const std::string name = file.filename().string();
    if (name.ends_with(".js") || name.ends_with(".mjs")) by_name[name] = openssl_digest(file);
  }
  std::vector<std::string> expected;
  for (const auto& [name, digest] : by_name) expected.push_back(digest);
  EXPECT_EQ(assets.digests("/index.html"), expected);
}

TEST(EmbeddedAssets, SoundClipsAreAlsoKeptUncompressed) {
  const EmbeddedAssets assets = testing::fixture_web_assets();
  const fs::path root = TARNWEY_FIXTURE_DIST;
  for (const char* path : {"/assets/tone-Q1.wav", "/assets/ding-Q2.wav"}) {
    const auto raw = assets.raw(path);
    ASSERT_TRUE(raw.has_value()) << path;
    const std::string bytes(reinterpret_cast<const char*>(raw->data()), raw->size());
    // The leading slash has to go: joining a path with an absolute one would drop the root.
    EXPECT_EQ(bytes, read_file(root / std::string(path).substr(1)));
    EXPECT_EQ(bytes, assets.get(path));
  }
  // Other files have no uncompressed copy, even when the same path can be read through get.
  EXPECT_FALSE(assets.raw("/assets/core-B0S2.js").has_value());
  EXPECT_FALSE(assets.raw("").has_value());
}

// A stream that does not decode whole gives nothing rather than part of the file.
TEST(EmbeddedAssets, ABrokenStreamGivesNothing) {
  const std::string plain(5000, 'x');
  std::string stream(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  // Goes in as the room available and comes back as the length written, to which the buffer is
  // then cut.
  std::size_t size = stream.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(stream.data())));
  stream.resize(size);
  // Three kinds of damage: the last byte missing, extra bytes after a complete stream, and text
  // that was never compressed.
  const std::string truncated = stream.substr(0, stream.size() - 1);
  const std::string trailing = stream + "junk";
  const std::string garbage = "not a brotli stream at all";

  const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{0, 0}};
  const auto as_bytes = [](const std::string& s) {
    // The span only views the string, so the strings are declared outside the loop and outlive the
    // sets that use them.
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  for (const std::string* broken : {&truncated, &trailing, &garbage}) {
    const EmbeddedAsset slots[] = {{"/a", as_bytes(*broken)}};
    const EmbeddedAssets assets(slots, {.k0 = 0, .k1 = 1, .displacements = pairs}, {});
    EXPECT_FALSE(assets.get("/a").has_value());
  }
  const EmbeddedAsset good[] = {{"/a", as_bytes(stream)}};
  // The undamaged stream in the same setup decodes fully, so the failures above come from the
  // damage and not from the keys or the slot.
  EXPECT_EQ(EmbeddedAssets(good, {.k0 = 0, .k1 = 1, .displacements = pairs}, {}).get("/a"), plain);
}

}  // namespace
}  // namespace tarnwey
