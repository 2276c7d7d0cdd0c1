/*
 * Puts the cheap test first: a package of the wrong length is refused before it is hashed, and one
 * with the wrong digest before the signature pass. A null package gives the same signature_invalid
 * as a mismatch.
 */
#include "desktop_update/package_verification.h"

#include <memory>

#include "common/sha256.h"
#include "common/try.h"
#include "desktop_update/minisign.h"

namespace tarnwey::update {

std::expected<void, UpdateError> verify_artifact(std::span<const std::uint8_t> package, const Metadata& record,
                                                 std::string_view public_key) {
  if (package.size() != record.bytes) return std::unexpected(UpdateError::signature_invalid);
  const std::string digest = sha256_hex(package);
  if (digest.size() != record.sha256.size() || digest != record.sha256)
    return std::unexpected(UpdateError::signature_invalid);
  return verify_signature_with_key(package, record.signature, public_key);
}

std::expected<void, UpdateError> verify_update_blocking(PackageBytes package, Metadata record, std::string public_key) {
  if (!package) return std::unexpected(UpdateError::signature_invalid);
  // The result waits in a local, because the check reads the bytes and record.signature in place
  // and both must outlive it.
  auto result = verify_artifact(*package, record, public_key);
  package.reset();
  record = Metadata{};
  return result;
}

}  // namespace tarnwey::update
