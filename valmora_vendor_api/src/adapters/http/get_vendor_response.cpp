/*
 * Decodes the vendor-branch body through the shared record-list decoder for the record type, then
 * passes the decoded vector on by move, without copying it.
 */
#include "valmora/vendor_api/adapters/http/get_vendor_response.hpp"

#include <utility>

#include "valmora/json/json_record_reader.hpp"

namespace valmora::vendor_api {

Result<std::vector<GetVendorResponse>, json::JsonError> decode_get_vendor_responses(
    std::string_view body) {
  return json::decode_record_list<GetVendorResponse>(body);
}

std::vector<Vendor> to_vendors(std::vector<GetVendorResponse>&& responses) {
  return std::move(responses);
}

}  // namespace valmora::vendor_api
