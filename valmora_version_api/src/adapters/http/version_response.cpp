#include "valmora/version_api/adapters/http/version_response.hpp"

#include <utility>

#include "valmora/json/json_record_reader.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_text_appender.hpp"

namespace valmora::version_api {

Result<VersionResponse, json::JsonError> decode_version_response(std::string_view body) {
  return json::decode_record<VersionResponse>(body);
}

Version to_version(VersionResponse&& response) noexcept {
  return Version{std::move(response.version)};
}

void write_json(std::string& out, const VersionResponse& response) {
  json::JsonTextAppender appender(out);
  json::write_record(appender, response);
  appender.flush();
}

}  // namespace valmora::version_api
