#pragma once
// Reading and checking minisign keys and signatures. Only prehashed signatures ("ED": Ed25519
// over the BLAKE2b-512 digest of the data) are accepted; legacy ones ("Ed", Ed25519 over the data
// itself) are refused, since they need the whole data in memory twice over and are no longer made.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop_update/update_records.h"

namespace tarnwey::update {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public-key file: an untrusted comment line and the key line.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// The text of a signature file: untrusted comment, signature, trusted comment, global signature.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view text);

// Checks data against a key and a prehashed signature in one streaming pass: feed the data in
// any number of pieces, then ask `finish` once.
class MinisignVerifier {
 public:
  MinisignVerifier(const MinisignPublicKey& key, const MinisignSignature& signature);
  MinisignVerifier(MinisignVerifier&&) noexcept;
  MinisignVerifier& operator=(MinisignVerifier&&) noexcept;
  ~MinisignVerifier();

  void update(std::span<const std::uint8_t> bytes);
  // True when the key ids match, the signature is prehashed and both signatures hold.
  bool finish();

 private:
  struct Digest;
  MinisignPublicKey key_;
  MinisignSignature signature_;
  std::unique_ptr<Digest> digest_;
};

// Verifies `data` against the Base64 `signature_text` of a signature file and the Base64
// `public_key_text` of a public-key file (surrounding white space ignored). The texts must be
// strict Base64 of UTF-8 within their bounds ("update_manifest_invalid"); anything else that does
// not read or match is "update_signature_invalid".
std::expected<void, UpdateError> verify_signature_with_key(std::span<const std::uint8_t> data,
                                                         std::string_view signature_text,
                                                         std::string_view public_key_text);

// The same against the updater's embedded public key.
std::expected<void, UpdateError> verify_update_signature(std::span<const std::uint8_t> data,
                                                       std::string_view signature_text);
std::expected<void, UpdateError> verify_update_signature(std::string_view data, std::string_view signature_text);

}  // namespace tarnwey::update
