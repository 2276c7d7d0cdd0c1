// The small files of the data directory that the desktop reads: the service's token, the UI
// language and theme, the close-to-tray marker and the runtime record, each holding the input.
// The token handed to the page is the file's text trimmed; the marker counts only when it reads
// "1"; a record read is the same JSON value as the writer's text for it.
#include "common/text.h"
#include "desktop/close_to_tray.h"
#include "common/strict_json.h"
#include "desktop/desktop_commands.h"
#include "desktop/runtime_record.h"
#include "fuzz_check.h"
#include "fuzz_data_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  const auto text = fuzz::as_text(data, size);
  const auto& folder = fuzz::data_dir();
  for (const char* name : {"desktop-auth-token.txt", "ui-language.txt", "ui-theme.txt", "close-to-tray-acknowledged.txt",
                           "desktop-runtime.json"}) {
    fuzz::put_file(folder / name, text);
  }
  const auto info = desktop_info(folder);
  if (info) {
    FUZZ_CHECK(is_valid_utf8(text));
    FUZZ_CHECK((*info)["desktopToken"] == trim_white_space(text));
    if ((*info)["locale"] == "en") FUZZ_CHECK(trim_white_space(text) == "en");
  }
  if (close_to_tray_acknowledged(folder)) FUZZ_CHECK(trim_white_space(text) == "1");
  if (const auto record = read_runtime_record(folder)) {
    const auto rewritten = parse_strict_json(serialize_runtime_record(*record));
    FUZZ_CHECK(rewritten && *rewritten == *parse_strict_json(text));
  }
  return 0;
}
