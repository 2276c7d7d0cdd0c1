/*
 * Reads the answer that carries readiness, a lease and blocker counts, and builds the one-member
 * JSON bodies that carry a version or a lease. An answer may be an object or an array; both forms
 * are reduced to three pointers and share one reader, so they obey the same rules. An answer that
 * does not fit gives no value, never a partly filled one.
 */
#include "desktop_update/service_lease.h"

#include <array>

#include "common/strict_json.h"

namespace tarnwey::update {
namespace {

std::string one_member(std::string_view key, std::string_view text) {
  nlohmann::json object = nlohmann::json::object();
  object[std::string(key)] = std::string(text);
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A null pointer means the member was absent. That is allowed for the lease alone, and a JSON null
// there counts the same, leaving the lease at its default.
std::optional<Preparation> read_members(const nlohmann::json* ready, const nlohmann::json* lease,
                                        const nlohmann::json* blockers) {
  if (!ready || !ready->is_boolean() || !blockers) return std::nullopt;
  Preparation preparation;
  preparation.ready = ready->get<bool>();
  if (lease && !lease->is_null()) {
    if (!lease->is_string()) return std::nullopt;
    preparation.lease = lease->get<std::string>();
  }
  // The answer may give the counts as an array in their fixed order, as it may give itself.
  static constexpr std::array<const char*, 8> names{"tasks",     "queues",     "workflows",  "remoteTasks",
                                                    "brainTasks", "transfers", "operations", "modelChecks"};
  std::optional<Blockers> counts;
  if (blockers->is_array()) {
    if (blockers->size() != names.size()) return std::nullopt;
    // The counts get their names by position, so the first becomes "tasks" and read_blockers sees
    // a single form. Only nested arrays and objects are refused here; judging the values is left
    // to read_blockers.
    nlohmann::json object = nlohmann::json::object();
    for (std::size_t index = 0; index < names.size(); ++index) {
      if (!(*blockers)[index].is_primitive()) return std::nullopt;
      object[names[index]] = (*blockers)[index];
    }
    counts = read_blockers(object);
  } else {
    counts = read_blockers(*blockers);
  }
  if (!counts) return std::nullopt;
  preparation.blockers = *counts;
  return preparation;
}

}  // namespace

std::optional<Preparation> read_preparation(std::string_view body) {
  const auto parsed = parse_strict_json(body);
  if (!parsed) return std::nullopt;
  if (parsed->is_array()) {
    // The array form has no names, so a missing lease must still hold its place as null.
    if (parsed->size() != 3) return std::nullopt;
    // The pointers lead into the parsed value, which lives until this function returns.
    return read_members(&(*parsed)[0], &(*parsed)[1], &(*parsed)[2]);
  }
  if (!parsed->is_object()) return std::nullopt;
  const auto member = [&](const char* name) -> const nlohmann::json* {
    const auto found = parsed->find(name);
    return found == parsed->end() ? nullptr : &*found;
  };
  return read_members(member("ready"), member("lease"), member("blockers"));
}

// Tests length and alphabet only; where the dashes stand is not checked.
bool is_lease_form(std::string_view lease) {
  if (lease.size() != 36) return false;
  for (const char c : lease) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '-') return false;
  }
  return true;
}

std::string prepare_body(std::string_view version) { return one_member("version", version); }

std::string lease_body(std::string_view lease) { return one_member("lease", lease); }

}  // namespace tarnwey::update
