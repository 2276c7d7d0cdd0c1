#pragma once
// Bodies of choose_task_file_destination and choose_project_directory: a picker owned by the
// calling window, its answer as a local path, null when nothing was chosen. They run after the
// caller check; refusals are localised texts.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <asio.hpp>

#include "platform/native_dialogs.h"
#include "task_files/path_commands.h"

namespace tarnwey {

struct PickerCommandContext {
  platform::NativeDialogs& dialogs;
  std::optional<platform::NativeWindowHandle> owner;  // none: the picker has no owner
  std::filesystem::path data_dir;
};

// 1 to 720 UTF-8 bytes, no control character and none of < > : " / \ | ? *. Nothing else is
// checked: the picker and the local service judge the rest.
bool is_valid_save_name(std::string_view name);

asio::awaitable<CommandAnswer> choose_task_file_destination(PickerCommandContext context, std::string name);
asio::awaitable<CommandAnswer> choose_project_directory(PickerCommandContext context);

}  // namespace tarnwey
