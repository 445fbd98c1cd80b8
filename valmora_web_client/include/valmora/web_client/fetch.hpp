#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "valmora/url/url.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::web_client {

// A value had now, or after one GET: the GET's URL, the client that sends
// it, and the function that turns its outcome into the value. A caller that
// can wait calls `wait`; one that works on several at once calls `start` and
// drives the client until the value arrives.
template <class T>
class Fetch {
 public:
  using Finish = std::function<T(GetOutcome)>;

  static Fetch ready(T value) { return Fetch(std::move(value)); }
  static Fetch after_get(WebClient client, url::Url url, Finish finish) {
    return Fetch(Pending{std::move(client), std::move(url), std::move(finish)});
  }

  bool is_ready() const noexcept { return std::holds_alternative<T>(state_); }

  // The value turned by `next` (a copyable function of T) once it is had.
  template <class Next>
  auto then(Next next) && -> Fetch<std::invoke_result_t<Next&, T&&>> {
    using Later = Fetch<std::invoke_result_t<Next&, T&&>>;
    if (auto* value = std::get_if<T>(&state_)) return Later::ready(next(std::move(*value)));
    Pending& pending = std::get<Pending>(state_);
    return Later::after_get(
        std::move(pending.client), std::move(pending.url),
        [finish = std::move(pending.finish), next = std::move(next)](GetOutcome outcome) mutable {
          return next(finish(std::move(outcome)));
        });
  }

  // Hands the value to `done`: at once when it is had or the GET cannot be
  // sent, else from a later drive of the client that is returned.
  std::optional<WebClient> start(std::function<void(T)> done) && {
    if (auto* value = std::get_if<T>(&state_)) {
      done(std::move(*value));
      return std::nullopt;
    }
    Pending& pending = std::get<Pending>(state_);
    pending.client.start_get(pending.url,
                             [finish = std::move(pending.finish), done = std::move(done)](
                                 GetOutcome outcome) mutable { done(finish(std::move(outcome))); });
    return std::move(pending.client);
  }

  // The value, sending the GET first when there is one.
  T wait() && {
    if (auto* value = std::get_if<T>(&state_)) return std::move(*value);
    Pending& pending = std::get<Pending>(state_);
    return pending.finish(pending.client.get(pending.url));
  }

 private:
  struct Pending {
    WebClient client;
    url::Url url;
    Finish finish;
  };

  explicit Fetch(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  explicit Fetch(Pending pending) : state_(std::in_place_index<1>, std::move(pending)) {}

  std::variant<T, Pending> state_;
};

}  // namespace valmora::web_client
