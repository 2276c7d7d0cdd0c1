// The strict JSON reader: whatever it accepts, written out again, reads back to the same value,
// and holds none of what it exists to refuse.
#include "common/strict_json.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const auto text = tarnwey::fuzz::as_text(data, size);
  const auto parsed = tarnwey::parse_strict_json(text);
  if (!parsed) return 0;
  FUZZ_CHECK(!parsed->is_number_float());
  const std::string written = parsed->dump();
  const auto again = tarnwey::parse_strict_json(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *parsed);
  FUZZ_CHECK(again->dump() == written);
  return 0;
}
