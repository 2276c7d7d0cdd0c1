#include "task_files/path_commands.h"

#include "localisation/localise.h"
#include "localisation/ui_preferences.h"
#include "native_async/run_blocking.h"

namespace tarnwey {
namespace {

// How long the work may take: the desktop's answer, or the user's choice in a chooser.
enum class Pace { desktop, user };

// Runs `work` (on the blocking pool, or on a thread of its own when the user paces it) and
// answers null, its message localised with the language read before it started, or `fallback` in
// the language read when the work ended without one.
template <class Work>
asio::awaitable<CommandAnswer> answer_blocking(AsyncRuntime& runtime, std::filesystem::path data_dir,
                                               TaskFileMessage fallback, Work work, Pace pace = Pace::desktop) {
  const std::string language = read_ui_language(data_dir);
  auto job = pace == Pace::user ? run_waiting(runtime, std::move(work)) : run_blocking(runtime, std::move(work));
  const std::optional<PathCheck> outcome = co_await std::move(job);
  if (!outcome) co_return std::unexpected(localise(read_ui_language(data_dir), to_string(fallback)));
  if (*outcome) co_return std::unexpected(localise(language, to_string(**outcome)));
  co_return nlohmann::json(nullptr);
}

}  // namespace

PathCheck shell_open_path(platform::ShellLaunch& launch, const std::string& path, EntryKind kind) {
  if (auto refused = validate_task_file_path(path, kind)) return refused;
  if (launch.open_with_default(path)) return std::nullopt;
  return kind == EntryKind::folder ? TaskFileMessage::cannot_open_folder : TaskFileMessage::cannot_open_file;
}

PathCheck reveal_path(platform::ShellLaunch& launch, const std::string& path) {
  if (auto refused = validate_task_file_path(path, EntryKind::file)) return refused;
  if (launch.reveal_in_folder(path)) return std::nullopt;
  return TaskFileMessage::cannot_reveal;
}

PathCheck open_path_with(platform::ShellLaunch& launch, const std::string& path, const std::string& application) {
  if (auto refused = validate_task_file_path(path, EntryKind::file)) return refused;
  if (application == "choose") {
    if (launch.open_with_chooser(path)) return std::nullopt;
    return TaskFileMessage::cannot_open_chooser;
  }
  // The format comes first, so any id with an unsuitable file gets the same answer.
  if (!has_browser_extension(path)) return TaskFileMessage::not_browser_format;
  const auto browser = find_browser_executable(application);
  if (!browser) return TaskFileMessage::browser_not_found;
  const auto url = file_url_of_path(path);
  if (!url) return TaskFileMessage::invalid_path;
  if (!launch.start_program(*browser, *url)) return TaskFileMessage::cannot_start_application;
  return std::nullopt;
}

// Not coroutines themselves: each hands its arguments to the one that runs the work.
asio::awaitable<CommandAnswer> reveal_task_file(PathCommandServices services, std::filesystem::path data_dir,
                                               std::string path) {
  return answer_blocking(services.runtime, std::move(data_dir), TaskFileMessage::cannot_reveal,
                         [launch = &services.launch, path = std::move(path)] { return reveal_path(*launch, path); });
}

asio::awaitable<CommandAnswer> open_task_file(PathCommandServices services, std::filesystem::path data_dir,
                                             std::string path) {
  return answer_blocking(services.runtime, std::move(data_dir), TaskFileMessage::cannot_open_file,
                         [launch = &services.launch, path = std::move(path)] {
                           return shell_open_path(*launch, path, EntryKind::file);
                         });
}

asio::awaitable<CommandAnswer> open_task_file_with(PathCommandServices services, std::filesystem::path data_dir,
                                                  std::string path, std::string application) {
  const auto pace = application == "choose" ? Pace::user : Pace::desktop;
  return answer_blocking(
      services.runtime, std::move(data_dir), TaskFileMessage::cannot_start_application,
      [launch = &services.launch, path = std::move(path), application = std::move(application)] {
        return open_path_with(*launch, path, application);
      },
      pace);
}

asio::awaitable<CommandAnswer> open_project_directory(PathCommandServices services, std::filesystem::path data_dir,
                                                     std::string path) {
  return answer_blocking(services.runtime, std::move(data_dir), TaskFileMessage::cannot_open_folder,
                         [launch = &services.launch, path = std::move(path)] {
                           return shell_open_path(*launch, path, EntryKind::folder);
                         });
}

nlohmann::json file_applications() {
  auto found = nlohmann::json::array();
  for (const auto id : browser_ids()) {
    if (find_browser_executable(id)) found.push_back(std::string(id));
  }
  return found;
}

}  // namespace tarnwey
