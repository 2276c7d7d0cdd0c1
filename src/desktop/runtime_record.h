#pragma once
// "desktop-runtime.json": the running pair of program and local service, for outside tools, and
// for a later start that finds the data directory taken and names the program that holds it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwey {

inline constexpr std::string_view runtime_record_name = "desktop-runtime.json";

struct RuntimeRecord {
  std::uint32_t backend_pid = 0;
  std::uint32_t desktop_pid = 0;
  std::string url;
  std::string version;
};

// The four keys in sorted order, each on its own line indented by two spaces, no final line end.
std::string serialize_runtime_record(const RuntimeRecord& record);

// Writes the record in place (created, or truncated and rewritten). A link, FIFO, device or
// hard-linked file at the path is refused untouched; fails with the system's text.
std::expected<void, std::string> write_runtime_record(const std::filesystem::path& data_dir,
                                                      const RuntimeRecord& record);

// The record in `data_dir`: exactly the four keys, the process ids unsigned 32-bit numbers and the
// others texts; none when it is missing, larger than any record we write, or anything else.
std::optional<RuntimeRecord> read_runtime_record(const std::filesystem::path& data_dir);

// Removes the record; every failure, a missing file included, is ignored.
void remove_runtime_record(const std::filesystem::path& data_dir);

}  // namespace tarnwey
