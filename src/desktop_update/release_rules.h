#pragma once
// The rules that decide whether a value about a release may be trusted, and the clock of the
// update records. Stateless; any thread may call them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "desktop_update/update_records.h"

namespace tarnwey::update {

// A plain release version (major.minor.patch, canonical decimal numbers of 64 bits) of at most
// 80 bytes.
bool is_canonical_version(std::string_view text);

// Whether `candidate` is newer than `reference`; false unless both are canonical.
bool is_newer_version(std::string_view candidate, std::string_view reference);

// Whether `url` is, in the URL parser's normal form, the address of `version`'s package on the
// maker's download host: https://<host>/releases/v<version>-<12 hex>-<number>/Tarnwey_<version>_x64-setup.exe
// No address is trusted without a host.
bool is_trusted_artifact_url(std::string_view url, std::string_view version, std::string_view host);

// Strict standard Base64 ("=" fill required, canonical, no white space) of UTF-8 text of at most
// `max_bytes`; every refusal is "update_manifest_invalid".
std::expected<std::string, UpdateError> decode_base64_bounded(std::string_view text, std::size_t max_bytes);

// The current time in Unix milliseconds, any part of a millisecond dropped; 0 before 1970.
using WallClock = std::function<std::chrono::system_clock::time_point()>;
std::uint64_t unix_millis_at(std::chrono::system_clock::time_point time);
std::uint64_t unix_millis_now(const WallClock& clock = std::chrono::system_clock::now);

}  // namespace tarnwey::update
