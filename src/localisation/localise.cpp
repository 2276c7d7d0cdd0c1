#include "localisation/localise.h"

#include <atomic>
#include <cstdlib>

#include <nlohmann/json.hpp>

extern const unsigned char tarnwey_message_catalog[];
extern const std::size_t tarnwey_message_catalog_size;

namespace tarnwey {
namespace {

std::atomic<int> parses{0};

// Parsed at the first English lookup, once per process, and only read afterwards.
const nlohmann::json& catalog() {
  static const nlohmann::json parsed = [] {
    parses.fetch_add(1, std::memory_order_relaxed);
    const auto* begin = reinterpret_cast<const char*>(tarnwey_message_catalog);
    auto value = nlohmann::json::parse(begin, begin + tarnwey_message_catalog_size, nullptr, false);
    // The catalog is fixed at build time; a broken one is a broken build.
    if (value.is_discarded()) std::abort();
    return value;
  }();
  return parsed;
}

}  // namespace

int catalog_parse_count() { return parses.load(std::memory_order_relaxed); }

std::string localise(std::string_view language, std::string_view message) {
  if (language != "en") return std::string(message);
  const nlohmann::json& table = catalog();
  if (!table.is_object()) return std::string(message);
  const auto found = table.find(message);
  if (found == table.end() || !found->is_string()) return std::string(message);
  return found->get<std::string>();
}

}  // namespace tarnwey
