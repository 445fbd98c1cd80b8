#pragma once

#include <limits>
#include <optional>

namespace valmora::json {

// A JSON number or nothing, in the room of one double. JSON numbers are
// finite, so a NaN is free to stand for nothing. A price record holds seven
// such fields, and std::optional<double> takes twice the room (the flag is
// padded to eight bytes), which makes a decoded price page markedly larger
// than its text.
//
// It reads like std::optional<double>: test it, take its value with `*`,
// compare it with a number, with std::nullopt or with another one.
class OptionalNumber {
 public:
  constexpr OptionalNumber() noexcept = default;
  // Both convert implicitly, as std::optional<double> does.
  constexpr OptionalNumber(std::nullopt_t /*nothing*/) noexcept {}
  // A NaN gives nothing: it is not a JSON number.
  constexpr OptionalNumber(double value) noexcept : value_(value) {}

  constexpr bool has_value() const noexcept { return value_ == value_; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  // The number; only when there is one.
  constexpr double operator*() const noexcept { return value_; }

  // Room for a number to be read into; the caller stores a finite one.
  double& emplace() noexcept {
    value_ = 0.0;
    return value_;
  }

  friend constexpr bool operator==(OptionalNumber left, OptionalNumber right) noexcept {
    return left.has_value() ? left.value_ == right.value_ : !right.has_value();
  }
  friend constexpr bool operator==(OptionalNumber number, std::nullopt_t /*nothing*/) noexcept {
    return !number.has_value();
  }
  friend constexpr bool operator==(OptionalNumber number, double value) noexcept {
    return number.value_ == value;
  }

 private:
  static constexpr double kNothing = std::numeric_limits<double>::quiet_NaN();
  double value_ = kNothing;
};

}  // namespace valmora::json
