// The task-file and project-folder commands on the fake platform, in both languages.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "desktop_commands/desktop_fixture.h"

namespace tarnwey::testing {
namespace {

// One expected message in both interface languages.
struct Texts {
  std::string zh, en;
};

// Gives each test a temporary folder of sample files and a PATH that points only into it, so
// browsers on the machine running the tests cannot change the results.
class TaskFileCommands : public DesktopFixture {
 protected:
  TaskFileCommands() {
    // The value is copied before setenv replaces it, because the pointer from getenv may not
    // survive that change.
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    // No browser unless a test installs one.
    ::setenv("PATH", (files / "bin").c_str(), 1);
    std::filesystem::create_directories(files / "bin");
    std::filesystem::create_directories(files / "folder");
    // The names cover the cases the commands tell apart: plain text, documents a browser is
    // refused for, an upper-case extension, and a name with characters that need escaping in a
    // URL.
    for (const char* name : {"a.txt", "a.docx", "notes.docx", "report.PDF", "a b#1.pdf"}) write_file(files / name, "x");
  }
  // PATH belongs to the whole process, so later tests would otherwise search a deleted folder.
  ~TaskFileCommands() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  // Puts an executable stub into the only folder on PATH. Its content does not matter, because the
  // fake launcher records a start without running anything.
  void install_browser(const std::string& name) {
    write_file(files / "bin" / name, "#!/bin/sh\n");
    std::filesystem::permissions(files / "bin" / name, std::filesystem::perms(0755));
  }

  // Takes effect on the next command without rebuilding the fixture, which lets the tests switch
  // language inside a loop.
  void set_language(const std::string& language) {
    write_file(data.path() / "ui-language.txt", language);
  }

  // Sends the command as the given window and serves it until it settles. It suits only commands
  // that finish without the user; picker commands go through start_picker.
  CallOutcome call(const std::string& command, const nlohmann::json& args, const platform::WindowRef& window) {
    return finish_task_call(shell.page_call(window, command, args));
  }
  CallOutcome call(const std::string& command, const nlohmann::json& args) { return call(command, args, page); }

  // Starts a picker command and serves the caller check until the picker is open.
  std::shared_ptr<FakeReplySink> start_picker(const std::string& command, const nlohmann::json& args) {
    auto sink = shell.page_call(page, command, args);
    // The loop ends when the picker opens, when the command settles early, or after 20 seconds.
    // The caller cannot tell these apart from the return value, so tests assert that the sink is
    // not settled before they answer the picker.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!dialogs.wait_for_picker(std::chrono::milliseconds(10)) && !sink->outcome().settled() &&
           std::chrono::steady_clock::now() < give_up) {
      // The caller check is posted to the thread that runs this loop. If nobody ran it here, the
      // command would never get as far as its picker.
      if (shell.wait_for_posted(std::chrono::milliseconds(10))) shell.run_posted();
    }
    return sink;
  }

  std::string path_of(const std::string& name) { return (files / name).string(); }

