// Strict Base64: a text it accepts is exactly the encoding of the bytes it gives, so no two texts
// decode to the same bytes; the bounded form of the release records agrees with it.
#include "common/base64.h"
#include "desktop_update/release_rules.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  using namespace tarnwey::update;
  const auto text = tarnwey::fuzz::as_text(data, size);
  const auto bytes = decode_strict_base64(text);
  if (bytes) FUZZ_CHECK(encode_base64(*bytes) == text);
  const auto bounded = decode_base64_bounded(text, 64);
  if (bounded) {
    FUZZ_CHECK(bytes && *bounded == *bytes);
    FUZZ_CHECK(bounded->size() <= 64);
  }
  return 0;
}
