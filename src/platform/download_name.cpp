/*
 * Cleans the suggested name, then tries it and its numbered variants in the folder until one is
 * not taken.
 */
#include "platform/download_name.h"

#include <string>
#include <system_error>

namespace tarnwey::platform {
namespace {

constexpr int max_tries = 1000;

// The last part of the suggestion, without what could leave the folder or hide the file.
std::string plain_name(std::string_view suggested) {
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : suggested) {
    // The cast keeps bytes from 0x80 up, which a signed char would make negative, so UTF-8 names
    // survive.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  // A suggestion such as ".." or "folder/" has nothing left here and becomes "download".
  return name.empty() ? std::string("download") : name;
}

// symlink_status does not follow links, so a dangling link also counts as taken.
bool taken(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  // Anything that cannot be looked at counts as taken.
  return status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::optional<std::filesystem::path> free_download_path(const std::filesystem::path& folder,
                                                        std::string_view suggested_name) {
  const std::filesystem::path name = plain_name(suggested_name);
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  for (int n = 0; n < max_tries; ++n) {
    // "report.tar.gz" is tried as it is, then as "report.tar (1).gz", up to (999).
    const auto candidate = folder / (n == 0 ? name.string() : stem + " (" + std::to_string(n) + ")" + extension);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tarnwey::platform