  TempDir files;
  platform::WindowRef page = main_window();
  std::string saved_path_;
};

TEST_F(TaskFileCommands, ARefusedCallerLaunchesNothingAndShowsNoPicker) {
  // The paths do not exist on purpose. A command that looked at the path before the caller would
  // answer with the missing-file message instead of the refusal.
  const std::vector<std::pair<std::string, nlohmann::json>> calls = {
      {"reveal_task_file", {{"path", "/no/such/file"}}},
      {"open_task_file", {{"path", "/no/such/file"}}},
      {"open_task_file_with", {{"path", "/no/such/file"}, {"application", "choose"}}},
      {"open_project_directory", {{"path", "/no/such/folder"}}},
      {"file_applications", nlohmann::json::object()},
      {"choose_task_file_destination", {{"name", "a.txt"}}},
      {"choose_project_directory", nlohmann::json::object()},
  };
  // Two ways to be a wrong caller: another window showing the right origin, and the main window
  // showing a page from a different origin.
  const auto stranger = shell.add_window("other", std::string(service_origin) + "/");
  const auto foreign_page = main_window("http://127.0.0.1:50124/");
  for (const auto& [language, refusal] :
       {std::pair{"zh-CN", "拒绝来自非应用窗口的原生操作"},
        std::pair{"en", "Native operation rejected: the window does not belong to the application"}}) {
    set_language(language);
    for (const auto& [command, args] : calls) {
      SCOPED_TRACE(command + " " + language);
      EXPECT_TRUE(call(command, args, stranger).rejected.has_value());
      EXPECT_EQ(call(command, args, foreign_page).rejected, refusal);
    }
  }
  // Checked once after all 28 calls: seven commands, two callers, two languages.
  EXPECT_TRUE(launch.requests().empty());
  EXPECT_TRUE(dialogs.save_requests().empty());
  EXPECT_TRUE(dialogs.folder_requests().empty());
}

// One row of the path table. An empty refusal means the command must succeed and resolve to null.
struct PathCase {
  std::string name;
  std::string command;
  std::string file;         // below the test folder
  std::string application;  // open_task_file_with only
  std::optional<Texts> refusal;
};

TEST_F(TaskFileCommands, PathCommandsAnswerNullOrTheirMessage) {
  const Texts invalid{"文件路径无效。", "Invalid file path."};
  const Texts missing{"文件不存在，请刷新后重试。", "File not found. Refresh and try again."};
  const Texts format{"此格式不适合使用浏览器打开，请选择默认应用。",
                     "This format cannot be opened in a browser. Select the default application."};
  const Texts no_browser{"未找到所选应用，请使用默认应用或选择其他应用。",
                         "The selected application was not found. Use the default application or choose another."};
  // Some rows fix an order or a spelling. "report.PDF" passes the format check despite its
  // upper-case extension and fails only on the missing browser. "a.docx" is refused for its format
  // although Firefox is missing too. "Choose" with a capital is not the chooser keyword, so it is
  // looked up as a browser and not found.
  const std::vector<PathCase> cases = {
      {"open a file", "open_task_file", "a.txt", "", std::nullopt},
      {"open a deleted file", "open_task_file", "gone.txt", "", missing},
      {"open a folder as a file", "open_task_file", "folder", "", invalid},
      {"reveal a file", "reveal_task_file", "a.txt", "", std::nullopt},
      {"reveal a folder", "reveal_task_file", "folder", "", invalid},
      {"choose", "open_task_file_with", "a.txt", "choose", std::nullopt},
      {"chrome for a document", "open_task_file_with", "notes.docx", "chrome", format},
      {"edge without edge", "open_task_file_with", "report.PDF", "edge", no_browser},
      {"firefox for text", "open_task_file_with", "a.txt", "firefox", no_browser},
      {"firefox for a document", "open_task_file_with", "a.docx", "firefox", format},
      {"Choose is a browser id", "open_task_file_with", "a.txt", "Choose", no_browser},
      {"open a project folder", "open_project_directory", "folder", "", std::nullopt},
      {"open a file as a project folder", "open_project_directory", "a.txt", "", invalid},
      {"open a missing project folder", "open_project_directory", "gone", "", missing},
  };
  for (const char* language : {"zh-CN", "en"}) {
    set_language(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " " + language);
      nlohmann::json args = {{"path", path_of(c.file)}};
      if (c.command == "open_task_file_with") args["application"] = c.application;
      const auto outcome = call(c.command, args);
      if (c.refusal) {
        EXPECT_EQ(outcome.rejected, std::string(language) == "en" ? c.refusal->en : c.refusal->zh);
      } else {
        // The outcome holds the reply as JSON text, so success is the four letters null and not an
        // empty value.
        EXPECT_EQ(outcome.resolved, "null");
      }
    }
  }
  // Only the accepted paths reached the shell, each exactly as sent.
  const std::vector<std::string> once = {"open " + path_of("a.txt"), "reveal " + path_of("a.txt"),
                                         "choose " + path_of("a.txt"), "open " + path_of("folder")};
  // The whole table runs once per language, so the four accepted rows out of fourteen appear twice
  // in the same order. Comparing the full list also shows that no refused row launched anything.
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(launch.requests(), twice);
}

