#pragma once
// A private data directory for the targets whose readers take files: made once per process
// under the temporary folder, its files rewritten with each input, removed at exit.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <fstream>
#include <string_view>

namespace tarnwey::fuzz {

inline const std::filesystem::path& data_dir() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwey-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    static std::string made;
    made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline void put_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tarnwey::fuzz
