// The hand-over of a later start: bytes from another process. A body the running instance
// accepts is exactly the encoding of the start it reads from it.
#include "fuzz_check.h"
#include "platform/second_start_message.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey::platform;
  const auto bytes = tarnwey::fuzz::as_text(data, size);
  (void)second_start_body_length(bytes.substr(0, second_start_length_bytes));
  const auto start = decode_second_start(bytes);
  if (!start) return 0;
  const std::string message = encode_second_start(*start);
  FUZZ_CHECK(message.substr(second_start_length_bytes) == bytes);
  FUZZ_CHECK(second_start_body_length(std::string_view(message).substr(0, second_start_length_bytes)) == size);
  return 0;
}
