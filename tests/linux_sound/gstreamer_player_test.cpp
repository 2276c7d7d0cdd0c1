// The GStreamer player against a PulseAudio server with a null sink, started by the test in a
// folder of its own and named to the player through PULSE_SERVER: a clip reaches the sink's
// monitor, "off" silences it, a second clip replaces the first. With no server the clip is told
// it did not play; a server that never answers holds back one clip at most, and the clip is told
// once the bound has passed.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "notifications/sound_clips.h"
#include "platform/linux/sound_gstreamer.h"
#include "platform/sound.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count of live heap bytes (its malloc is not glibc's).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tarnwey {
namespace {

using namespace std::chrono_literals;

constexpr const char* sink_name = "tarnwey_null";

// The player is tested against the tests' own PulseAudio server alone: any other audio output the
// machine has installed is out of the automatic choice (a JACK client whose server registry was
// left locked by a killed process waits for ever). Set before GStreamer first starts.
[[maybe_unused]] const bool only_pulse_audio = [] {
  return setenv("GST_PLUGIN_FEATURE_RANK",
                "jackaudiosink:NONE,alsasink:NONE,osssink:NONE,oss4sink:NONE,openalsink:NONE,pipewiresink:NONE", 1) == 0;
}();

// Runs a command to its end and answers its standard output, or none when it failed to run.
std::optional<std::string> run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, args.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, &status, nullptr))
    return std::nullopt;
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

class PulseServer {
 public:
  PulseServer() {
    const auto& folder = folder_.path();
    socket_ = (folder / "native").string();
    std::vector<std::string> argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                                     "--use-pid-file=no", "--log-target=stderr",
                                     "-L", std::string("module-null-sink sink_name=") + sink_name,
                                     "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    const std::string home = "HOME=" + folder.string();
    const std::string runtime = "XDG_RUNTIME_DIR=" + folder.string();
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const char* envp[] = {home.c_str(), runtime.c_str(), "PATH=/usr/bin:/bin", nullptr};
    if (!g_spawn_async(folder.c_str(), args.data(), const_cast<char**>(envp),
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, &pid_, nullptr))
      return;
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < until) {
      const auto sinks = run({"pactl", "list", "short", "sinks"});
      if (sinks && sinks->find(sink_name) != std::string::npos) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
  }
  ~PulseServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
  }
  bool ready() const { return ready_; }

  // The streams playing into the server.
  // The server's numbers of the streams now playing; a new stream gets a new number. None when
  // the server could not be asked.
  std::optional<std::vector<std::string>> stream_ids() const {
    const auto list = run({"pactl", "list", "short", "sink-inputs"});
    if (!list) return std::nullopt;
    std::vector<std::string> ids;
    std::istringstream lines(*list);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) ids.push_back(line.substr(0, line.find('\t')));
    return ids;
  }

  int streams() const {
    const auto ids = stream_ids();
    return ids ? static_cast<int>(ids->size()) : -1;
  }

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  testing::TempDir folder_;
  std::string socket_;
  GPid pid_ = 0;
  bool ready_ = false;
};

// At most how far the monitor's recording lags what the sink renders: 100 ms, five times the
// latency it asks for.
constexpr std::size_t monitor_lag_samples = 4410;