TEST_F(TaskFileCommands, TheFormatComesBeforeTheBrowser) {
  // With the browser installed, a missing one can no longer be the cause of the refusal. Together
  // with the table above, this shows that the format message does not depend on what is installed.
  install_browser("google-chrome");
  EXPECT_EQ(call("open_task_file_with", {{"path", path_of("notes.docx")}, {"application", "chrome"}}).rejected,
            "此格式不适合使用浏览器打开，请选择默认应用。");
  EXPECT_TRUE(launch.requests().empty());
}

TEST_F(TaskFileCommands, ABrowserGetsTheFileUrlAsItsOnlyArgument) {
  install_browser("microsoft-edge");
  EXPECT_EQ(call("open_task_file_with", {{"path", path_of("a b#1.pdf")}, {"application", "edge"}}).resolved, "null");
  // The space becomes %20 and the hash becomes %23. Left as it is, the hash would start a URL
  // fragment and the browser would look for a file named "a b".
  const std::string url = "file://" + files.path().string() + "/a%20b%231.pdf";
  EXPECT_EQ(launch.requests(), (std::vector<std::string>{"start " + path_of("bin/microsoft-edge") + " " + url}));
}

TEST_F(TaskFileCommands, FailedAndAbnormalLaunchesGiveEachCommandsMessage) {
  install_browser("google-chrome");
  const std::vector<std::tuple<std::string, nlohmann::json, Texts>> cases = {
      {"open_task_file", {{"path", path_of("a.txt")}},
       {"无法打开文件，请检查默认应用或另存后打开。", "Could not open the file. Check the default app or save a copy first."}},
      {"reveal_task_file", {{"path", path_of("a.txt")}}, {"无法打开文件所在文件夹。", "Could not open the containing folder."}},
      {"open_task_file_with", {{"path", path_of("a.txt")}, {"application", "choose"}},
       {"无法打开应用选择器。", "Could not open the application picker."}},
      {"open_task_file_with", {{"path", path_of("a.txt")}, {"application", "chrome"}},
       {"无法启动所选应用。", "Could not start the selected application."}},
      {"open_project_directory", {{"path", path_of("folder")}},
       {"无法打开文件夹，请检查目录是否存在。", "Could not open the folder. Check that it still exists."}},
  };
  // The launcher's own error text must not reach the page. Each command replaces "refused" with
  // its own message, and the chooser's message differs from that of a browser start.
  launch.fail_with("refused");
  for (const char* language : {"zh-CN", "en"}) {
    set_language(language);
    for (const auto& [command, args, texts] : cases) {
      SCOPED_TRACE(command + " " + args.dump() + " " + language);
      EXPECT_EQ(call(command, args).rejected, std::string(language) == "en" ? texts.en : texts.zh);
    }
  }
  // Work that ends without an answer gives the command's fallback, in the language read then.
  launch.throw_instead();
  // These calls now throw inside the launch instead of returning an error, yet the page must see
  // the same texts as for an ordinary failure.
  const std::vector<std::pair<std::string, nlohmann::json>> fallbacks = {
      {"open_task_file", {{"path", path_of("a.txt")}}},
      {"reveal_task_file", {{"path", path_of("a.txt")}}},
      {"open_task_file_with", {{"path", path_of("a.txt")}, {"application", "chrome"}}},
      {"open_project_directory", {{"path", path_of("folder")}}},
  };
  set_language("en");
  EXPECT_EQ(call(fallbacks[0].first, fallbacks[0].second).rejected,
            "Could not open the file. Check the default app or save a copy first.");
  EXPECT_EQ(call(fallbacks[1].first, fallbacks[1].second).rejected, "Could not open the containing folder.");
  EXPECT_EQ(call(fallbacks[2].first, fallbacks[2].second).rejected, "Could not start the selected application.");
  EXPECT_EQ(call(fallbacks[3].first, fallbacks[3].second).rejected, "Could not open the folder. Check that it still exists.");
}

