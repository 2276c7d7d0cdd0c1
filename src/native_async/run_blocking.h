#pragma once
// How command tasks run blocking native work: on the blocking pool (or, for long waits, a waiting
// thread), awaited without holding a worker thread.
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio.hpp>

#include "native_async/async_runtime.h"

namespace tarnwey {

namespace detail {
template <class Work, class Result = std::invoke_result_t<Work&>>
asio::awaitable<std::optional<Result>> run_work(Work work) {
  try {
    // g++ 12 reports the inactive error member of a std::expected result as maybe uninitialised
    // when the optional is moved into the coroutine's return slot (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    co_return std::optional<Result>(work());
#pragma GCC diagnostic pop
  } catch (...) {
    co_return std::nullopt;
  }
}
}  // namespace detail

// The closure's result, or none when it ended abnormally (threw, or the pool stopped before it
// ran). The caller resumes on its own executor.
template <class Work, class Result = std::invoke_result_t<Work&>>
  requires(!std::is_void_v<Result>)
asio::awaitable<std::optional<Result>> run_blocking(AsyncRuntime& runtime, Work work) {
  try {
    // Named locals, not temporaries of the co_await expression: g++ 12 may destroy those twice.
    auto executor = runtime.blocking_executor();
    auto job = asio::co_spawn(executor, detail::run_work(std::move(work)), asio::use_awaitable);
    co_return co_await std::move(job);
  } catch (...) {
    co_return std::nullopt;
  }
}

// Like `run_blocking`, for work that waits on the user or for long: it runs on a waiting thread
// (in the toast line for `WaitingThreads::Lane::toasts`), so the blocking pool stays free for
// everyone else's short work. None, at once, when no waiting thread takes it.
template <class Work, class Result = std::invoke_result_t<Work&>>
  requires(!std::is_void_v<Result>)
asio::awaitable<std::optional<Result>> run_waiting(AsyncRuntime& runtime, Work work,
                                                   WaitingThreads::Lane lane = WaitingThreads::Lane::own_thread) {
  try {
    auto initiate = [&runtime, lane](auto handler, Work owned) {
      (void)runtime.start_waiting(lane, [handler = std::move(handler), owned = std::move(owned)](bool admitted) mutable {
        std::optional<Result> result;
        try {
          if (admitted) result.emplace(owned());
        } catch (...) {
        }
        // Once the runtime has stopped, the workers drop this unanswered, as the pool drops its work.
        auto executor = asio::get_associated_executor(handler);
        asio::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
          std::move(handler)(std::move(result));
        });
      });
    };
    auto job = asio::async_initiate<const asio::use_awaitable_t<>&, void(std::optional<Result>)>(
        std::move(initiate), asio::use_awaitable, std::move(work));
    co_return co_await std::move(job);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace tarnwey
