#pragma once

#include <cassert>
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

// A value or an error, shaped like std::expected (which clang 14 cannot
// compile with this standard library). T and E may be the same type.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(const T& value)
      : state_(std::in_place_index<0>, value) {}  // NOLINT(google-explicit-constructor)
  Result(T&& value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  template <class G>
  requires std::is_constructible_v<E, G&&> Result(
      Failure<G>&& failure)  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}
  template <class G>
  requires std::is_constructible_v<E, const G&> Result(
      const Failure<G>& failure)  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, failure.error) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  E& error() & { return checked_error(); }
  const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
  E&& error() && { return std::move(checked_error()); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  T& checked_value() {
    assert(has_value());
    return *std::get_if<0>(&state_);
  }
  E& checked_error() {
    assert(!has_value());
    return *std::get_if<1>(&state_);
  }

  std::variant<T, E> state_;
};

// A Result without a value: success, or an error.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G>
  requires std::is_constructible_v<E, G&&> Result(
      Failure<G>&& failure)  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}
  template <class G>
  requires std::is_constructible_v<E, const G&> Result(
      const Failure<G>& failure)  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, failure.error) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  E& error() & { return *std::get_if<1>(&state_); }
  const E& error() const& { return *std::get_if<1>(&state_); }
  E&& error() && { return std::move(*std::get_if<1>(&state_)); }

 private:
  std::variant<std::monostate, E> state_;
};

}  // namespace valmora
