/*
 * Runs the node fixture server as a child process and speaks to it over two channels. The
 * constructor spawns it and reads one line of JSON from its output, which gives the ports and the
 * CA; after that, every command is an HTTP request to the control port. What is served lives in
 * the child, which is why the commands are const here. The registration sends an updater to the
 * child's other port under the name updates.test. Closing the child's input ends the arrangement.
 */
#include "release_host.h"

#include <curl/curl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "common/base64.h"
#include "common/time_left.h"
#include "platform/https_client.h"

extern char** environ;

namespace tarnwey::update::testing {
namespace {

// libcurl may call this several times per answer, with pieces that are not null-terminated.
// Returning any other count than it was given would abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

ReleaseHost::ReleaseHost() {
  int input[2];
  int output[2];
  if (::pipe(input) != 0 || ::pipe(output) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // The child must not keep a copy of the write end, or its input would never reach its end when
  // the destructor closes ours.
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const std::string script = TARNWEY_UPDATE_FIXTURE_DIR "/fixture-server.mjs";
  const std::string work = (work_ / "host").string();
  const std::string key = TARNWEY_UPDATE_TEST_KEYS "/test.key";
  char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), const_cast<char*>(work.c_str()),
                  const_cast<char*>(key.c_str()), nullptr};
  // Returns the error number itself instead of setting errno; "node" is looked up on the PATH.
  const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  input_ = input[1];
  if (spawned != 0) throw std::runtime_error("node did not start");

  std::string line;
  // One deadline for the whole line, which may come in several reads; the time left is worked out
  // again before each wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (line.find('\n') == std::string::npos) {
    const auto left = milliseconds_left(deadline, std::chrono::steady_clock::now());
    pollfd ready{output[0], POLLIN, 0};
    // The time left is tested first because a negative timeout would make poll wait without end.
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const auto got = ::read(output[0], buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  // Parsing without exceptions turns a timeout, an early exit or a partial line into a discarded
  // value, so the error below can quote what did arrive.
  const auto started = nlohmann::json::parse(line, nullptr, false);
  if (started.is_discarded() || !started.is_object()) throw std::runtime_error("the release host did not start: " + line);
  port_ = started["port"];
  control_port_ = started["controlPort"];
  ca_ = started["ca"];
}

ReleaseHost::~ReleaseHost() {
  // End of input is the child's cue to quit, and waitpid relies on it. The working directory is a
  // member, so it is destroyed only after the child has gone.
  if (input_ >= 0) ::close(input_);
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

nlohmann::json ReleaseHost::control(const std::string& path, const nlohmann::json& body) const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  const std::string url = "http://127.0.0.1:" + std::to_string(control_port_) + path;
  const std::string text = body.dump();
  std::string answer;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
  // A null body leaves the request a GET, as log() uses it. libcurl does not copy the text, so it
  // has to live until the transfer is done.
  if (!body.is_null()) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, text.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 300L);
  if (curl_easy_perform(curl.get()) != CURLE_OK) throw std::runtime_error("control request failed: " + path);
  return nlohmann::json::parse(answer);
}

nlohmann::json ReleaseHost::log() const { return control("/log", nullptr); }

nlohmann::json ReleaseHost::package(std::size_t size, const std::string& version, bool legacy) const {
  return control("/package", {{"version", version}, {"size", size}, {"legacy", legacy}});
}

void ReleaseHost::manifest(const nlohmann::json& release, nlohmann::json options) const {
  options["release"] = release;
  control("/manifest", options);
}

void ReleaseHost::route(const std::string& path, const nlohmann::json& settings) const {
  nlohmann::json body = settings;
  body["path"] = path;
  control("/route", body);
}

std::string ReleaseHost::public_key_text() {
  return encode_base64(tarnwey::testing::read_file(TARNWEY_UPDATE_TEST_KEYS "/test.pub"));
}

UpdaterRegistration ReleaseHost::registration() const {
  return UpdaterRegistration{
      .public_key = public_key_text(),
      .endpoints = {"https://updates.test/updates/stable/latest.json"},
      .install_mode = "passive",
      .host = "updates.test",
      .client = platform::make_https_client(),
      .ca_file = ca_,
      .connect_to = {"updates.test:443:127.0.0.1:" + std::to_string(port_)},
  };
}

}  // namespace tarnwey::update::testing
