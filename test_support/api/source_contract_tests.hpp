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

#include "api/source_checks.hpp"
#include "api/stubbed_source_test.hpp"

namespace valmora::test_support {

template <typename Endpoint>
class HttpSourceContractTest : public StubbedSourceTest<typename Endpoint::Source, Endpoint::path> {
};

TYPED_TEST_SUITE_P(HttpSourceContractTest);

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

REGISTER_TYPED_TEST_SUITE_P(HttpSourceContractTest, AnyUndecodableAnswerIsOneInvalidResponse,
                            PathAndConnectionFailuresMeanUnavailable);

}  // namespace valmora::test_support
