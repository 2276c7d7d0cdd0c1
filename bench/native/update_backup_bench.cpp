// One pre-update backup of a data directory, as the install makes it: every selected file copied
// into ".updates/backups", digested while copied, flushed, checked unchanged, and the manifest
// written last. Run by bench/update-backup.sh beside `cp -a`, `sync` and `openssl dgst` doing the
// same work; prints the backup folder and how long it took.
//
//   update_backup_bench <data directory>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "desktop_update/update_state.h"
#include "desktop_update/create_backup.h"

using namespace tarnwey;
using namespace tarnwey::update;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: update_backup_bench <data directory>\n";
    return 2;
  }
  const std::filesystem::path data_dir = argv[1];
  UpdateInner inner;
  inner.snapshot.current_version = "0.1.35";
  UpdateState state(data_dir / ".updates" / "preferences.json", true, true, std::move(inner));
  const auto started = std::chrono::steady_clock::now();
  const auto backup = create_update_backup(data_dir, "0.1.36", state);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  if (!backup) {
    std::cerr << "the backup failed: " << to_string(backup.error()) << '\n';
    return 1;
  }
  const auto progress = state.inner.lock()->snapshot.backup;
  std::cout << "backup " << backup->string() << " in " << took.count() << " s";
  if (progress) std::cout << " (" << progress->files << " files, " << progress->bytes << " bytes)";
  std::cout << '\n';
  return 0;
}
