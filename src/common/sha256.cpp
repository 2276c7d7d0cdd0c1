/*
 * Computes SHA-256 through OpenSSL's EVP interface, either in one call or piece by piece, and
 * writes digests as lower-case hex. Failures show as an empty string or false, not as exceptions,
 * so callers must check results.
 */
#include "common/sha256.h"

#include <openssl/evp.h>

namespace tarnwey {

std::string lower_hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // High half first: 0x3a becomes "3" and then "a".
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

bool is_lower_hex(std::string_view text, std::size_t length) {
  return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  return lower_hex({digest, length});
}

std::string sha256_hex(std::string_view bytes) {
  return sha256_hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

struct Sha256Stream::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

// A failed allocation or initialisation is kept in the flag, so the constructor still succeeds and
// the failure surfaces at the first update or finish.
Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
  failed_ = !context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1;
}

Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::update(std::span<const std::uint8_t> bytes) {
  if (!failed_ && EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) failed_ = true;
  return !failed_;
}

// Works once: success also sets the flag, so later updates return false and a second finish
// returns an empty string.
std::string Sha256Stream::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (failed_ || EVP_DigestFinal_ex(context_->md, digest, &length) != 1) return {};
  failed_ = true;  // finished: no more pieces
  return lower_hex({digest, length});
}

}  // namespace tarnwey
