/*
 * Serves the embedded web files from a perfect-hash table of Brotli streams. A path is hashed to
 * one slot, compared with the path stored there and, if equal, decompressed into a new string.
 * Uncompressed copies are found by a separate linear search, and script digests are handed out per
 * page.
 */
#include "app/embedded_assets.h"

#include <brotli/decode.h>

#include <memory>

#include "app/siphash.h"

namespace tarnwey {
namespace {

// Decompresses one stream produced by the build. A stream that does not decode is a build
// fault; it is answered like a missing asset rather than with partial bytes.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string plain;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  while (true) {
    std::size_t available_out = 0;
    // With no output buffer offered, the decoder keeps its output internally and
    // `BrotliDecoderTakeOutput` collects it. The loop goes round again only when the decoder has
    // more output to give.
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    std::size_t produced = 0;
    const std::uint8_t* output = BrotliDecoderTakeOutput(decoder.get(), &produced);
    plain.append(reinterpret_cast<const char*>(output), produced);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes left over after the end of the stream count as a fault too.
      return available_in == 0 ? std::optional(std::move(plain)) : std::nullopt;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return std::nullopt;  // truncated
  }
}

}  // namespace

// `g` picks a displacement pair, which then steers the other hash parts to a slot. An empty
// `displacements` would mean a modulo by zero, hence the check in `get`.
std::size_t asset_slot(std::string_view path, const AssetMapKeys& keys, std::size_t slot_count) {
  const DisplacementHashes hashes = displacement_hashes(siphash13_128(path, keys.k0, keys.k1));
  const auto& [d1, d2] = keys.displacements[hashes.g % keys.displacements.size()];
  return displaced_slot(hashes, d1, d2, static_cast<std::uint32_t>(slot_count));
}

// The spans are kept as views, so the arrays behind them must outlive this object and its copies;
// the digests are owned.
EmbeddedAssets::EmbeddedAssets(std::span<const EmbeddedAsset> slots, AssetMapKeys keys,
                               std::vector<std::string> script_digests, std::span<const RawAsset> raw,
                               std::map<std::string, std::vector<std::string>, std::less<>> page_digests)
    : slots_(slots),
      keys_(keys),
      script_digests_(std::move(script_digests)),
      raw_(raw),
      page_digests_(std::move(page_digests)) {}

std::optional<std::string> EmbeddedAssets::get(std::string_view path) const {
  if (slots_.empty() || keys_.displacements.empty()) return std::nullopt;
  const EmbeddedAsset& entry = slots_[asset_slot(path, keys_, slots_.size())];
  // Unknown paths hash to some slot as well, so only this comparison tells them apart.
  if (entry.path != path) return std::nullopt;
  return decompress(entry.compressed);
}

std::vector<std::string> EmbeddedAssets::digests(std::string_view page) const {
  std::vector<std::string> all = script_digests_;
  if (const auto found = page_digests_.find(page); found != page_digests_.end()) {
    all.insert(all.end(), found->second.begin(), found->second.end());
  }
  return all;
}

// Returns a view of the stored bytes, not a copy.
std::optional<std::span<const std::uint8_t>> EmbeddedAssets::raw(std::string_view path) const {
  for (const RawAsset& asset : raw_) {
    if (asset.path == path) return asset.bytes;
  }
  return std::nullopt;
}

}  // namespace tarnwey