// Records the sink's monitor from its construction on.
class MonitorRecorder {
 public:
  explicit MonitorRecorder(const PulseServer& server) : file_(server.folder() / "monitor.raw") {
    std::vector<std::string> argv = {"sh", "-c",
                                     "exec parec --latency-msec=20 --raw --format=s16le --channels=1 --rate=44100 -d " +
                                         std::string(sink_name) + ".monitor > '" + file_.string() + "'"};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (!g_spawn_async(nullptr, args.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                       nullptr, nullptr, &pid_, nullptr))
      return;
    // Connected once the monitor has a reader.
    connected_ = testing::eventually([] {
      const auto outputs = run({"pactl", "list", "short", "source-outputs"});
      return outputs && !outputs->empty();
    });
  }
  ~MonitorRecorder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
  }
  bool connected() const { return connected_; }

  // Samples recorded so far, and how many of them (from sample `from` on) were not silent.
  std::size_t samples() const { return testing::read_file(file_).size() / 2; }
  std::size_t loud_samples(std::size_t from = 0) const {
    const auto recorded = testing::read_file(file_);
    std::size_t loud = 0;
    for (std::size_t i = 2 * from; i + 1 < recorded.size(); i += 2) {
      const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(recorded[i]) |
                                                    static_cast<std::uint8_t>(recorded[i + 1]) << 8);
      if (sample > 64 || sample < -64) ++loud;
    }
    return loud;
  }

 private:
  std::filesystem::path file_;
  GPid pid_ = 0;
  bool connected_ = false;
};

// Runs the main loop, where the player learns that the sound system is ready and that a clip
// has ended, until `done` holds.
template <class Condition>
bool on_the_main_loop_until(Condition done, std::chrono::milliseconds limit = 20s) {
  return testing::eventually(
      [&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
      },
      limit);
}

// What the player logged, shared with its thread, which may outlive the test's player.
struct FailureLog : std::enable_shared_from_this<FailureLog> {
  std::mutex mutex;
  std::vector<std::string> reasons;

  platform::SoundFailureLog sink() {
    return [self = shared_from_this()](const std::string& reason) {
      std::lock_guard lock(self->mutex);
      self->reasons.push_back(reason);
    };
  }
  bool holds(const std::string& reason) {
    std::lock_guard lock(mutex);
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
  }
  static platform::SoundFailureLog ignored() {
    return [](const std::string&) {};
  }
};

// The sound system's start, held until the test lets it go.
struct HeldStart {
  std::shared_ptr<std::promise<void>> gate = std::make_shared<std::promise<void>>();
  platform::SoundSystemStart start() const {
    return [opened = gate->get_future().share()] {
      opened.wait();
      return platform::start_gstreamer();
    };
  }
};

std::span<const std::uint8_t> bell() { return *completion_clip("bell"); }

// What the player told about the starts of the clips a test asked for, on the main thread.
struct Told {
  std::vector<std::expected<void, std::string>> answers;

  platform::ClipStarted sink() {
    return [this](std::expected<void, std::string> started) { answers.push_back(std::move(started)); };
  }
  bool told() const { return !answers.empty(); }
  std::size_t successes() const { return std::ranges::count_if(answers, [](const auto& a) { return a.has_value(); }); }
};

// Bytes the program has taken from the heap and not given back.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(GstreamerPlayer, AClipAskedForWhileTheSoundSystemStartsPlaysOnceItIsReady) {
  PulseServer server;
  ASSERT_TRUE(server.ready()) << "pulseaudio with a null sink did not start";
  MonitorRecorder monitor(server);
  ASSERT_TRUE(monitor.connected());
  HeldStart held;
  Told told;
  auto player = platform::make_gstreamer_player(held.start(), FailureLog::ignored());

  // The sound system is still starting: the call returns at once, and nothing plays yet.
  player->play(bell(), told.sink());
  EXPECT_EQ(server.streams(), 0);
  held.gate->set_value();
  EXPECT_TRUE(on_the_main_loop_until([&] { return monitor.loud_samples() > 10000; })) << "the bell reaches the sink";
  ASSERT_EQ(told.answers.size(), 1u);
  EXPECT_TRUE(told.answers[0]) << told.answers[0].error();
  // At its end the pipeline is freed: its stream goes.
  EXPECT_TRUE(on_the_main_loop_until([&] { return server.streams() == 0; }));
}

