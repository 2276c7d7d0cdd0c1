#pragma once
// Folders the operating system gives the program.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace tarnwey::platform {

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // The per-user folder for application data (on Linux "$XDG_DATA_HOME", else
  // "~/.local/share"); fails with a text that says why it cannot be given.
  virtual std::expected<std::filesystem::path, std::string> user_data_folder() const = 0;
  // The running executable's own path, as the system reports it (links resolved).
  virtual std::expected<std::filesystem::path, std::string> executable_path() const = 0;
  // The folder the program was installed into: the executable's folder.
  virtual std::expected<std::filesystem::path, std::string> installation_folder() const = 0;
};

std::unique_ptr<KnownFolders> make_known_folders();

}  // namespace tarnwey::platform
