// The update and backup records read from the data directory: the preferences, the blockers, the
// backup header and dependency files, the pending install, and the whole start-up load over
// files holding the input. What a reader accepts, written out again, reads back the same.
#include "common/strict_json.h"
#include "desktop_update/pending_install.h"
#include "desktop_update/update_records.h"
#include "desktop_update/update_state.h"
#include "fuzz_check.h"
#include "fuzz_data_dir.h"
#include "desktop_update/backup_records.h"

namespace {

using namespace tarnwey;
using namespace tarnwey::update;

void check_in_memory_readers(std::string_view text) {
  if (const auto preferences = read_preferences(text)) {
    FUZZ_CHECK(read_preferences(serialize_preferences(*preferences)) == preferences);
  }
  if (const auto record = parse_pending_install(text)) {
    FUZZ_CHECK(parse_pending_install(serialize_pending_install(*record)) == record);
  }
  if (const auto header = read_backup_header(text)) {
    (void)header;
  }
  const auto parsed = parse_strict_json(text);
  if (!parsed) return;
  if (const auto blockers = read_blockers(*parsed)) {
    const auto again = parse_strict_json(serialize_blockers(blockers).dump());
    FUZZ_CHECK(again && read_blockers(*again) == blockers);
  }
  (void)read_dependency_files(*parsed);
  (void)find_plugin_dependency(*parsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  check_in_memory_readers(text);

  // The start-up load over the same bytes as both stored records (with a release host, so that
  // they are read at all); it must never fail hard.
  const auto updates = fuzz::data_dir() / ".updates";
  std::filesystem::create_directories(updates);
  fuzz::put_file(updates / "preferences.json", text);
  fuzz::put_file(updates / "pending-install.json", text);
  const auto state = load_update_state(fuzz::data_dir(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  FUZZ_CHECK(state != nullptr);
  return 0;
}
