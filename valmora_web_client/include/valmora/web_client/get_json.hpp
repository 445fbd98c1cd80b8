#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/url/url.hpp"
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

// One GET of `url`, judged in this order: no response is SourceUnavailable;
// 404 is NotFound, even when its body did not arrive whole; any other status
// from 400 to 599 is SourceUnavailable; a body that did not arrive whole is
// InvalidResponse. Every other status gives the response.
Result<HttpResponse, SourceFailure> get_answered(const WebClient& client, const url::Url& url);

// `get_answered`, then the body decoded by `decode` (a function of the body
// text returning a Result); a body it refuses is InvalidResponse.
template <class Decode>
auto get_json(const WebClient& client, const url::Url& url, Decode decode)
    -> Result<typename decltype(decode(std::string_view()))::value_type, SourceFailure> {
  Result<HttpResponse, SourceFailure> response = get_answered(client, url);
  if (!response) return fail(std::move(response).error());
  auto decoded = decode(std::string_view(response->body));
  if (!decoded) {
    return fail(
        SourceFailure{SourceFailure::Kind::InvalidResponse, response->decode_error_message()});
  }
  return std::move(decoded).value();
}

}  // namespace valmora::web_client
