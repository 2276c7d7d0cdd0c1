// The three clips: their format, the generator's output byte for byte, and the same bytes in the
// executable and among the web build's assets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "notifications/sound_clips.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

namespace fs = std::filesystem;

// Shifts assemble the value, so the host's byte order has no say: A0 13 01 00 gives 70,560. The
// top byte is widened before its shift, since an int could not hold 0x80 or more moved up by 24
// bits. Nothing here checks the length; the test asserts it first.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
std::string ascii(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

void generate_into(const fs::path& folder) {
  const std::string command =
      std::string("'") + TARNWEY_NODE + "' '" + TARNWEY_CLIP_GENERATOR + "' '" + folder.string() + "'";
  // A failed ASSERT leaves only this helper, and the calling test goes on to its comparisons.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(CompletionClips, AreMonoPcmAt44100HzWithTheirSizesAndA44ByteHeader) {
  // Samples, then file size: the chime's 35,280 samples of two bytes are 70,560, and the 44-byte
  // header makes 70,604.
  const std::map<std::string, std::pair<std::uint32_t, std::size_t>> expected = {
      {"chime", {35280, 70604}}, {"bell", {39690, 79424}}, {"pulse", {24255, 48554}}};
  for (const auto& [id, sizes] : expected) {
    SCOPED_TRACE(id);
    const auto clip = completion_clip(id);
    ASSERT_TRUE(clip);
    // Fatal, because the reads below index the clip unchecked.
    ASSERT_EQ(clip->size(), sizes.second);
    EXPECT_EQ(ascii(*clip, 0), "RIFF");
    // RIFF counts what follows its first eight bytes, 70,596 for the chime.
    EXPECT_EQ(le32(*clip, 4), sizes.second - 8);
    EXPECT_EQ(ascii(*clip, 8), "WAVE");
    EXPECT_EQ(ascii(*clip, 12), "fmt ");
    EXPECT_EQ(le32(*clip, 16), 16U);
    EXPECT_EQ(le16(*clip, 20), 1);      // PCM
    EXPECT_EQ(le16(*clip, 22), 1);      // mono
    EXPECT_EQ(le32(*clip, 24), 44100U);
    // Bytes a second: 44,100 frames of one 16-bit sample.
    EXPECT_EQ(le32(*clip, 28), 88200U);
    EXPECT_EQ(le16(*clip, 32), 2);
    EXPECT_EQ(le16(*clip, 34), 16);
    EXPECT_EQ(ascii(*clip, 36), "data");
    EXPECT_EQ(le32(*clip, 40), sizes.first * 2);
  }
  EXPECT_FALSE(completion_clip("Bell"));
  EXPECT_FALSE(completion_clip("off"));
}

TEST(CompletionClips, TheGeneratorWritesTheSameBytesEveryRunAndTheExecutableCarriesThem) {
  testing::TempDir first, second;
  generate_into(first.path());
  generate_into(second.path());
  for (const auto id : completion_clip_ids) {
    SCOPED_TRACE(std::string(id));
    const std::string name = std::string(id) + ".wav";
    const auto generated = testing::read_file(first / name);
    // Two runs are compared first, so a generator that varies is told apart from an embedded copy
    // that is out of date.
    EXPECT_EQ(generated, testing::read_file(second / name));
    const auto embedded = completion_clip(id);
    ASSERT_TRUE(embedded);
    EXPECT_EQ(generated, std::string(embedded->begin(), embedded->end()));
  }
}

TEST(CompletionClips, TheWebBuildCarriesTheSameBytesOnceThePageImportsThem) {
  const fs::path assets = fs::path(TARNWEY_WEB_DIST) / "assets";
  std::map<std::string, fs::path> found;
  // With an error code, a missing folder yields an empty walk instead of an exception, and the
  // test is skipped below.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(assets, error)) {
    const auto name = entry.path().filename().string();
    for (const auto id : completion_clip_ids) {
      if (name.starts_with(std::string(id) + "-") && name.ends_with(".wav")) found[std::string(id)] = entry.path();
    }
  }
  if (found.empty()) GTEST_SKIP() << "the page imports no clip yet";
  // One clip found means the page imports them, so the others must be there too.
  EXPECT_EQ(found.size(), completion_clip_ids.size());
  for (const auto& [id, path] : found) {
    const auto embedded = completion_clip(id);
    EXPECT_EQ(testing::read_file(path), std::string(embedded->begin(), embedded->end())) << path;
  }
}

}  // namespace
}  // namespace tarnwey
