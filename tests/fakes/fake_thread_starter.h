#pragma once
// Creates the waiting threads as the system does, except while `failing`: then it fails as a
// system out of threads does, with EAGAIN.
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "native_async/waiting_threads.h"

namespace tarnwey::testing {

struct ThreadsRunOut {
  std::atomic<bool> failing = false;
  std::atomic<int> failed = 0;

  WaitingThreads::ThreadStarter starter() {
    return [this](std::move_only_function<void()> work) {
      if (failing) {
        ++failed;
        throw std::system_error(EAGAIN, std::generic_category(), "cannot create a thread");
      }
      return std::thread(std::move(work));
    };
  }
};

}  // namespace tarnwey::testing
