#pragma once
// The update lease as the local service grants it: the answer to "prepare", the form a lease
// must have, and the bodies of the three steps.
#include <optional>
#include <string>
#include <string_view>

#include "desktop_update/update_records.h"

namespace tarnwey::update {

struct Preparation {
  bool ready = false;
  std::optional<std::string> lease;  // null and absent alike
  Blockers blockers;
  bool operator==(const Preparation&) const = default;
};

// The whole body of a "prepare" answer: an object with "ready" (boolean), "lease" (text or null,
// may be absent) and "blockers" (the eight counts), other keys ignored; or an array of exactly
// these three values in this order. Repeated keys, fractions and trailing text refuse it.
std::optional<Preparation> read_preparation(std::string_view body);

// 36 characters, each an ASCII hexadecimal digit (either case) or "-", anywhere.
bool is_lease_form(std::string_view lease);

// The compact one-member bodies: {"version":...} for "prepare", {"lease":...} for the others.
std::string prepare_body(std::string_view version);
std::string lease_body(std::string_view lease);

}  // namespace tarnwey::update