TEST(GstreamerPlayer, ASecondClipReplacesTheFirstAndOffSilencesIt) {
  // The server first: it sets the environment, which the sound thread reads as GStreamer starts.
  PulseServer server;
  ASSERT_TRUE(server.ready()) << "pulseaudio with a null sink did not start";
  Told told;
  auto player = platform::make_sound_player();

  player->play(bell(), told.sink());
  ASSERT_TRUE(on_the_main_loop_until([&] { return server.streams() == 1; }));
  const auto first = server.stream_ids();
  ASSERT_TRUE(first);
  player->play(bell(), told.sink());
  // Never two streams: the second clip's own stream takes the first one's place and goes at its
  // end. Between the two none may play, so an empty list alone does not mean the second has ended.
  std::size_t most = 0;
  bool second_played = false;
  EXPECT_TRUE(on_the_main_loop_until([&] {
    const auto ids = server.stream_ids();
    if (!ids) return false;
    most = std::max(most, ids->size());
    if (!ids->empty() && *ids != *first) second_played = true;
    return second_played && ids->empty();
  }));
  EXPECT_EQ(most, 1u);
  EXPECT_TRUE(on_the_main_loop_until([&] { return told.answers.size() == 2; }));
  EXPECT_EQ(told.successes(), 2u) << "both clips started";

  MonitorRecorder monitor(server);
  ASSERT_TRUE(monitor.connected());
  player->play(bell(), told.sink());
  ASSERT_TRUE(on_the_main_loop_until([&] { return server.streams() == 1; }));
  player->stop();
  ASSERT_TRUE(on_the_main_loop_until([&] { return server.streams() == 0; }));
  // The bell sounds from its stream's start: what the sink rendered before "off" (however long
  // the look for the stream took) is not counted. Counted is a second and a half from the
  // recording's length once its stream has gone, past what the monitor had not yet written then.
  const auto from = monitor.samples() + monitor_lag_samples;
  ASSERT_TRUE(on_the_main_loop_until([&] { return monitor.samples() > from + 66150; }));
  EXPECT_EQ(monitor.loud_samples(from), 0U) << "off silences the sink";
}

// The start's outcome belongs to the main thread: it arrives through the main loop, never on the
// thread that started the sound system, whatever the main thread is doing at that moment.
TEST(GstreamerPlayer, TheStartsOutcomeReachesThePlayerOnlyThroughTheMainLoop) {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  Told before, after;
  auto player = platform::make_gstreamer_player([] { return std::expected<void, std::string>(std::unexpected("refused")); },
                                                FailureLog::ignored());
  ASSERT_TRUE(testing::eventually([] { return g_main_context_pending(nullptr) == TRUE; }))
      << "the outcome was taken in on the starting thread";
  player->play(bell(), before.sink());
  EXPECT_FALSE(before.told()) << "told on the calling thread, before its loop has run";
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  player->play(bell(), after.sink());
  EXPECT_FALSE(after.told()) << "told before the call returned";
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  for (const auto* clip : {&before, &after}) {
    ASSERT_EQ(clip->answers.size(), 1u);
    EXPECT_EQ(clip->answers[0], std::unexpected(std::string("refused")));
  }
}

