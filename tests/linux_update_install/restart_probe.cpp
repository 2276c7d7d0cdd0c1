// Stands for the desktop across an update restart. The first image starts two children as the
// web engine starts its helpers (one that has ended by the restart, one that ends once the
// restart closes its end of a pipe) and restarts itself in place. The new image does what the
// program does first, then starts and waits for a child of its own, and reports to the file
// named by its one argument until it is ended.
#include <fcntl.h>
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process_control.h"

namespace {

constexpr const char* stage_variable = "RESTART_PROBE_STAGE";

void report(const char* path, const std::string& text) {
  const std::string partial = std::string(path) + ".tmp";
  std::ofstream(partial) << text;
  std::rename(partial.c_str(), path);
}

int first_image(const char* report_path) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return 2;
  const pid_t waiting = ::fork();
  if (waiting == 0) {
    ::close(pipe_ends[1]);
    char byte;
    while (::read(pipe_ends[0], &byte, 1) > 0) {}
    ::_exit(0);
  }
  report(report_path, "children " + std::to_string(ended) + " " + std::to_string(waiting) + "\n");
  ::setenv(stage_variable, "restarted", 1);
  const auto restarted = tarnwey::platform::make_process_control()->restart();
  std::fprintf(stderr, "restart failed: %s\n", restarted ? "" : restarted.error().c_str());
  return 3;
}

int new_image(const char* report_path) {
  const pid_t own = ::fork();
  if (own == 0) ::_exit(7);
  // Let the main loop run the reaping a while before this program waits for its own child.
  GMainLoop* loop = g_main_loop_new(nullptr, false);
  g_timeout_add(200, [](gpointer data) { g_main_loop_quit(static_cast<GMainLoop*>(data)); return G_SOURCE_REMOVE; }, loop);
  g_main_loop_run(loop);
  int status = 0;
  const bool own_waited = ::waitpid(own, &status, 0) == own && WIFEXITED(status) && WEXITSTATUS(status) == 7;
  const char* marker = std::getenv("TARNWEY_RESTARTED_PROCESS");
  report(report_path, std::string("restarted own-child ") + (own_waited ? "7" : "lost") + " marker " +
                          (marker == nullptr ? "gone" : marker) + "\n");
  g_main_loop_run(loop);  // until the test ends this process
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tarnwey::platform::reap_children_left_by_restart();
  if (argc != 2) return 2;
  const char* stage = std::getenv(stage_variable);
  return stage != nullptr && std::string(stage) == "restarted" ? new_image(argv[1]) : first_image(argv[1]);
}
