#pragma once

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

namespace valmora {

// The failure side of a Result, so that `return fail(e);` reads like what it does.
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

namespace detail {

// Reading the side a Result does not hold is a bug in the caller: the
// process ends at once, in every build, rather than read a wrong member.
[[noreturn]] inline void result_misused(const char* what) noexcept {
  (void)std::fprintf(stderr, "valmora: %s\n", what);
  std::abort();
}

// What both kinds of Result share: the error side, and the test of which
// side is held. The success side is T, or std::monostate for Result<void, E>.
template <class T, class E>
class ResultBase {
  using Success = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  using value_type = T;
  using error_type = E;

  template <class G>
  requires std::is_constructible_v<E, G&&> ResultBase(Failure<G>&& failure)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}
  template <class G>
  requires std::is_constructible_v<E, const G&> ResultBase(const Failure<G>& failure)
      : state_(std::in_place_index<1>, failure.error) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  E& error() & { return checked_error(); }
  const E& error() const& { return const_cast<ResultBase*>(this)->checked_error(); }
  E&& error() && { return std::move(checked_error()); }

 protected:
  // The success of a Result<void, E>.
  explicit ResultBase(std::in_place_index_t<0> success) : state_(success) {}
  template <class Value>
  ResultBase(std::in_place_index_t<0> success, Value&& value)
      : state_(success, std::forward<Value>(value)) {}

  Success& unchecked_success() noexcept { return *std::get_if<0>(&state_); }

 private:
  E& checked_error() {
    if (has_value()) {
      result_misused(std::is_void_v<T> ? "Result::error() called on a success"
                                       : "Result::error() called on a value");
    }
    return *std::get_if<1>(&state_);
  }

  std::variant<Success, E> state_;
};

}  // namespace detail

// A value or an error, shaped like std::expected (which clang 14 cannot
// compile with this standard library). T and E may be the same type.
//
// value(), operator*, operator-> and error() check which side is held. A
// path measured to be hot that has just tested the result may read the
// value with unchecked_value() instead.
template <class T, class E>
class [[nodiscard]] Result : public detail::ResultBase<T, E> {
  using Base = detail::ResultBase<T, E>;

 public:
  using Base::Base;
  Result(const T& value) : Base(std::in_place_index<0>, value) {}
  Result(T&& value) : Base(std::in_place_index<0>, std::move(value)) {}

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only after has_value() was tested: nothing is checked here.
  T& unchecked_value() & noexcept { return this->unchecked_success(); }
  T&& unchecked_value() && noexcept { return std::move(this->unchecked_success()); }

 private:
  T& checked_value() {
    if (!this->has_value()) detail::result_misused("Result::value() called on an error");
    return this->unchecked_success();
  }
};

// A Result without a value: success, or an error.
template <class E>
class [[nodiscard]] Result<void, E> : public detail::ResultBase<void, E> {
  using Base = detail::ResultBase<void, E>;

 public:
  using Base::Base;
  Result() : Base(std::in_place_index<0>) {}
};

}  // namespace valmora

// Propagation, for functions that return a Result: when `expression` (a
// Result) holds an error, the enclosing function returns that error.
//   VALMORA_TRY(reader.begin_object());
#define VALMORA_TRY(expression)                                      \
  do {                                                               \
    if (auto valmora_try_result = (expression); !valmora_try_result) \
      return ::valmora::fail(std::move(valmora_try_result).error()); \
  } while (false)

// The same, with the value of a success moved into `target`:
//   VALMORA_TRY_ASSIGN(request.id, json::read_value(reader, depth));
#define VALMORA_TRY_ASSIGN(target, expression)                                              \
  do {                                                                                      \
    auto valmora_try_result = (expression);                                                 \
    if (!valmora_try_result) return ::valmora::fail(std::move(valmora_try_result).error()); \
    (target) = std::move(valmora_try_result).unchecked_value();                             \
  } while (false)
