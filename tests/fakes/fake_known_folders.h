#pragma once
#include "platform/known_folders.h"

namespace tarnwey::fakes {

// Folders as a test sets them; an error text in place of a folder makes that question fail.
struct FakeKnownFolders final : platform::KnownFolders {
  std::expected<std::filesystem::path, std::string> user_data = std::filesystem::path("/home/user/.local/share");
  std::expected<std::filesystem::path, std::string> executable =
      std::filesystem::path("/opt/tarnwey/Tarnwey");

  std::expected<std::filesystem::path, std::string> user_data_folder() const override { return user_data; }
  std::expected<std::filesystem::path, std::string> executable_path() const override { return executable; }
  std::expected<std::filesystem::path, std::string> installation_folder() const override {
    if (!executable) return std::unexpected(executable.error());
    return executable->parent_path();
  }
};

}  // namespace tarnwey::fakes
