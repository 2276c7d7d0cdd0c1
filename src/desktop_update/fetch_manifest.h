#pragma once
// The release manifest query: asks the release host through the updater and accepts a release
// only after its signed payload has proved every value the download and install rely on.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "desktop_update/release_records.h"
#include "desktop_update/update_client.h"
#include "desktop_update/update_error.h"

namespace tarnwey {
class AsyncRuntime;
}

namespace tarnwey::update {

inline constexpr std::string_view release_target = "windows-x86_64";
inline constexpr std::string_view release_product = "com.tarnwey.desktop";
inline constexpr std::size_t max_manifest_bytes = 65536;
inline constexpr std::size_t max_payload_bytes = 32768;
inline constexpr std::size_t max_package_signature_bytes = 4096;
inline constexpr std::size_t max_notes_bytes = 12000;
inline constexpr std::uint64_t max_package_bytes = 1073741824;

struct ManifestQuerySettings {
  std::chrono::milliseconds check_limit{20000};
  std::chrono::milliseconds connect_limit{10000};
  std::chrono::milliseconds download_limit{600000};
  std::function<bool()> stop;  // ends the request early when it answers true
};

struct NewerRelease {
  AvailableRelease release;
  Metadata record;
};

// A newer release, none, or "update_check_failed", "update_manifest_invalid",
// "update_signature_invalid".
using ManifestOutcome = std::expected<std::optional<NewerRelease>, UpdateError>;

// No redirects, and the connection made within the limit; everything else as it was.
ClientSettings configure_update_client(ClientSettings settings,
                                       std::chrono::milliseconds connect_limit = std::chrono::seconds(10));

// Reads the signed payload: exactly the nine members, each once and of its type.
std::optional<Metadata> read_metadata(std::string_view payload);

// Checks an offered release against its manifest (the ordered rules after the updater's check).
ManifestOutcome validate_release(AvailableRelease release, std::string_view public_key, std::string_view host,
                                 std::string_view running_version);

// The whole query; blocks for the request.
ManifestOutcome fetch_update_manifest_blocking(const UpdaterRegistration& registration, std::string_view running_version,
                                               const ManifestQuerySettings& settings = {});

}  // namespace tarnwey::update
