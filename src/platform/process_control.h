#pragma once
// The two ways the update leaves this process: a restart of the same program, and the hand-off
// of a verified package to the system, which starts it as the installer and ends this process.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnwey::platform {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Re-executes this program in place with its own arguments. Returns only when that failed.
  virtual void restart() = 0;
  // Stores `package` as an executable in a new private folder under `updates_dir`, starts it
  // detached, and ends this process with the exit status 0. Returns only on failure, with why.
  virtual std::string hand_off(std::span<const std::uint8_t> package, const std::filesystem::path& updates_dir) = 0;
};

std::shared_ptr<ProcessControl> make_process_control();

// The folders a hand-off makes under ".updates" start with this; one found at start is a leftover.
inline constexpr std::string_view installer_folder_prefix = "installer-";

}  // namespace tarnwey::platform
