#include "task_files/picker_commands.h"

#include <variant>

#include "common/text.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"
#include "native_async/picker_channel.h"

namespace tarnwey {
namespace {

constexpr std::size_t max_save_name_bytes = 720;

// Each text in the language stored when it is needed, not when the picker opened.
CommandAnswer answer_of(const PickerOutcome& outcome, const std::filesystem::path& data_dir,
                        std::string_view unsupported_text) {
  if (std::holds_alternative<NoAnswer>(outcome)) return std::unexpected(picker_no_answer_text(data_dir));
  if (std::holds_alternative<NothingChosen>(outcome)) return nlohmann::json(nullptr);
  // A URL names a local file or nothing; a path that is not UTF-8 cannot travel as text, and
  // any lossy form of it would name another place.
  auto path = local_path_of_picker_answer(std::get<PickedLocation>(outcome).location);
  if (!path) return std::unexpected(localised(data_dir, unsupported_text));
  return nlohmann::json(*path);
}

}  // namespace

bool is_valid_save_name(std::string_view name) {
  if (name.empty() || name.size() > max_save_name_bytes || has_control_character(name)) return false;
  return name.find_first_of("<>:\"/\\|?*") == std::string_view::npos;
}

asio::awaitable<CommandAnswer> choose_task_file_destination(PickerCommandContext context, std::string name) {
  if (!is_valid_save_name(name)) co_return std::unexpected(localised(context.data_dir, "保存文件名无效"));
  platform::SaveFilePickerRequest request;
  request.title = localised(context.data_dir, "另存任务文件（请选择未使用的文件名）");
  request.suggested_name = std::move(name);
  request.owner = context.owner;
  // The local service refuses an existing file, so the picker does not ask.
  request.confirm_overwrite = false;
  auto picked = pick_save_file(context.dialogs, std::move(request));
  const PickerOutcome outcome = co_await std::move(picked);
  co_return answer_of(outcome, context.data_dir, "不支持的保存路径");
}

asio::awaitable<CommandAnswer> choose_project_directory(PickerCommandContext context) {
  platform::FolderPickerRequest request;
  request.title = localised(context.data_dir, "选择可信的普通项目文件夹");
  request.owner = context.owner;
  auto picked = pick_folder(context.dialogs, std::move(request));
  const PickerOutcome outcome = co_await std::move(picked);
  co_return answer_of(outcome, context.data_dir, "不支持的目录类型");
}

}  // namespace tarnwey