// Choosers wait on the user: however many are open, the pool that every other command's
// blocking work runs on stays free.
// Choosers wait on the user on threads of their own, at most four at a time: the fifth and sixth
// answer at once that the application could not start, and other launches stay free meanwhile.
TEST_F(TaskFileCommands, OpenChoosersLeaveOtherLaunchesFree) {
  // From here a chooser stays open until release_choosers, like a dialog the user has not
  // answered.
  launch.hold_choosers();
  std::vector<std::shared_ptr<FakeReplySink>> choosers;
  // The six calls are only started. Finishing one here would wait for a chooser that is still
  // held.
  for (int i = 0; i < 6; ++i)
    choosers.push_back(shell.page_call(page, "open_task_file_with", {{"path", path_of("a.txt")}, {"application", "choose"}}));
  // Counts the chooser requests that reached the launcher, whether they are still open or already
  // closed.
  const auto open_choosers = [&] {
    const auto requests = launch.requests();
    return std::ranges::count(requests, "choose " + path_of("a.txt"));
  };
  int turned_away = 0;
  // Each round serves at most one batch of posted work, since the caller checks of all six calls
  // need this thread, and then counts again. The state is reached when four are open and two are
  // turned away, which accounts for all six.
  EXPECT_TRUE(eventually(
      [&] {
        if (shell.wait_for_posted(std::chrono::milliseconds(1))) shell.run_posted();
        turned_away = static_cast<int>(std::ranges::count_if(choosers, [](const auto& chooser) {
          // No language file is written in this test, so the message is the Chinese one.
          return chooser->outcome().rejected == std::optional<std::string>("无法启动所选应用。");
        }));
        return open_choosers() == 4 && turned_away == 2;
      },
      std::chrono::seconds(20)))
      << open_choosers() << " open, " << turned_away << " turned away";
  // All four choosers are still held here, so this call can finish only if they do not occupy what
  // other launches run on.
  EXPECT_EQ(call("reveal_task_file", {{"path", path_of("a.txt")}}).resolved, "null");

  // This has to come before the outcomes are collected, because the four open choosers settle only
  // once they are released.
  launch.release_choosers();
  for (const auto& chooser : choosers) {
    const auto outcome = finish_task_call(chooser);
    if (!outcome.rejected) {
      EXPECT_EQ(outcome.resolved, "null");
    }
  }
  // Still four after everything has settled: the two that were turned away were not queued to open
  // later.
  EXPECT_EQ(open_choosers(), 4);
}

TEST_F(TaskFileCommands, FileApplicationsListsTheInstalledBrowsersInTableOrder) {
  EXPECT_EQ(call("file_applications", nlohmann::json::object()).resolved, "[]");
  // The "-stable" program name counts as Edge too, and the page gets the short id whichever name
  // was found.
  install_browser("microsoft-edge-stable");
  EXPECT_EQ(call("file_applications", nlohmann::json::object()).resolved, R"(["edge"])");
  // Chrome is installed second but listed first, so the order does not follow installation. The
  // changing answers also show that PATH is searched again on each call.
  install_browser("google-chrome");
  EXPECT_EQ(call("file_applications", nlohmann::json::object()).resolved, R"(["chrome","edge"])");
  EXPECT_TRUE(launch.requests().empty());
}

TEST_F(TaskFileCommands, SaveNamesAreCheckedBeforeAnyPicker) {
  // This character takes three bytes in UTF-8, which lets the test tell a limit in bytes from a
  // limit in characters.
  const std::string chinese = "文";
  auto repeat = [](const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
  };
  // The limit is 720 bytes: 721 letters are too long, and so are 241 Chinese characters at 723
  // bytes. The other names are empty or hold a separator, a reserved character or a tab.
  const std::vector<std::string> refused = {"",     std::string(721, 'a'), repeat(chinese, 241), "a/b.txt", "a:b.txt",
                                            "what?.txt", "a*b", "say \"hi\".txt", "a\tb.txt", "a\\b", "a|b", "<a>"};
  for (const char* language : {"zh-CN", "en"}) {
    set_language(language);
    for (const auto& name : refused) {
      SCOPED_TRACE(name.substr(0, 20) + " " + language);
      EXPECT_EQ(call("choose_task_file_destination", {{"name", name}}).rejected,
                std::string(language) == "en" ? "Invalid filename for saving" : "保存文件名无效");
    }
  }
  EXPECT_TRUE(dialogs.save_requests().empty());

  // 720 letters and 240 Chinese characters both sit exactly on the limit. "CON", a trailing dot
  // and a leading space are not refused or tidied up either; the picker gets each name unchanged.
  const std::vector<std::string> passing = {std::string(720, 'a'), repeat(chinese, 240), "CON", "name.", " report.pdf"};
  for (const auto& name : passing) {
    SCOPED_TRACE(name.substr(0, 20));
    auto sink = start_picker("choose_task_file_destination", {{"name", name}});
    // If the name had been refused, no picker request would exist and back() on the next line
    // would read an empty list.
    ASSERT_FALSE(sink->outcome().settled()) << sink->outcome().rejected.value_or("");
    const auto request = dialogs.save_requests().back();
    EXPECT_EQ(request.suggested_name, name);
    EXPECT_TRUE(request.owner.has_value()) << "owned by the calling window";
    EXPECT_FALSE(request.confirm_overwrite);
    // Cancelling lets the command finish, so no picker stays open into the next round.
    dialogs.answer_picker(std::nullopt);
    EXPECT_EQ(finish_task_call(sink).resolved, "null");
  }
}

