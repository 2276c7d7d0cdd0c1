#include "desktop/runtime_record.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

namespace tarnwey {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string system_text(int error) { return std::generic_category().message(error); }

}  // namespace

std::string serialize_runtime_record(const RuntimeRecord& record) {
  // Written by hand: the layout is fixed, and a string is escaped as JSON requires.
  std::string text = "{\n";
  text += "  \"backendPID\": " + std::to_string(record.backend_pid) + ",\n";
  text += "  \"desktopPID\": " + std::to_string(record.desktop_pid) + ",\n";
  text += "  \"url\": " + nlohmann::json(record.url).dump() + ",\n";
  text += "  \"version\": " + nlohmann::json(record.version).dump() + "\n";
  text += "}";
  return text;
}

std::expected<void, std::string> write_runtime_record(const std::filesystem::path& data_dir,
                                                      const RuntimeRecord& record) {
  std::string text;
  try {
    text = serialize_runtime_record(record);
  } catch (const nlohmann::json::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  const auto path = data_dir / runtime_record_name;
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return std::unexpected(system_text(errno ? errno : EIO));
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
    return std::unexpected(system_text(errno ? errno : EIO));
  if (std::fclose(file.release()) != 0) return std::unexpected(system_text(errno ? errno : EIO));
  return {};
}

void remove_runtime_record(const std::filesystem::path& data_dir) {
  std::error_code ignored;
  std::filesystem::remove(data_dir / runtime_record_name, ignored);
}

}  // namespace tarnwey
