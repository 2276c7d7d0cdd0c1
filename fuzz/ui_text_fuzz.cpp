// The preference words and the White_Space trim they are read through: a trim leaves a piece of
// the text that has no white space at either end and that a second trim keeps as it is.
#include "common/text.h"
#include "fuzz_check.h"
#include "localisation/ui_preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  const auto text = fuzz::as_text(data, size);
  if (const auto theme = parse_ui_theme(text)) FUZZ_CHECK(ui_theme_word(*theme) == text);
  if (!is_valid_utf8(text)) return 0;
  const auto trimmed = trim_white_space(text);
  FUZZ_CHECK(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size());
  FUZZ_CHECK(trim_white_space(trimmed) == trimmed);
  FUZZ_CHECK(is_valid_utf8(trimmed));
  return 0;
}
