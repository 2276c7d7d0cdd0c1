#pragma once
// The two ways the update leaves this process: a restart of the same program, and the hand-off
// of a verified package to the system, which starts it as the installer and ends this process.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace tarnwey::platform {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Re-executes this program in place with its own arguments: the running image's path, else
  // (the file was replaced meanwhile) the path it was installed at when it started. The real one
  // returns only when that failed, with why; a stand-in that merely records the restart succeeds.
  virtual std::expected<void, std::string> restart() = 0;
  // Starts exactly `package` (bytes that were verified in memory) detached as the installer,
  // without a file anyone else could change before it starts, and ends this process with the
  // exit status 0. The real one returns only on failure, with why; a stand-in succeeds.
  virtual std::expected<void, std::string> hand_off(std::span<const std::uint8_t> package) = 0;
};

std::shared_ptr<ProcessControl> make_process_control();

// A restart keeps the process id, so the children of the image before it (the web engine's
// helpers, which end once their peer is gone) become children of the new image, which never
// started them and so never waits for them. Call this first at start, before this program starts
// any process: after a restart it reaps exactly those children as they end, and never a child
// of its own that another part waits for. Otherwise it does nothing.
void reap_children_left_by_restart();

}  // namespace tarnwey::platform
