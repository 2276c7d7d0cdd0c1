#pragma once
// The web application's build, carried compressed inside the executable. The build step
// (tools/asset-generator) lays the files out in a hash-and-displace perfect-hash table, so a
// look-up costs one hash, one comparison and the decompression of one stream.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwey {

// One slot of the table: the asset path ("/index.html", "/assets/…") and its Brotli stream.
struct EmbeddedAsset {
  std::string_view path;
  std::span<const std::uint8_t> compressed;
};

// A file kept a second time uncompressed (the sound clips, for the native player).
struct RawAsset {
  std::string_view path;
  std::span<const std::uint8_t> bytes;
};

// The look-up parameters the generator chose for this set of paths.
struct AssetMapKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
};

// The slot a path hashes to; only meaningful for a table with at least one slot and pair.
std::size_t asset_slot(std::string_view path, const AssetMapKeys& keys, std::size_t slot_count);

class EmbeddedAssets {
 public:
  // An empty set: no asset, no digest (what tests use when the web build does not matter).
  EmbeddedAssets() = default;
  EmbeddedAssets(std::span<const EmbeddedAsset> slots, AssetMapKeys keys,
                 std::vector<std::string> script_digests, std::span<const RawAsset> raw = {},
                 std::map<std::string, std::vector<std::string>, std::less<>> page_digests = {});

  // The plain bytes of the asset at `path`, a fresh copy each time; nothing for an unknown path.
  std::optional<std::string> get(std::string_view path) const;
  // Every entry in slot order.
  std::span<const EmbeddedAsset> entries() const { return slots_; }
  // The script digests ("'sha256-…'") followed by the inline-script digests of `page`.
  std::vector<std::string> digests(std::string_view page) const;
  const std::vector<std::string>& script_digests() const { return script_digests_; }
  const AssetMapKeys& keys() const { return keys_; }
  // The uncompressed copy of a sound clip, if the build keeps one for `path`.
  std::optional<std::span<const std::uint8_t>> raw(std::string_view path) const;
  // Called once when the application is set up; the assets need no preparation.
  void setup() const {}

 private:
  std::span<const EmbeddedAsset> slots_;
  AssetMapKeys keys_;
  std::vector<std::string> script_digests_;
  std::span<const RawAsset> raw_;
  std::map<std::string, std::vector<std::string>, std::less<>> page_digests_;
};

// The record of this executable's web build, assembled from the generated table. Defined in
// the generated source that the library tarnwey_web_assets holds; only the executable (and the
// tests of the table) link it, so the rest of the program builds without a web build.
EmbeddedAssets embedded_web_assets();

}  // namespace tarnwey
