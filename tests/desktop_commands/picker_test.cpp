/*
 * Checks the folder picker coroutine, the one-shot channel that carries its answer, the text used
 * when no answer comes, and run_blocking. Coroutines run on the fixture's runtime, while the test
 * thread plays the user through the fake dialogs and takes the result from a std::future. A picker
 * has to be open before the user acts on it, so the fixture tests wait for it first.
 */
#include <gtest/gtest.h>

#include <future>

#include "native_async/picker_channel.h"
#include "native_async/run_blocking.h"
#include "desktop_fixture.h"

namespace tarnwey::testing {
namespace {

class Pickers : public DesktopFixture {
 protected:
  // Runs the folder picker as a command task would and hands back its outcome.
  std::future<PickerOutcome> start_folder_picker() {
    // Shared ownership keeps the promise alive after this function returns, since the coroutine
    // fulfils it later.
    auto promise = std::make_shared<std::promise<PickerOutcome>>();
    auto future = promise->get_future();
    // The lambda captures nothing because the closure dies at the end of this statement, while the
    // coroutine may still be running. What it needs comes in as parameters, which live in the
    // coroutine frame.
    runtime.spawn([](platform::NativeDialogs& dialogs,
                     std::shared_ptr<std::promise<PickerOutcome>> promise) -> asio::awaitable<void> {
      platform::FolderPickerRequest request;
      auto picked = pick_folder(dialogs, std::move(request));
      promise->set_value(co_await std::move(picked));
    }(dialogs, promise));
    return future;
  }
};

TEST_F(Pickers, OutcomesOfTheFolderPicker) {
  struct Case {
    std::string name;
    std::function<void(FakeNativeDialogs&)> user;
    PickerOutcome expected;
  };
  const std::vector<Case> cases = {
      {"chosen", [](FakeNativeDialogs& d) { d.answer_picker(std::string("/home/user/project")); },
       PickedLocation{"/home/user/project"}},
      {"cancelled", [](FakeNativeDialogs& d) { d.answer_picker(std::nullopt); }, NothingChosen{}},
      {"dropped unanswered", [](FakeNativeDialogs& d) { d.drop_picker(); }, NoAnswer{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = start_folder_picker();
    ASSERT_TRUE(dialogs.wait_for_picker());
    c.user(dialogs);
    // The bounded wait turns a lost answer into a failure, where get() alone would hang.
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(outcome.get(), c.expected);
  }
}

TEST_F(Pickers, TwoPickersKeepTheirOwnAnswers) {
  auto first = start_folder_picker();
  ASSERT_TRUE(dialogs.wait_for_picker());
  auto second = start_folder_picker();
  // Waiting for the second picker fixes the opening order. Answers are served oldest first, so
  // "/first" belongs to the first future.
  ASSERT_TRUE(dialogs.wait_for_picker(std::chrono::seconds(10), 2));
  dialogs.answer_picker(std::string("/first"));
  dialogs.answer_picker(std::string("/second"));
  EXPECT_EQ(first.get(), PickerOutcome(PickedLocation{"/first"}));
  EXPECT_EQ(second.get(), PickerOutcome(PickedLocation{"/second"}));
}

TEST(PickerChannel, OnlyTheFirstAnswerCounts) {
  asio::io_context context;
  auto channel = make_picker_channel();
  auto copy = channel.sender;
  // Both answers are sent before anyone receives, so the channel has to hold the first one and
  // ignore the copy's later path.
  channel.sender(std::nullopt);
  copy(std::string("/second"));
  std::optional<PickerOutcome> seen;
  asio::co_spawn(
      context,
      [&]() -> asio::awaitable<void> {
        auto receiving = channel.receiver.receive();
        seen = co_await std::move(receiving);
      },
      asio::detached);
  context.run();
  EXPECT_EQ(seen, PickerOutcome(NothingChosen{}));
}

TEST(PickerChannel, NoAnswerReadsAsRequestFailedInTheStoredLanguage) {
  TempDir data;
  EXPECT_EQ(picker_no_answer_text(data.path()), "请求失败");
  // The language file is read on each call, so the same folder now gives the English text.
  write_file(data.path() / "ui-language.txt", "en");
  EXPECT_EQ(picker_no_answer_text(data.path()), "Request failed");
}

TEST(RunBlocking, GivesTheResultOrNoneWhenTheWorkFails) {
  AsyncRuntime runtime;
  auto run = [&runtime](std::function<int()> work) {
    std::promise<std::optional<int>> promise;
    auto future = promise.get_future();
    runtime.spawn([](AsyncRuntime& runtime, std::function<int()> work,
                     std::promise<std::optional<int>> promise) -> asio::awaitable<void> {
      auto result = run_blocking(runtime, std::move(work));
      promise.set_value(co_await std::move(result));
    }(runtime, std::move(work), std::move(promise)));
    return future.get();
  };
  EXPECT_EQ(run([] { return 42; }), 42);
  EXPECT_EQ(run([]() -> int { throw std::runtime_error("broken"); }), std::nullopt);
}

}  // namespace
}  // namespace tarnwey::testing
