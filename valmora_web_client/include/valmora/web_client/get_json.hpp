#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/url/url.hpp"
#include "valmora/web_client/fetch.hpp"
#include "valmora/web_client/http_response.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::web_client {

// Why one GET gave nothing to use, in the three kinds every source reports.
struct SourceFailure {
  enum class Kind : std::uint8_t { NotFound, InvalidResponse, SourceUnavailable };

  Kind kind;
  std::string text;  // the description with its URL; empty for NotFound
};

// `failure` in the terms of an API library's error type (a SourceError):
// the kind carries over, and so does the text.
template <class Error>
Error to_source_error(SourceFailure failure) {
  switch (failure.kind) {
    case SourceFailure::Kind::NotFound:
      return Error::not_found();
    case SourceFailure::Kind::InvalidResponse:
      return Error::invalid_response(std::move(failure.text));
    case SourceFailure::Kind::SourceUnavailable:
      break;
  }
  return Error::source_unavailable(std::move(failure.text));
}

// The outcome of one GET, judged in this order: no response is
// SourceUnavailable; 404 is NotFound, even when its body did not arrive
// whole; any other status from 400 to 599 is SourceUnavailable; a body that
// did not arrive whole is InvalidResponse. Every other status gives the
// response.
Result<HttpResponse, SourceFailure> judge_answer(GetOutcome&& outcome);

// One GET of `url`, judged, then its body decoded by `decode` (a function of
// the body text returning a Result); a body it refuses is InvalidResponse.
template <class Decode>
auto fetch_json(const WebClient& client, url::Url url, Decode decode)
    -> Fetch<Result<typename decltype(decode(std::string_view()))::value_type, SourceFailure>> {
  using Decoded = Result<typename decltype(decode(std::string_view()))::value_type, SourceFailure>;
  return Fetch<Decoded>::after_get(
      client, std::move(url), [decode](GetOutcome&& outcome) -> Decoded {
        Result<HttpResponse, SourceFailure> response = judge_answer(std::move(outcome));
        if (!response) return fail(std::move(response).error());
        auto decoded = decode(std::string_view(response->body));
        if (!decoded) {
          return fail(SourceFailure{SourceFailure::Kind::InvalidResponse,
                                    response->decode_error_message()});
        }
        return std::move(decoded).value();
      });
}

}  // namespace valmora::web_client
