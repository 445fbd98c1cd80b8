#include "valmora/version_api/adapters/http/version_response.hpp"

#include <utility>

namespace valmora::version_api {

namespace {

using json::JsonError;
using json::JsonKind;
using json::JsonReader;
using Status = Result<void, JsonError>;

Status failure(const JsonReader& reader, std::string message) {
  return fail(JsonError{std::move(message), reader.offset()});
}

Status read_object(JsonReader& reader, VersionResponse& out) {
  if (auto begun = reader.begin_object(); !begun) return begun;
  bool seen = false;
  for (;;) {
    auto name = reader.next_member();
    if (!name) return fail(std::move(name).error());
    if (!*name) break;
    if (**name != "version") {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    if (seen) return failure(reader, "duplicate field `version`");
    seen = true;
    if (auto read = reader.read_string(out.version); !read) return read;
  }
  if (!seen) return failure(reader, "missing field `version`");
  return {};
}

// The positional form: an array holding exactly the version string.
Status read_positional(JsonReader& reader, VersionResponse& out) {
  if (auto begun = reader.begin_array(); !begun) return begun;
  auto more = reader.next_element();
  if (!more) return fail(std::move(more).error());
  if (!*more) return failure(reader, "array too short: field `version`");
  if (auto read = reader.read_string(out.version); !read) return read;
  more = reader.next_element();
  if (!more) return fail(std::move(more).error());
  if (*more) return failure(reader, "array too long");
  return {};
}

}  // namespace

Result<VersionResponse, json::JsonError> decode_version_response(std::string_view body) {
  JsonReader reader(body);
  VersionResponse response;
  auto kind = reader.peek_kind();
  if (!kind) return fail(std::move(kind).error());
  Status read = *kind == JsonKind::Object  ? read_object(reader, response)
                : *kind == JsonKind::Array ? read_positional(reader, response)
                                           : failure(reader, "expected an object or an array");
  if (!read) return fail(std::move(read).error());
  if (auto finished = reader.finish(); !finished) return fail(std::move(finished).error());
  return response;
}

Version to_version(VersionResponse&& response) noexcept {
  return Version{std::move(response.version)};
}

}  // namespace valmora::version_api
