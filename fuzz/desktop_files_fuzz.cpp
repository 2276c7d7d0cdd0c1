// The small files of the data directory that the desktop reads: the service's token, the UI
// language and theme, and the close-to-tray marker, each holding the input. The token handed to
// the page is the file's text trimmed; the marker counts only when it reads "1".
#include "common/text.h"
#include "desktop/close_to_tray.h"
#include "desktop/desktop_commands.h"
#include "fuzz_check.h"
#include "fuzz_data_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  const auto text = fuzz::as_text(data, size);
  const auto& folder = fuzz::data_dir();
  for (const char* name : {"desktop-auth-token.txt", "ui-language.txt", "ui-theme.txt", "close-to-tray-acknowledged.txt"}) {
    fuzz::put_file(folder / name, text);
  }
  const auto info = desktop_info(folder);
  if (info) {
    FUZZ_CHECK(is_valid_utf8(text));
    FUZZ_CHECK((*info)["desktopToken"] == trim_white_space(text));
    if ((*info)["locale"] == "en") FUZZ_CHECK(trim_white_space(text) == "en");
  }
  if (close_to_tray_acknowledged(folder)) FUZZ_CHECK(trim_white_space(text) == "1");
  return 0;
}
