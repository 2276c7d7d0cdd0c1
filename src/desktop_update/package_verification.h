#pragma once
// The checks a downloaded package passes before it is kept and again before it is installed:
// its size, its SHA-256 digest and its minisign signature.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "desktop_update/release_records.h"
#include "desktop_update/update_state.h"

namespace tarnwey::update {

// Size, then digest (compared exactly, so an upper-case digest text fails), then the signature
// against `public_key` (the updater's key).
std::expected<void, UpdateError> verify_artifact(std::span<const std::uint8_t> package, const Metadata& record,
                                                 std::string_view public_key);

// The same as a piece of blocking-pool work: it owns its reference to the bytes and its copy of
// the record, and lets both go before it returns.
std::expected<void, UpdateError> verify_update_blocking(PackageBytes package, Metadata record, std::string public_key);

}  // namespace tarnwey::update
