/*
 * Searches for a hash that sends n paths to exactly n slots without a collision. Each candidate
 * key splits the paths into small buckets, and each bucket then needs a pair of displacements that
 * moves all its paths to free slots. If one bucket finds no pair, the whole key is dropped and the
 * next one tried. The verification recomputes each slot from the stored key and pairs alone.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <numeric>

#include "app/siphash.h"

namespace tarnwey::assetgen {
namespace {

// About five paths per bucket keeps the search short and the table of pairs small.
constexpr std::size_t paths_per_bucket = 5;

// Advances the caller's state, so the same start gives the same keys on every run.
std::uint64_t next_candidate_key(std::uint64_t& state) {
  // splitmix64: a fixed, well-spread sequence of keys.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::optional<PerfectHash> try_key(const std::vector<std::string>& paths, std::uint64_t k1) {
  const std::size_t n = paths.size();
  // Rounds up, so 11 paths get (11 + 4) / 5 = 3 buckets.
  const std::size_t bucket_count = (n + paths_per_bucket - 1) / paths_per_bucket;
  std::vector<DisplacementHashes> hashes;
  hashes.reserve(n);
  for (const std::string& path : paths) hashes.push_back(displacement_hashes(siphash13_128(path, 0, k1)));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // Large buckets go first, while many slots are still free. The stable sort keeps the order of
  // equal sizes, and so the result, repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHash result;
  result.k1 = k1;
  result.displacements.assign(bucket_count, {0, 0});
  result.slot_of.resize(n);
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> trial;
  for (const std::size_t bucket : order) {
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        trial.clear();
        for (const std::size_t i : buckets[bucket]) {
          const std::size_t slot = displaced_slot(hashes[i], d1, d2, static_cast<std::uint32_t>(n));
          // A slot may be held by an earlier bucket or by a path of this same one. Leaving the
          // loop early keeps the trial shorter than the bucket, which the size check below takes
          // as failure.
          if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) break;
          trial.push_back(slot);
        }
        if (trial.size() != buckets[bucket].size()) continue;
        // Slots are claimed only once the whole bucket fits, so a failed pair leaves nothing to
        // undo.
        for (std::size_t j = 0; j < trial.size(); ++j) {
          taken[trial[j]] = true;
          result.slot_of[buckets[bucket][j]] = trial[j];
        }
        result.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<PerfectHash> find_perfect_hash(const std::vector<std::string>& paths,
                                             std::size_t max_keys) {
  // Without paths there would be no buckets to take a remainder by. A repeated path lands in the
  // same slot as its twin under any key, so such a list uses up all the attempts.
  if (paths.empty()) return std::nullopt;
  std::uint64_t state = 0x5441524E574559ULL;
  for (std::size_t attempt = 0; attempt < max_keys; ++attempt) {
    if (auto found = try_key(paths, next_candidate_key(state))) return found;
  }
  return std::nullopt;
}

bool verify_perfect_hash(const std::vector<std::string>& paths, const PerfectHash& hash) {
  const std::size_t n = paths.size();
  // The second test guards the remainder below against a division by zero.
  if (hash.slot_of.size() != n || hash.displacements.empty()) return false;
  std::vector<bool> taken(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const DisplacementHashes h = displacement_hashes(siphash13_128(paths[i], hash.k0, hash.k1));
    const auto& [d1, d2] = hash.displacements[h.g % hash.displacements.size()];
    const std::size_t slot = displaced_slot(h, d1, d2, static_cast<std::uint32_t>(n));
    // With n paths and n slots, no slot taken twice means that each one is used.
    if (slot != hash.slot_of[i] || taken[slot]) return false;
    taken[slot] = true;
  }
  return true;
}

}  // namespace tarnwey::assetgen
