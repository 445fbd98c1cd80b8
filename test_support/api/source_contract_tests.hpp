#pragma once

// The checks that every HTTP source passes alike, as a typed test suite that
// an API library's source test runs for its endpoint:
//
//   constexpr char kPath[] = "api/vendor-branch";
//   struct VendorEndpoint {
//     using Source = HttpVendorSource;
//     using Error = VendorError;
//     static constexpr const char* path = kPath;                // as the source is given it
//     static constexpr const char* target = "/api/vendor-branch";  // what fetch() asks for
//     static constexpr const char* subject = "Vendor";  // the errors' texts begin with it
//     static constexpr const char* opaque_base_uri = "mailto:vendors@example.com";
//     static constexpr const char* answer = kTwoBranches;  // a body it decodes
//     static auto fetch(const Source& source) { return source.get_vendor(); }
//   };
//
// and, in namespace valmora::test_support,
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Vendor, HttpSourceContractTest, vendor_api::VendorEndpoint);
//
// `path` points to an array, as StubbedSourceTest needs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/source_checks.hpp"
#include "api/stubbed_source_test.hpp"

namespace valmora::test_support {

template <typename Endpoint>
class HttpSourceContractTest : public StubbedSourceTest<typename Endpoint::Source, Endpoint::path> {
};

TYPED_TEST_SUITE_P(HttpSourceContractTest);

// A status means the same whatever the body: a 404 is "not found", every
// other failing status is the source being unavailable, and an answer that
// breaks off is invalid.
TYPED_TEST_P(HttpSourceContractTest, StatusesMeanTheSameForEveryBody) {
  using Endpoint = TypeParam;
  using Kind = typename Endpoint::Error::Kind;
  const std::string subject = Endpoint::subject;
  const std::string not_found = subject + " not found";
  const std::string status = subject + " source is unavailable: HTTP status ";
  const std::vector<FailureCase<Kind>> cases = {
      {"404 with an answer", {404, Endpoint::answer}, Kind::NotFound, not_found},
      {"404 with an error object", {404, R"({"error":"not here"})"}, Kind::NotFound, not_found},
      {"404 whose answer breaks off", StubAnswer(404, Endpoint::answer).cut(), Kind::NotFound,
       not_found},
      {"500 with an HTML body",
       {500, "<html><h1>Oops</h1></html>", "text/html"},
       Kind::SourceUnavailable,
       status + "server error (500 Internal Server Error) for url ({url})"},
      {"502 with an HTML body",
       {502, "<html>bad gateway</html>", "text/html"},
       Kind::SourceUnavailable,
       status + "server error (502 Bad Gateway) for url ({url})"},
      {"502",
       {502, ""},
       Kind::SourceUnavailable,
       status + "server error (502 Bad Gateway) for url ({url})"},
      {"503",
       {503, ""},
       Kind::SourceUnavailable,
       status + "server error (503 Service Unavailable) for url ({url})"},
      {"503 with an answer",
       {503, Endpoint::answer},
       Kind::SourceUnavailable,
       status + "server error (503 Service Unavailable) for url ({url})"},
      {"503 whose answer breaks off", StubAnswer(503, Endpoint::answer).cut(),
       Kind::SourceUnavailable, status + "server error (503 Service Unavailable) for url ({url})"},
      {"429",
       {429, ""},
       Kind::SourceUnavailable,
       status + "client error (429 Too Many Requests) for url ({url})"},
      {"403",
       {403, ""},
       Kind::SourceUnavailable,
       status + "client error (403 Forbidden) for url ({url})"},
      {"403 with a text body",
       {403, "denied", "text/plain"},
       Kind::SourceUnavailable,
       status + "client error (403 Forbidden) for url ({url})"},
      {"401",
       {401, ""},
       Kind::SourceUnavailable,
       status + "client error (401 Unauthorized) for url ({url})"},
      {"401 with an answer",
       {401, Endpoint::answer},
       Kind::SourceUnavailable,
       status + "client error (401 Unauthorized) for url ({url})"},
      {"400 whose body breaks off", StubAnswer(400, "0123456789", "text/plain").cut(),
       Kind::SourceUnavailable, status + "client error (400 Bad Request) for url ({url})"},
      {"200 whose answer breaks off", StubAnswer(200, Endpoint::answer).cut(),
       Kind::InvalidResponse,
       subject + " response is invalid: request or response body error for url ({url})"},
  };
  expect_failures(this->server_, cases, this->server_.url(Endpoint::target),
                  [&] { return Endpoint::fetch(this->source()); });
}

TYPED_TEST_P(HttpSourceContractTest, AnyUndecodableAnswerIsOneInvalidResponse) {
  using Endpoint = TypeParam;
  expect_undecodable_answers_refused(
      this->server_, Endpoint::Error::Kind::InvalidResponse,
      std::string(Endpoint::subject) +
          " response is invalid: error decoding response body for url ({url})",
      this->server_.url(Endpoint::target), [&] { return Endpoint::fetch(this->source()); });
}

TYPED_TEST_P(HttpSourceContractTest, PathAndConnectionFailuresMeanUnavailable) {
  using Endpoint = TypeParam;
  const std::string unavailable = std::string(Endpoint::subject) + " source is unavailable: ";
  expect_unreachable_is_unavailable<typename Endpoint::Source>(
      Endpoint::path, Endpoint::Error::Kind::SourceUnavailable,
      {Endpoint::opaque_base_uri, unavailable + "Invalid path for base URI: " + Endpoint::path,
       // The base URI ends with "/", the target starts with one.
       unavailable + "error sending request for url ({url}" + (Endpoint::target + 1) + ")"},
      [](const typename Endpoint::Source& source) { return Endpoint::fetch(source); });
}

REGISTER_TYPED_TEST_SUITE_P(HttpSourceContractTest, StatusesMeanTheSameForEveryBody,
                            AnyUndecodableAnswerIsOneInvalidResponse,
                            PathAndConnectionFailuresMeanUnavailable);

}  // namespace valmora::test_support
