#pragma once
// Bodies of the commands that hand a task file or a project folder to the desktop:
// reveal_task_file, open_task_file, open_task_file_with, open_project_directory and
// file_applications. They run after the caller check; refusals are localised texts.
#include <expected>
#include <filesystem>
#include <string>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "native_async/async_runtime.h"
#include "platform/shell_launch.h"
#include "task_files/task_file_location.h"

namespace tarnwey {

using CommandAnswer = std::expected<nlohmann::json, std::string>;

// What the path commands use; both outlive every call (the runtime joins its threads first).
struct PathCommandServices {
  platform::ShellLaunch& launch;
  AsyncRuntime& runtime;
};

// The blocking pieces, for the pool: none is success.
PathCheck shell_open_path(platform::ShellLaunch& launch, const std::string& path, EntryKind kind);
PathCheck reveal_path(platform::ShellLaunch& launch, const std::string& path);
PathCheck open_path_with(platform::ShellLaunch& launch, const std::string& path, const std::string& application);

asio::awaitable<CommandAnswer> reveal_task_file(PathCommandServices services, std::filesystem::path data_dir,
                                               std::string path);
asio::awaitable<CommandAnswer> open_task_file(PathCommandServices services, std::filesystem::path data_dir,
                                             std::string path);
asio::awaitable<CommandAnswer> open_task_file_with(PathCommandServices services, std::filesystem::path data_dir,
                                                  std::string path, std::string application);
asio::awaitable<CommandAnswer> open_project_directory(PathCommandServices services, std::filesystem::path data_dir,
                                                     std::string path);

// The browsers found now, in table order; reads file attributes only.
nlohmann::json file_applications();

}  // namespace tarnwey
