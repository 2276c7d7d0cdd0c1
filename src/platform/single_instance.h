#pragma once
// One running instance per user: the first start holds the name, and a later start hands its
// arguments and working directory over to it and ends.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarnwey::platform {

struct SecondStart {
  std::vector<std::string> arguments;  // without the program name
  std::filesystem::path working_directory;
  // The desktop's activation token of the later start (XDG_ACTIVATION_TOKEN, or else
  // DESKTOP_STARTUP_ID); empty when it had none. The running instance presents its window with
  // it, so the desktop lets the window take the focus.
  std::string activation_token;
};

// Called on the guard's own thread, once per later start, in the order they arrive. Answers
// whether the running instance took the start; false once it has begun to exit, and the later
// start then waits for it to end and becomes the running instance itself.
using SecondStartHandler = std::function<bool(SecondStart)>;

// Held by the running instance for as long as it runs; destroying it frees the name.
class SingleInstanceGuard {
 public:
  virtual ~SingleInstanceGuard() = default;
  // Starts handing later starts to `handler`. Starts that arrived before wait until then.
  // Called once.
  virtual void serve(SecondStartHandler handler) = 0;
};

// This start handed over to the running instance, which took its arguments.
struct HandedOver {};

using InstanceClaim = std::variant<std::unique_ptr<SingleInstanceGuard>, HandedOver>;

struct SingleInstanceOptions {
  std::string identifier;  // names the instance ("com.tarnwey.desktop")
  SecondStart this_start;  // what to hand over when another instance runs
  // How long a later start keeps trying to reach a running instance that has not yet answered
  // (it may be starting up) before it gives up.
  std::chrono::milliseconds hand_over_timeout{5000};
  // How long the running instance waits for a later start's message once it has connected.
  std::chrono::milliseconds message_timeout{2000};
  // How long a later start waits for a running instance that answered that it exits to end; the
  // caller gives the instance's own bound of its exit plus a margin.
  std::chrono::milliseconds exit_wait{20000};
};

struct ClaimFailure {
  // true: another instance holds the name but did not take the hand-over in time; false: the
  // guard itself could not be set up (no private folder could hold the name), so no instance is
  // known. Either way this start has no guard and must not run.
  bool another_instance_runs = false;
  std::string reason;
};

// Becomes the running instance, or hands this start over to the one that runs.
std::expected<InstanceClaim, ClaimFailure> claim_single_instance(const SingleInstanceOptions& options);

}  // namespace tarnwey::platform