// Once the start has failed, nothing is handed to the sound thread: no thread would take it, and
// it would stay until the player goes.
TEST(GstreamerPlayer, AfterAFailedStartTheRequestsHoldNothing) {
  Told told;
  auto player = platform::make_gstreamer_player([] { return std::expected<void, std::string>(std::unexpected("refused")); },
                                                FailureLog::ignored());
  player->play(bell(), told.sink());
  ASSERT_TRUE(on_the_main_loop_until([&] { return told.told(); }));

  // The main loop's own tables grow to the number of answers posted in one go, once: the second
  // round is measured.
  told.answers.reserve(8001);
  const auto round = [&] {
    for (int i = 0; i < 4000; ++i) {
      player->stop();
      player->play(bell(), told.sink());
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  };
  round();
  const auto before = heap_in_use();
  round();
  const auto after = heap_in_use();
  EXPECT_EQ(told.answers.size(), 8001u);
  EXPECT_EQ(told.successes(), 0u);
  EXPECT_LT(after, before + 64 * 1024) << "grew by " << (after - before) << " bytes";
}

// A socket that takes connections and never says a word: a sound server that hangs. Once it hangs
// up, it closes every connection it has and every later one as it comes.
class SilentServer {
 public:
  SilentServer() {
    path_ = (folder_.path() / "native").string();
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    listening_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 64) == 0;
  }
  ~SilentServer() {
    hang_up();
    if (fd_ >= 0) close(fd_);
  }
  bool listening() const { return listening_; }
  // Names it to the players made from now on.
  void serve_players() const { setenv("PULSE_SERVER", ("unix:" + path_).c_str(), 1); }

  // Takes the connections that have come; answers whether there is one, within `limit`.
  bool called(std::chrono::milliseconds limit = 20s) {
    pollfd entry{fd_, POLLIN, 0};
    if (connections_ == 0 && poll(&entry, 1, static_cast<int>(limit.count())) != 1) return false;
    take_newcomers();
    return connections_ > 0;
  }
  void hang_up() {
    hung_up_ = true;
    for (const int held : std::exchange(held_, {})) close(held);
  }
  // Connections taken so far.
  int take_newcomers() {
    while (true) {
      const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) break;
      ++connections_;
      if (hung_up_) close(client);
      else held_.push_back(client);
    }
    return connections_;
  }

 private:
  testing::TempDir folder_;
  std::string path_;
  int fd_ = -1;
  bool listening_ = false;
  bool hung_up_ = false;
  int connections_ = 0;
  std::vector<int> held_;
};

// With no audio output the clip is told it did not play, and the reason is logged.
TEST(GstreamerPlayer, WithNoAudioOutputTheClipIsToldItDidNotPlay) {
  auto log = std::make_shared<FailureLog>();
  testing::TempDir nowhere;
  setenv("PULSE_SERVER", ("unix:" + (nowhere.path() / "native").string()).c_str(), 1);
  Told told;
  auto player = platform::make_gstreamer_player(platform::start_gstreamer, log->sink(), 60s);
  player->play(bell(), told.sink());
  ASSERT_TRUE(on_the_main_loop_until([&] { return told.told(); }));
  EXPECT_EQ(told.answers[0], std::unexpected(std::string("no audio output accepted the clip")));
  EXPECT_TRUE(log->holds("no audio output accepted the clip"));

  // A missing output is no failure of the sound system: the next clip is tried again.
  player->play(bell(), told.sink());
  ASSERT_TRUE(on_the_main_loop_until([&] { return told.answers.size() == 2; }));
  EXPECT_FALSE(told.answers[1]);
  unsetenv("PULSE_SERVER");
}

// A server that never answers holds the clip's start: the clip is told at the player's bound (its
// real value), and goes on; its failure, once the server hangs up, is logged.
TEST(GstreamerPlayer, AClipWhoseServerNeverAnswersIsToldAtTheBoundAndGoesOn) {
  auto log = std::make_shared<FailureLog>();
  SilentServer hanging;
  ASSERT_TRUE(hanging.listening());
  hanging.serve_players();
  Told told;
  auto player = platform::make_gstreamer_player(platform::start_gstreamer, log->sink());
  player->play(bell(), told.sink());
  ASSERT_TRUE(hanging.called()) << "the clip went to the hanging server";
  ASSERT_TRUE(on_the_main_loop_until([&] { return told.told(); }));
  EXPECT_TRUE(told.answers[0]) << "told the failure of a server that never answered";

  hanging.hang_up();
  EXPECT_TRUE(on_the_main_loop_until([&] { return log->holds("no audio output accepted the clip"); }));
  EXPECT_EQ(told.answers.size(), 1u);
  unsetenv("PULSE_SERVER");
}

// Runs the main loop for `span`, with whatever it has to do meanwhile.
void run_the_main_loop_for(std::chrono::milliseconds span) {
  on_the_main_loop_until([] { return false; }, span);
}

