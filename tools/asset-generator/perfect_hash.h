#pragma once
// The search for a hash-and-displace table: a key k1 (k0 stays 0) and one displacement pair per
// bucket such that every path lands in a slot of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwey::assetgen {

struct PerfectHash {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<std::size_t> slot_of;  // slot_of[i]: the slot of paths[i]
};

// Tries keys from a fixed sequence, so the same paths always give the same table. Nothing when
// no key within `max_keys` works.
std::optional<PerfectHash> find_perfect_hash(const std::vector<std::string>& paths,
                                             std::size_t max_keys = 4096);

// Recomputes every path's slot the way the program looks it up; false on any collision or a
// slot that differs from `hash.slot_of`.
bool verify_perfect_hash(const std::vector<std::string>& paths, const PerfectHash& hash);

}  // namespace tarnwey::assetgen
