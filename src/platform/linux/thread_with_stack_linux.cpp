/*
 * Runs a function on a new thread with a stack of the requested size and waits for it to end, so
 * the caller blocks meanwhile. An error means the thread never started.
 */
#include "platform/thread_with_stack.h"

#include <pthread.h>

#include <cstring>

namespace tarnwey::platform {
namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

void* thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  // The kernel keeps at most 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::string& name,
                                                          std::function<void()> body) {
  pthread_attr_t attributes;
  if (const int failed = pthread_attr_init(&attributes)) return std::unexpected(std::strerror(failed));
  int failed = pthread_attr_setstacksize(&attributes, stack_bytes);
  ThreadStart start{std::move(body), name};
  pthread_t thread{};
  if (!failed) failed = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (failed) return std::unexpected(std::strerror(failed));
  // `start` lives in this frame and the thread works from it by pointer, so the frame must not be
  // left before the thread ends.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace tarnwey::platform
