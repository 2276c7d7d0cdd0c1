#include "desktop/runtime_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/bounded_file.h"
#include "common/strict_json.h"
#include "common/unique_fd.h"

namespace tarnwey {
namespace {

// A record holds two process ids, the service's address and the version: far less than this.
constexpr std::size_t max_record_bytes = 4096;

std::string system_text(int error) { return std::generic_category().message(error); }

std::unexpected<std::string> last_error() { return std::unexpected(system_text(errno ? errno : EIO)); }

// Outside tools read the record at its path, so it is rewritten in place. Whatever sits there
// must not redirect or hold up the write: a link is refused, a FIFO fails at once instead of
// waiting for a reader, and nothing is truncated before it is known to be our own plain file.
std::expected<void, std::string> write_in_place(const std::filesystem::path& path, std::string_view text) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644));
  if (!fd) return last_error();
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return last_error();
  if (!S_ISREG(opened.st_mode)) return std::unexpected(system_text(EINVAL));
  if (opened.st_nlink != 1) return std::unexpected(system_text(EMLINK));
  if (::ftruncate(fd.get(), 0) != 0) return last_error();
  if (auto written = write_all(fd.get(), text); !written) return std::unexpected(system_text(written.error().value()));
  if (::close(fd.release()) != 0) return last_error();
  return {};
}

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
  return write_in_place(data_dir / runtime_record_name, text);
}

std::optional<RuntimeRecord> read_runtime_record(const std::filesystem::path& data_dir) {
  const auto text = read_bounded_file(data_dir / runtime_record_name,
                                      {.max_bytes = max_record_bytes, .links = LinkPolicy::refuse});
  if (!text) return std::nullopt;
  const auto json = parse_strict_json(*text);
  if (!json || !json->is_object() || json->size() != 4) return std::nullopt;
  const auto backend = json->find("backendPID");
  const auto desktop = json->find("desktopPID");
  const auto url = json->find("url");
  const auto version = json->find("version");
  if (backend == json->end() || desktop == json->end() || url == json->end() || version == json->end())
    return std::nullopt;
  const auto backend_pid = unsigned_at_most(*backend, UINT32_MAX);
  const auto desktop_pid = unsigned_at_most(*desktop, UINT32_MAX);
  if (!backend_pid || !desktop_pid || !url->is_string() || !version->is_string()) return std::nullopt;
  return RuntimeRecord{.backend_pid = static_cast<std::uint32_t>(*backend_pid),
                       .desktop_pid = static_cast<std::uint32_t>(*desktop_pid),
                       .url = url->get<std::string>(),
                       .version = version->get<std::string>()};
}

void remove_runtime_record(const std::filesystem::path& data_dir) {
  std::error_code ignored;
  std::filesystem::remove(data_dir / runtime_record_name, ignored);
}

}  // namespace tarnwey
