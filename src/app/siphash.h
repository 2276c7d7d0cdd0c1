#pragma once
// SipHash with 128-bit output and a chosen number of compression and finalisation rounds.
// The asset table uses SipHash-1-3; the reference SipHash-2-4 is the same code with other
// round counts, which lets the implementation be checked against the published vectors.
#include <cstdint>
#include <span>
#include <string_view>

namespace tarnwey {

struct SipHash128 {
  std::uint64_t first = 0;   // the first 64-bit half of the output
  std::uint64_t second = 0;  // the second half
};

SipHash128 siphash128(std::span<const std::uint8_t> message, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalisation_rounds);

inline SipHash128 siphash13_128(std::string_view text, std::uint64_t k0, std::uint64_t k1) {
  return siphash128({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, k0, k1, 1,
                    3);
}

// The three numbers the hash-and-displace table is driven by.
struct DisplacementHashes {
  std::uint32_t g;   // picks the displacement pair
  std::uint32_t f1;
  std::uint32_t f2;
};

inline DisplacementHashes displacement_hashes(const SipHash128& hash) {
  return {static_cast<std::uint32_t>(hash.first >> 32), static_cast<std::uint32_t>(hash.first),
          static_cast<std::uint32_t>(hash.second)};
}

// slot = (d2 + f1·d1 + f2) mod 2^32, then mod slot_count.
inline std::uint32_t displaced_slot(const DisplacementHashes& h, std::uint32_t d1, std::uint32_t d2,
                                    std::uint32_t slot_count) {
  const std::uint32_t mixed = d2 + h.f1 * d1 + h.f2;  // unsigned: wraps modulo 2^32
  return mixed % slot_count;
}

}  // namespace tarnwey
