/*
 * Reads minisign public keys and signature files and verifies data against them with OpenSSL. The
 * parsers turn the text into fixed-size fields, from which a MinisignVerifier is built. Data goes
 * through update in as many pieces as the caller has; finish then closes the BLAKE2b hash and
 * tests two Ed25519 signatures, one over the hash and one over the first signature plus its
 * trusted comment. A hashing step that fails is remembered and shows in finish.
 * verify_signature_with_key runs the whole sequence for data already in memory.
 */
#include "desktop_update/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/identity.gen.h"
#include "common/text.h"
#include "common/try.h"
#include "common/base64.h"
#include "desktop_update/release_rules.h"

namespace tarnwey::update {
namespace {

constexpr std::size_t public_key_text_bound = 512;
constexpr std::size_t signature_text_bound = 4096;
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// The lines of a minisign file; a final line feed ends the last line, "\r" before a line feed is
// dropped, and nothing but empty lines may follow the expected ones.
std::optional<std::vector<std::string_view>> file_lines(std::string_view text, std::size_t expected) {
  // The lines are views into text and live no longer than it does. For "a\r\nb\n" the loop gives
  // "a" and "b": after the last line feed nothing remains, so no empty third line appears.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (lines.size() < expected) return std::nullopt;
  if (std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(expected), lines.end(),
                  [](std::string_view line) { return !line.empty(); })) {
    return std::nullopt;
  }
  lines.resize(expected);
  return lines;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  // Reads N bytes unchecked, so callers must have tested the length before.
  std::memcpy(out.data(), bytes.data(), N);
}

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool ed25519_verify(const std::array<std::uint8_t, 32>& public_key, const std::array<std::uint8_t, 64>& signature,
                    std::span<const std::uint8_t> message) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> context(EVP_MD_CTX_new());
  if (!key || !context) return false;
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // One call takes the whole message, because Ed25519 in OpenSSL has no piecewise form; it also
  // takes no separate digest, hence the null above. Zero means a mismatch and a negative value an
  // error, so success is tested as exactly 1.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  const auto lines = file_lines(text, 2);
  if (!lines || !(*lines)[0].starts_with(untrusted_prefix)) return std::nullopt;
  const auto bytes = decode_strict_base64((*lines)[1]);
  // Two bytes of algorithm, eight of key id and 32 of key, 42 in all, which makes the offsets 2
  // and 10 below.
  if (!bytes || bytes->size() != 2 + 8 + 32 || !bytes->starts_with("Ed")) return std::nullopt;
  MinisignPublicKey key;
  copy_bytes(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_bytes(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view text) {
  const auto lines = file_lines(text, 4);
  if (!lines || !(*lines)[0].starts_with(untrusted_prefix) || !(*lines)[2].starts_with(trusted_prefix)) {
    return std::nullopt;
  }
  const auto signature_bytes = decode_strict_base64((*lines)[1]);
  if (!signature_bytes || signature_bytes->size() != 2 + 8 + 64) return std::nullopt;
  const std::string_view algorithm = std::string_view(*signature_bytes).substr(0, 2);
  // Both forms are read, but finish accepts just the prehashed "ED".
  if (algorithm != "ED" && algorithm != "Ed") return std::nullopt;
  const auto global_bytes = decode_strict_base64((*lines)[3]);
  if (!global_bytes || global_bytes->size() != 64) return std::nullopt;

  MinisignSignature signature;
  signature.prehashed = algorithm == "ED";
  copy_bytes(signature.key_id, std::string_view(*signature_bytes).substr(2, 8));
  copy_bytes(signature.signature, std::string_view(*signature_bytes).substr(10, 64));
  signature.trusted_comment = std::string((*lines)[2].substr(trusted_prefix.size()));
  copy_bytes(signature.global_signature, *global_bytes);
  return signature;
}

// Bundles the hash context with a flag that remembers a failed step until finish reports it.
struct MinisignVerifier::Digest {
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> context{EVP_MD_CTX_new()};
  bool ok = false;
};

MinisignVerifier::MinisignVerifier(const MinisignPublicKey& key, const MinisignSignature& signature)
    : key_(key), signature_(signature), digest_(std::make_unique<Digest>()) {
  digest_->ok = digest_->context && EVP_DigestInit_ex(digest_->context.get(), EVP_blake2b512(), nullptr) == 1;
}
// The moves and the destructor are defined where Digest is complete, as unique_ptr needs to delete
// it. A moved-from verifier has no digest, so its update does nothing and its finish answers
// false.
MinisignVerifier::MinisignVerifier(MinisignVerifier&&) noexcept = default;
MinisignVerifier& MinisignVerifier::operator=(MinisignVerifier&&) noexcept = default;
MinisignVerifier::~MinisignVerifier() = default;

void MinisignVerifier::update(std::span<const std::uint8_t> bytes) {
  if (!digest_ || !digest_->ok || bytes.empty()) return;
  digest_->ok = EVP_DigestUpdate(digest_->context.get(), bytes.data(), bytes.size()) == 1;
}

bool MinisignVerifier::finish() {
  if (!digest_ || !digest_->ok) return false;
  std::array<std::uint8_t, 64> prehash{};
  unsigned int length = 0;
  const bool hashed = EVP_DigestFinal_ex(digest_->context.get(), prehash.data(), &length) == 1 && length == 64;
  // Dropped before the signature tests, so a second finish answers false whatever the first one
  // found.
  digest_.reset();
  if (!hashed || !signature_.prehashed || signature_.key_id != key_.key_id) return false;
  // The signed message is the 64-byte hash and not the data, which is why the verifier need not
  // keep the pieces.
  if (!ed25519_verify(key_.key, signature_.signature, prehash)) return false;

  // The global signature binds the trusted comment to the signature.
  std::vector<std::uint8_t> signed_comment(signature_.signature.begin(), signature_.signature.end());
  // The comment follows the 64 signature bytes directly: one of 20 bytes gives a message of 84.
  signed_comment.insert(signed_comment.end(), signature_.trusted_comment.begin(), signature_.trusted_comment.end());
  return ed25519_verify(key_.key, signature_.global_signature, signed_comment);
}

std::expected<void, UpdateError> verify_signature_with_key(std::span<const std::uint8_t> data,
                                                         std::string_view signature_text,
                                                         std::string_view public_key_text) {
  // The error tells the cases apart: a key that is no UTF-8 is manifest_invalid, decoding errors
  // are passed on as they come, and text that does not parse or verify is signature_invalid.
  if (!is_valid_utf8(public_key_text)) return std::unexpected(UpdateError::manifest_invalid);
  const auto key_text = TRY(decode_base64_bounded(trim_white_space(public_key_text), public_key_text_bound));
  const auto key = parse_minisign_public_key(key_text);
  if (!key) return std::unexpected(UpdateError::signature_invalid);
  const auto signature_file = TRY(decode_base64_bounded(signature_text, signature_text_bound));
  const auto signature = parse_minisign_signature(signature_file);
  if (!signature) return std::unexpected(UpdateError::signature_invalid);

  MinisignVerifier verifier(*key, *signature);
  verifier.update(data);
  if (!verifier.finish()) return std::unexpected(UpdateError::signature_invalid);
  return {};
}

std::expected<void, UpdateError> verify_update_signature(std::span<const std::uint8_t> data,
                                                       std::string_view signature_text) {
  // Checks against the key built into the program, where the function above takes it from the
  // caller.
  return verify_signature_with_key(data, signature_text, identity::updater_pubkey_line);
}

std::expected<void, UpdateError> verify_update_signature(std::string_view data, std::string_view signature_text) {
  return verify_update_signature(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), signature_text);
}

}  // namespace tarnwey::update
