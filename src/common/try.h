#pragma once
// The one way a failure travels up: `TRY(expr)` evaluates `expr` (a std::expected); on failure the
// enclosing function returns its error, otherwise the expression's value is the value inside
// (nothing for std::expected<void, E>). A statement expression, as this library has no and_then.
#include <expected>
#include <type_traits>
#include <utility>

namespace tarnwey::detail {

template <class Expected>
auto take_value(Expected&& result) {
  if constexpr (std::is_void_v<typename std::remove_cvref_t<Expected>::value_type>) {
    return;
  } else {
    return std::move(*result);
  }
}

}  // namespace tarnwey::detail

#define TRY(...)                                                                            \
  ({                                                                                        \
    auto&& try_result_ = (__VA_ARGS__);                                                     \
    if (!try_result_) return std::unexpected(std::move(try_result_).error());               \
    ::tarnwey::detail::take_value(std::move(try_result_));                                  \
  })
