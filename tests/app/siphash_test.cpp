#include "app/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/embedded_assets.h"

namespace tarnwey {
namespace {

// The published SipHash-2-4-128 vectors: key 00..0f, message 00..(n-1), output as the two
// halves in little-endian byte order.
struct ReferenceVector {
  std::size_t length;
  std::array<std::uint8_t, 16> digest;
};

const ReferenceVector reference_vectors[] = {
    {0, {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}},
    {1, {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}},
    {2, {0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7, 0xfc, 0xa3, 0x8b, 0xde, 0xf6, 0x0a, 0xff, 0xe4}},
    {3, {0x9c, 0x70, 0xb6, 0x0c, 0x52, 0x67, 0xa9, 0x4e, 0x5f, 0x33, 0xb6, 0xb0, 0x29, 0x85, 0xed, 0x51}},
    {4, {0xf8, 0x81, 0x64, 0xc1, 0x2d, 0x9c, 0x8f, 0xaf, 0x7d, 0x0f, 0x6e, 0x7c, 0x7b, 0xcd, 0x55, 0x79}},
    {5, {0x13, 0x68, 0x87, 0x59, 0x80, 0x77, 0x6f, 0x88, 0x54, 0x52, 0x7a, 0x07, 0x69, 0x0e, 0x96, 0x27}},
    {6, {0x14, 0xee, 0xca, 0x33, 0x8b, 0x20, 0x86, 0x13, 0x48, 0x5e, 0xa0, 0x30, 0x8f, 0xd7, 0xa1, 0x5e}},
    {7, {0xa1, 0xf1, 0xeb, 0xbe, 0xd8, 0xdb, 0xc1, 0x53, 0xc0, 0xb8, 0x4a, 0xa6, 0x1f, 0xf0, 0x82, 0x39}},
    {8, {0x3b, 0x62, 0xa9, 0xba, 0x62, 0x58, 0xf5, 0x61, 0x0f, 0x83, 0xe2, 0x64, 0xf3, 0x14, 0x97, 0xb4}},
    {15, {0x54, 0x93, 0xe9, 0x99, 0x33, 0xb0, 0xa8, 0x11, 0x7e, 0x08, 0xec, 0x0f, 0x97, 0xcf, 0xc3, 0xd9}},
};

std::array<std::uint8_t, 16> little_endian_bytes(const SipHash128& hash) {
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(hash.first >> (8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(hash.second >> (8 * i));
  }
  return bytes;
}

TEST(SipHash, TwoFourRoundsMatchThePublishedVectors) {
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  for (const ReferenceVector& vector : reference_vectors) {
    std::vector<std::uint8_t> message(vector.length);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(little_endian_bytes(siphash128(message, k0, k1, 2, 4)), vector.digest)
        << "message length " << vector.length;
  }
}

// The web build's own table as first published: 17 paths, k1 = 0xE207DE9EB6020399 and the four
// pairs (3, 6), (4, 0), (2, 3), (7, 7). Fifteen of its rows are consistent; the product symbol
// and the page icon hash onto the slots of "core-Bb8Z72y_.js" and the wordmark, which is why
// the generator searches its own key instead of trusting that table.
TEST(SipHash, OneThreeRoundsPlaceThePublishedTableRows) {
  const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{3, 6}, {4, 0}, {2, 3}, {7, 7}};
  const AssetMapKeys keys{.k0 = 0, .k1 = 0xE207DE9EB6020399ULL, .displacements = pairs};
  const std::pair<const char*, std::size_t> rows[] = {
      {"/assets/chime-DyrHDHni.wav", 0},
      {"/assets/core-B0S22DAD.js", 1},
      {"/assets/pdf-preview-DM87RsjK.js", 2},
      {"/assets/pdf-preview-CvNwDP7y.css", 3},
      {"/assets/pdf.worker.min-Dswkl-cV.mjs", 4},
      {"/assets/office-messages-wAWAyKtR.js", 6},
      {"/assets/core-Bb8Z72y_.js", 7},
      {"/assets/index-BRLyJexU.js", 8},
      {"/assets/tarnwey-wordmark-L3usxsIW.png", 9},
      {"/assets/manrope-latin-variable-DHIcAJRg.woff2", 10},
      {"/assets/pulse-DNY6YMNw.wav", 11},
      {"/index.html", 13},
      {"/assets/index-3THWzC1g.css", 14},
      {"/assets/cursor-editorTextHighlight-kG3uUOwL.svg", 15},
      {"/assets/bell-DSNNBMJ8.wav", 16},
  };
  for (const auto& [path, slot] : rows) EXPECT_EQ(asset_slot(path, keys, 17), slot) << path;

  EXPECT_EQ(asset_slot("/assets/tarnwey-symbol-gradient-DyO4PzUc.png", keys, 17), 7u);
  EXPECT_EQ(asset_slot("/assets/tarnwey-favicon-DUTeZnCS.png", keys, 17), 9u);
}

TEST(SipHash, TheSlotArithmeticWrapsAtThirtyTwoBits) {
  // 0xFFFFFFFF · 2 + 3 + 5 wraps to 6 before the remainder is taken.
  const DisplacementHashes hashes{.g = 0, .f1 = 0xFFFFFFFFu, .f2 = 5};
  EXPECT_EQ(displaced_slot(hashes, 2, 3, 17), 6u);
}

}  // namespace
}  // namespace tarnwey
