/*
 * Computes a keyed 128-bit SipHash with round counts chosen by the caller. The message is absorbed
 * in 8-byte words, then a closing word with the tail and length, and two finalisation passes over
 * the same state give the two halves.
 */
#include "app/siphash.h"

#include <bit>

namespace tarnwey {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void rounds(int count) {
    for (int i = 0; i < count; ++i) round();
  }
  void absorb(std::uint64_t word, int compression_rounds) {
    v3 ^= word;
    rounds(compression_rounds);
    v0 ^= word;
  }
  std::uint64_t folded() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Gives the same word on any byte order; `count` must not exceed 8, or the shift would reach 64.
std::uint64_t little_endian_word(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

}  // namespace

SipHash128 siphash128(std::span<const std::uint8_t> message, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalisation_rounds) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;  // the 128-bit variant's domain separation

  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) {
    s.absorb(little_endian_word(message.data() + offset, 8), compression_rounds);
  }
  const std::size_t tail = message.size() - whole;
  // An 11-byte message leaves a 3-byte tail below the length 11 in the top byte. A tail has at
  // most 7 bytes, so they never overlap.
  const std::uint64_t last = (std::uint64_t{message.size()} << 56) |
                             (tail == 0 ? 0 : little_endian_word(message.data() + whole, tail));
  s.absorb(last, compression_rounds);

  s.v2 ^= 0xee;
  s.rounds(finalisation_rounds);
  SipHash128 out;
  out.first = s.folded();
  s.v1 ^= 0xdd;
  s.rounds(finalisation_rounds);
  out.second = s.folded();
  return out;
}

}  // namespace tarnwey