// The sound system's own start, however slow, is no wait on the audio output: a clip's bound
// counts from when it reaches the output. After a start that outlasts the bound several times, a
// missing output is still told as such, and a server that never answers still has the clip told
// at its bound.
TEST(GstreamerPlayer, AfterASlowStartTheBoundCountsFromTheOutput) {
  constexpr auto bound = 300ms;
  // Plays one clip on a player whose start is held for three bounds; answers what it was told.
  // `started` runs once the start has been let go.
  const auto told_after_a_slow_start = [&](const std::function<void()>& started) {
    HeldStart held;
    Told told;
    auto player = platform::make_gstreamer_player(held.start(), FailureLog::ignored(), bound);
    player->play(bell(), told.sink());
    run_the_main_loop_for(3 * bound);
    EXPECT_FALSE(told.told()) << "told while the sound system was still starting";
    held.gate->set_value();
    started();
    EXPECT_TRUE(on_the_main_loop_until([&] { return told.told(); }));
    return told.answers.empty() ? std::expected<void, std::string>(std::unexpected("never told")) : told.answers[0];
  };

  testing::TempDir nowhere;
  setenv("PULSE_SERVER", ("unix:" + (nowhere.path() / "native").string()).c_str(), 1);
  EXPECT_EQ(told_after_a_slow_start([] {}), std::unexpected(std::string("no audio output accepted the clip")));

  SilentServer hanging;
  ASSERT_TRUE(hanging.listening());
  hanging.serve_players();
  const auto told = told_after_a_slow_start([&] { EXPECT_TRUE(hanging.called()) << "the clip went to the hanging server"; });
  EXPECT_TRUE(told) << "a server that never answered: " << told.error();
  unsetenv("PULSE_SERVER");
}

// A start that never ends has its own, longer bound: the clips waiting for it are told then, as
// ones whose server has not answered, and go on waiting.
TEST(GstreamerPlayer, ClipsWaitingForAStartThatNeverEndsAreToldAtItsBound) {
  HeldStart held;
  Told told;
  auto player = platform::make_gstreamer_player(held.start(), FailureLog::ignored(), 10min, 300ms);
  player->play(bell(), told.sink());
  EXPECT_TRUE(on_the_main_loop_until([&] { return told.told(); }));
  ASSERT_EQ(told.answers.size(), 1u);
  EXPECT_TRUE(told.answers[0]);
  held.gate->set_value();
}

// While the server hangs the sound thread is held; what comes meanwhile waits as one request, the
// newest, and every clip it replaced is told at once. The bound is longer than the test, so a
// clip is told its real start.
TEST(GstreamerPlayer, WhileTheServerHangsOnlyTheNewestRequestWaits) {
  SilentServer hanging;
  ASSERT_TRUE(hanging.listening());
  hanging.serve_players();
  Told first, replaced, last;
  auto player = platform::make_gstreamer_player(platform::start_gstreamer, FailureLog::ignored(), 10min);
  player->play(bell(), first.sink());
  ASSERT_TRUE(hanging.called()) << "the first clip went to the hanging server";

  replaced.answers.reserve(1000);
  const auto before = heap_in_use();
  for (int i = 0; i < 1000; ++i) player->play(bell(), replaced.sink());
  player->stop();
  const auto after = heap_in_use();
  EXPECT_LT(after, before + 20 * bell().size()) << "1,000 clips held " << (after - before) << " bytes";
  player->play(bell(), last.sink());

  ASSERT_TRUE(on_the_main_loop_until([&] { return replaced.answers.size() == 1000; }));
  EXPECT_EQ(replaced.successes(), 1000u) << "a clip that was replaced was not refused";
  EXPECT_FALSE(first.told());
  EXPECT_FALSE(last.told());

  // Once the first clip has failed, the sound thread takes the last clip: the next connection.
  hanging.hang_up();
  ASSERT_TRUE(on_the_main_loop_until([&] {
    hanging.take_newcomers();
    return last.told();
  }));
  EXPECT_EQ(hanging.take_newcomers(), 2) << "clips that were replaced went to the server";
  ASSERT_EQ(first.answers.size(), 1u);
  EXPECT_FALSE(first.answers[0]);
  EXPECT_FALSE(last.answers[0]);
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace tarnwey
