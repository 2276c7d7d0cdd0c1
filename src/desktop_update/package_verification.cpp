#include "desktop_update/package_verification.h"

#include <openssl/evp.h>

#include <memory>

#include "common/try.h"
#include "desktop_update/minisign.h"
#include "update_backup/sha256_stream.h"

namespace tarnwey::update {

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  return lower_hex({digest, length});
}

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
  auto result = verify_artifact(*package, record, public_key);
  package.reset();
  record = Metadata{};
  return result;
}

}  // namespace tarnwey::update
