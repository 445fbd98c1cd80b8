#pragma once

#include <concepts>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/error_status_answer.hpp"
#include "valmora/base/result.hpp"
#include "valmora/url/url.hpp"
#include "valmora/web_client/fetch.hpp"
#include "valmora/web_client/http_response.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::web_client {

// An API library's error type (a SourceError): the three kinds of failure
// every source reports, made from the text that describes them (an
// unavailable source with the error status that made it so, when there was
// one).
template <class Error>
concept SourceErrorType = requires(std::string text, ErrorStatusAnswer answer) {
  { Error::not_found() } -> std::same_as<Error>;
  { Error::invalid_response(std::move(text)) } -> std::same_as<Error>;
  { Error::source_unavailable(std::move(text)) } -> std::same_as<Error>;
  { Error::source_unavailable(std::move(text), std::move(answer)) } -> std::same_as<Error>;
};

// The outcome of one GET, judged in this order: no response is
// source_unavailable; 404 is not_found, even when its body did not arrive
// whole; any other status from 400 to 599 is source_unavailable, with that
// answer kept (its body only when it arrived whole, or cut at its limit); a
// body that did not arrive whole is invalid_response. Every other status
// gives the response. Each text carries the URL.
template <SourceErrorType Error>
Result<HttpResponse, Error> judge_answer(GetOutcome&& outcome) {
  if (!outcome) return fail(Error::source_unavailable(outcome.error().message()));
  HttpResponse& response = outcome.value();
  if (response.status == 404) return fail(Error::not_found());
  if (response.is_client_error() || response.is_server_error()) {
    std::string message = response.status_error_message();
    ErrorStatusAnswer answer{response.status, std::move(response.reason),
                             std::move(response.content_type),
                             response.body_failed ? std::string() : std::move(response.body)};
    return fail(Error::source_unavailable(std::move(message), std::move(answer)));
  }
  if (response.body_failed) return fail(Error::invalid_response(response.body_error_message()));
  return std::move(outcome).value();
}

namespace detail {

// `path` resolved against the client's base URL, with `query` appended as
// form-urlencoded pairs; a path that does not resolve is source_unavailable.
template <SourceErrorType Error>
Result<url::Url, Error> source_url(const WebClient& client, std::string_view path,
                                   std::span<const std::pair<std::string, std::string>> query) {
  Result<url::Url, WebClientError> url = client.resolve_url(path);
  if (!url) return fail(Error::source_unavailable(url.error().message()));
  url->append_query_pairs(query);
  return std::move(url).value();
}

// One GET of `url`, its answer judged, its body decoded by `decode` (a
// function of the judged response returning a Result), whose refusal is
// invalid_response.
template <SourceErrorType Error, class Value, class Decode>
Fetch<Result<Value, Error>> judged_and_decoded(const WebClient& client, Result<url::Url, Error> url,
                                               Decode decode, BodyPieces body_pieces = {}) {
  using Outcome = Result<Value, Error>;
  if (!url) return Fetch<Outcome>::ready(fail(std::move(url).error()));
  return Fetch<Outcome>::after_get(
      client, std::move(url).value(),
      [decode](GetOutcome&& outcome) mutable -> Outcome {
        Result<HttpResponse, Error> response = judge_answer<Error>(std::move(outcome));
        if (!response) return fail(std::move(response).error());
        auto decoded = decode(*response);
        if (!decoded) return fail(Error::invalid_response(response->decode_error_message()));
        return std::move(decoded).value();
      },
      std::move(body_pieces));
}

}  // namespace detail

// What `decode` (a function of the body text returning a Result) yields.
template <class Decode>
using DecodedBy = typename decltype(std::declval<Decode&>()(std::string_view()))::value_type;

// The road of every API source: `path` resolved against the client's base
// URL, `query` appended as form-urlencoded pairs, one GET, its answer
// judged, its body decoded by `decode`. Each failure is told in the
// library's own error type: a path that does not resolve fails at once as
// source_unavailable, a body that `decode` refuses is invalid_response.
template <SourceErrorType Error, class Decode>
Fetch<Result<DecodedBy<Decode>, Error>> fetch_decoded(
    const WebClient& client, std::string_view path, Decode decode,
    std::span<const std::pair<std::string, std::string>> query = {}) {
  return detail::judged_and_decoded<Error, DecodedBy<Decode>>(
      client, detail::source_url<Error>(client, path, query),
      [decode](const HttpResponse& response) { return decode(std::string_view(response.body)); });
}

// A reader of a body in pieces: `read(piece)` as each arrives, then
// `finish()` gives the value as a Result.
template <class Reader>
concept PieceReader = std::default_initializable<Reader> && requires(Reader& reader) {
  reader.read(std::string_view());
  reader.finish().has_value();
};

// The same road for a body that a `Reader` decodes as it arrives, so that
// a large body is never held whole: the outcome is the same as decoding
// the whole body at its end. The reader may be given, made with more than
// its type says.
template <SourceErrorType Error, PieceReader Reader>
auto fetch_read_as_it_arrives(const WebClient& client, std::string_view path,
                              std::span<const std::pair<std::string, std::string>> query = {},
                              std::shared_ptr<Reader> reader = std::make_shared<Reader>()) {
  using Value = typename decltype(std::declval<Reader&>().finish())::value_type;
  return detail::judged_and_decoded<Error, Value>(
      client, detail::source_url<Error>(client, path, query),
      [reader](const HttpResponse& response) {
        // A body that was gathered after all (no head said where it began)
        // is read now.
        if (!response.body.empty()) reader->read(response.body);
        return reader->finish();
      },
      [reader](std::string_view piece) { reader->read(piece); });
}

}  // namespace valmora::web_client
