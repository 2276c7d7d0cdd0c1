#pragma once
// SHA-256 and the lower-case hexadecimal text that records and manifests carry digests in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnwey {

// `bytes` as lower-case hexadecimal digits, two per byte.
std::string lower_hex(std::span<const unsigned char> bytes);

// Whether `text` is exactly `length` characters, each 0-9 or a-f.
bool is_lower_hex(std::string_view text, std::size_t length);

// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits; empty when it failed.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

// SHA-256 fed in pieces, for files copied or checked a buffer at a time.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  bool update(std::span<const std::uint8_t> bytes);
  // 64 lower-case hexadecimal digits; empty when the digest failed.
  std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  bool failed_ = false;
};

}  // namespace tarnwey
