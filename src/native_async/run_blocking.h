#pragma once
// How command tasks run blocking native work: on the blocking pool, awaited without holding a
// worker thread.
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
    co_return std::optional<Result>(work());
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

}  // namespace tarnwey