// One thing the user can do with a picker and its result. Each row sets either resolved or
// refusal, never both.
struct PickerCase {
  std::string name;
  std::function<void(FakeNativeDialogs&)> user;
  std::optional<std::string> resolved;
  std::optional<Texts> refusal;
};

TEST_F(TaskFileCommands, PickerAnswersBecomePathsNullOrRefusals) {
  const Texts failed{"请求失败", "Request failed"};
  // Both picker commands go through the same six answers in both languages. They differ only in
  // their arguments, title and the message for an unusable location.
  for (const auto& [command, args, title, unsupported] : {
           std::tuple{"choose_task_file_destination", nlohmann::json{{"name", "report.pdf"}},
                      Texts{"另存任务文件（请选择未使用的文件名）", "Save task file as (choose an unused filename)"},
                      Texts{"不支持的保存路径", "Unsupported save path"}},
           std::tuple{"choose_project_directory", nlohmann::json::object(),
                      Texts{"选择可信的普通项目文件夹", "Choose a trusted regular project folder"},
                      Texts{"不支持的目录类型", "Unsupported folder type"}},
       }) {
    // A file URL is turned into a plain path, with %20 decoded to a space, while any other scheme
    // is refused. The byte 0xFF never occurs in valid UTF-8, so that path is refused as well. A
    // dropped picker is a failure, unlike a cancelled one, which resolves to null.
    const std::vector<PickerCase> cases = {
        {"a path", [](auto& d) { d.answer_picker(std::string("/home/me/out put")); }, R"("/home/me/out put")", std::nullopt},
        {"cancel", [](auto& d) { d.answer_picker(std::nullopt); }, "null", std::nullopt},
        {"a file URL", [](auto& d) { d.answer_picker(std::string("file:///home/me/a%20b")); }, R"("/home/me/a b")", std::nullopt},
        {"another URL", [](auto& d) { d.answer_picker(std::string("sftp://host/x")); }, std::nullopt, unsupported},
        {"not UTF-8", [](auto& d) { d.answer_picker(std::string("/home/me/\xFF")); }, std::nullopt, unsupported},
        {"dropped", [](auto& d) { d.drop_picker(); }, std::nullopt, failed},
    };
    for (const char* language : {"zh-CN", "en"}) {
      set_language(language);
      const bool english = std::string(language) == "en";
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(command) + " " + c.name + " " + language);
        auto sink = start_picker(command, args);
        ASSERT_FALSE(sink->outcome().settled());
        // The two commands record their requests in separate lists, so the title comes from the
        // list that belongs to the command.
        const std::string shown_title = std::string(command) == "choose_project_directory"
                                            ? dialogs.folder_requests().back().title
                                            : dialogs.save_requests().back().title;
        EXPECT_EQ(shown_title, english ? title.en : title.zh);
        c.user(dialogs);
        const auto outcome = finish_task_call(sink);
        // For a refusal both sides are empty, which checks that a rejected command did not resolve
        // as well.
        EXPECT_EQ(outcome.resolved, c.resolved);
        if (c.refusal) {
          EXPECT_EQ(outcome.rejected, english ? c.refusal->en : c.refusal->zh);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwey::testing
