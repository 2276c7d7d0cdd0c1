#pragma once
// SHA-256 fed in pieces, for files copied or checked a buffer at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarnwey::update {

// `bytes` as lower-case hexadecimal digits, two per byte.
std::string lower_hex(std::span<const unsigned char> bytes);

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

}  // namespace tarnwey::update
