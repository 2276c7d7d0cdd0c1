#pragma once
// Handing files and folders to the desktop environment: open with the default application,
// show a file selected in its folder, the Open-with chooser, and a browser on a file URL.
// Every call returns once the request is handed over; the launched program runs on its own.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace tarnwey::platform {

enum class Browser { edge, chrome };

class ShellLaunch {
 public:
  virtual ~ShellLaunch() = default;
  // Opens a file or folder with the application the system associates with it.
  virtual std::expected<void, std::string> open_with_default(const std::filesystem::path& path) = 0;
  // Opens the file's folder with the file selected.
  virtual std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& file) = 0;
  // Lets the user choose the application to open the file with.
  virtual std::expected<void, std::string> open_with_chooser(const std::filesystem::path& file) = 0;
  // Starts `browser` with the file's URL ("file:///…") as its only argument.
  virtual std::expected<void, std::string> open_in_browser(Browser browser, const std::string& file_url) = 0;
};

}  // namespace tarnwey::platform
