#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "valmora/url/url.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::web_client {

// The GET that a later value waits on, held on its own so that turning the
// value moves a pointer instead of the URL.
struct PlannedGet {
  WebClient client;
  url::Url url;
  BodyPieces body_pieces;  // where the body goes as it arrives, if anywhere
};

// The GET that a started value waits on: the client whose drive brings it,
// and the GET's id there (kNoGet once the value has been handed on).
struct StartedGet {
  WebClient client;
  GetId id = kNoGet;
};

// A value had now, or after one GET: the GET's URL, the client that sends
// it, and the function that turns its outcome into the value. A caller that
// can wait calls `wait`; one that works on several at once calls `start` and
// drives the client until the value arrives.
template <class T>
class Fetch {
 public:
  using Finish = std::function<T(GetOutcome&&)>;

  static Fetch ready(T value) { return Fetch(std::move(value)); }
  // The planned GET's owner moves into the variant, where the analyzer
  // loses track of it and reports a leak at the end of the function.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
  static Fetch after_get(WebClient client, url::Url url, Finish finish,
                         BodyPieces body_pieces = {}) {
    return Fetch(Later{std::make_unique<PlannedGet>(
                           PlannedGet{std::move(client), std::move(url), std::move(body_pieces)}),
                       std::move(finish)});
  }
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

  // The value turned by `next` (a copyable function of T) once it is had.
  template <class Next>
  auto then(Next next) && -> Fetch<std::invoke_result_t<Next&, T&&>> {
    using Turned = Fetch<std::invoke_result_t<Next&, T&&>>;
    if (auto* value = std::get_if<T>(&state_)) return Turned::ready(next(std::move(*value)));
    auto& later = std::get<Later>(state_);
    return Turned(typename Turned::Later{
        std::move(later.get),
        [finish = std::move(later.finish), next = std::move(next)](GetOutcome&& outcome) mutable {
          return next(finish(std::move(outcome)));
        }});
  }

  // Whether the value waits on a GET, which `start` or `wait` sends.
  bool needs_get() const noexcept { return std::holds_alternative<Later>(state_); }

  // Hands the value to `done`: at once when it is had or the GET cannot be
  // sent, else from a later drive of the client that is returned with the
  // GET's id.
  std::optional<StartedGet> start(std::function<void(T)> done) && {
    if (auto* value = std::get_if<T>(&state_)) {
      done(std::move(*value));
      return std::nullopt;
    }
    auto& later = std::get<Later>(state_);
    PlannedGet& get = *later.get;
    const GetId id = get.client.start_get(
        std::move(get.url),
        [finish = std::move(later.finish), done = std::move(done)](GetOutcome&& outcome) mutable {
          done(finish(std::move(outcome)));
        },
        std::move(get.body_pieces));
    return StartedGet{std::move(get.client), id};
  }

  // The value, sending the GET first when there is one.
  T wait() && {
    if (auto* value = std::get_if<T>(&state_)) return std::move(*value);
    auto& later = std::get<Later>(state_);
    PlannedGet& get = *later.get;
    return later.finish(get.client.get(get.url, std::move(get.body_pieces)));
  }

 private:
  template <class>
  friend class Fetch;

  struct Later {
    std::unique_ptr<PlannedGet> get;
    Finish finish;
  };

  explicit Fetch(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  explicit Fetch(Later later) : state_(std::in_place_index<1>, std::move(later)) {}

  std::variant<T, Later> state_;
};

}  // namespace valmora::web_client
