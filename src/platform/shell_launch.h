#pragma once
// Handing files and folders to the desktop environment: open with the default application,
// show a file in its folder, the Open-with chooser, and starting a program on one argument.
// Paths arrive already checked. Failures are short diagnostic texts; the caller picks the words
// the user sees. Every call blocks its thread only as long as the desktop takes to accept the
// request (the chooser: until it closes), never while the launched program runs.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/window_shell.h"

namespace tarnwey::platform {

class ShellLaunch {
 public:
  virtual ~ShellLaunch() = default;
  // Hands the file's URI to the default application of its content type; the entry itself is
  // never started as a program.
  virtual std::expected<void, std::string> open_with_default(const std::filesystem::path& path) = 0;
  // Shows the file in the file manager; without one, opens the containing folder.
  virtual std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file) = 0;
  // Lets the user choose an application for the file, which then receives it once; nothing of
  // the choice is stored, so it never becomes the default, and the chooser offers no way to make
  // it one. Any thread but the main one; returns when the chooser closes, and a chooser closed
  // without a choice is success.
  virtual std::expected<void, std::string> open_with_chooser(const std::filesystem::path& file) = 0;
  // Starts `program` with `argument` as its only argument, in a session of its own, with its
  // standard streams on the null device. Not waited for; nothing is left to reap.
  virtual std::expected<void, std::string> start_program(const std::filesystem::path& program,
                                                         const std::string& argument) = 0;
};

// The chooser is shown on `shell`'s main thread, which must outlive the facility.
std::unique_ptr<ShellLaunch> make_shell_launch(WindowShell& shell);

}  // namespace tarnwey::platform
