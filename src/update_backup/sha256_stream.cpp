/*
 * Wraps OpenSSL's digest interface so that content can be hashed in pieces: construct, call update
 * for each piece in order, then finish_hex once. One flag carries both failure and completion.
 * Once it is set, update returns false and finish_hex returns an empty text, so a caller may check
 * the final text alone.
 */
#include "update_backup/sha256_stream.h"

#include <openssl/evp.h>

namespace tarnwey::update {

std::string lower_hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // High half first: 0xa7 gives "a", then "7".
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

struct Sha256Stream::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
  failed_ = !context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1;
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::update(std::span<const std::uint8_t> bytes) {
  if (!failed_ && EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) failed_ = true;
  return !failed_;
}

std::string Sha256Stream::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (failed_ || EVP_DigestFinal_ex(context_->md, digest, &length) != 1) return {};
  failed_ = true;  // finished: no more pieces
  return lower_hex({digest, length});
}

}  // namespace tarnwey::update
