/*
 * Creates an Ed25519 key pair with OpenSSL and writes public key and signature texts in the
 * minisign layout. The signature over the data, or over its digest, goes into the second line
 * behind an algorithm tag and the key id; a second, global signature covers the first one and the
 * trusted comment. Copies of a signer share one key, so the key id can vary while the key stays.
 */
#pragma once
// A small minisign signer for tests, so any signature case can be built: prehashed or legacy,
// any key id and trusted comment.
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwey::update::testing {

// EVP_EncodeBlock writes four characters for every three bytes begun, plus a closing NUL, hence
// the extra one. A signature line of 2 + 8 + 64 = 74 bytes needs 101 and is trimmed to 100.
inline std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

struct SignOptions {
  // Selects both what is signed and the tag: the BLAKE2b-512 digest with "ED", or the data itself
  // with "Ed".
  bool prehashed = true;
  // Must hold no line break, since it is written as part of a single line.
  std::string trusted_comment = "timestamp:1700000000\tfile:payload";
};

class MinisignTestSigner {
 public:
  // With the default id, two signers have different keys under the same id.
  explicit MinisignTestSigner(std::array<std::uint8_t, 8> key_id = {1, 2, 3, 4, 5, 6, 7, 8}) : key_id_(key_id) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                       EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &key) != 1) {
      throw std::runtime_error("Ed25519 key generation failed");
    }
    // Shared ownership lets copies use the key, which is freed with the last of them.
    key_ = std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
  }

  // A signer with the same key under another key id.
  MinisignTestSigner with_key_id(std::array<std::uint8_t, 8> key_id) const {
    MinisignTestSigner copy = *this;
    copy.key_id_ = key_id;
    return copy;
  }

  std::string public_key_file() const {
    std::array<std::uint8_t, 32> raw{};
    std::size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
    return "untrusted comment: minisign public key\n" + base64("Ed" + bytes(key_id_) + bytes(raw)) + "\n";
  }

  std::string signature_file(std::string_view data, const SignOptions& options = {}) const {
    const std::string signed_data = options.prehashed ? blake2b512(data) : std::string(data);
    const std::string signature = sign(signed_data);
    // Covers the 64 raw signature bytes followed by the comment text, without the "trusted
    // comment: " label.
    const std::string global = sign(signature + options.trusted_comment);
    return "untrusted comment: signature from the test signer\n" +
           base64((options.prehashed ? "ED" : "Ed") + bytes(key_id_) + signature) + "\ntrusted comment: " +
           options.trusted_comment + "\n" + base64(global) + "\n";
  }

 private:
  template <std::size_t N>
  static std::string bytes(const std::array<std::uint8_t, N>& array) {
    // The explicit length keeps zero bytes in the string.
    return std::string(reinterpret_cast<const char*>(array.data()), N);
  }

  static std::string blake2b512(std::string_view data) {
    std::string digest(64, '\0');
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_blake2b512(),
               nullptr);
    return digest;
  }

  // Ed25519 takes no separate digest in OpenSSL, so the digest argument is null and the message is
  // signed in one call.
  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    return signature;
  }

  std::array<std::uint8_t, 8> key_id_;
  std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace tarnwey::update::testing
