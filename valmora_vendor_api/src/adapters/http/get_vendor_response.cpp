#include "valmora/vendor_api/adapters/http/get_vendor_response.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace valmora::vendor_api {

namespace {

using json::JsonError;
using json::JsonKind;
using json::JsonReader;
using Status = Result<void, JsonError>;

Status failure(const JsonReader& reader, std::string message) {
  return fail(JsonError{std::move(message), reader.offset()});
}

// Every field of the wire records is required and none may be null. The
// decoders recurse only along the fixed record shape; unknown members are
// skipped by the reader without recursion.
template <class Record>
struct FieldRule {
  std::string_view name;
  Status (*read)(JsonReader& reader, Record& out);
};

template <class Record, std::size_t N>
Status read_object(JsonReader& reader, Record& out, const std::array<FieldRule<Record>, N>& rules) {
  if (auto begun = reader.begin_object(); !begun) return begun;
  std::uint32_t seen = 0;
  for (;;) {
    auto name = reader.next_member();
    if (!name) return fail(std::move(name).error());
    if (!*name) break;
    std::size_t index = 0;
    while (index < N && rules[index].name != **name) ++index;
    if (index == N) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << index;
    if (seen & bit) {
      return failure(reader, "duplicate field `" + std::string(rules[index].name) + "`");
    }
    seen |= bit;
    if (auto read = rules[index].read(reader, out); !read) return read;
  }
  for (std::size_t index = 0; index < N; ++index) {
    if (!(seen & (std::uint32_t{1} << index))) {
      return failure(reader, "missing field `" + std::string(rules[index].name) + "`");
    }
  }
  return {};
}

// The positional form holds exactly one value per field, in declaration order.
template <class Record, std::size_t N>
Status read_positional(JsonReader& reader, Record& out,
                       const std::array<FieldRule<Record>, N>& rules) {
  if (auto begun = reader.begin_array(); !begun) return begun;
  for (const auto& rule : rules) {
    auto more = reader.next_element();
    if (!more) return fail(std::move(more).error());
    if (!*more) return failure(reader, "array too short: field `" + std::string(rule.name) + "`");
    if (auto read = rule.read(reader, out); !read) return read;
  }
  auto more = reader.next_element();
  if (!more) return fail(std::move(more).error());
  if (*more) return failure(reader, "array too long");
  return {};
}

template <class Record, std::size_t N>
Status read_record(JsonReader& reader, Record& out, const std::array<FieldRule<Record>, N>& rules) {
  auto kind = reader.peek_kind();
  if (!kind) return fail(std::move(kind).error());
  if (*kind == JsonKind::Object) return read_object(reader, out, rules);
  if (*kind == JsonKind::Array) return read_positional(reader, out, rules);
  return failure(reader, "expected an object or an array");
}

// A JSON number of any form, integers included, as a double. A number in
// quotes is a string and fails.
Status read_double(JsonReader& reader, double& out) {
  auto number = reader.read_number();
  if (!number) return fail(std::move(number).error());
  out = number->as_double();
  return {};
}

constexpr std::array<FieldRule<GetVendorAddressResponse>, 2> kAddressRules = {{
    {"city", [](JsonReader& r, GetVendorAddressResponse& o) { return r.read_string(o.city); }},
    {"streetNumber",
     [](JsonReader& r, GetVendorAddressResponse& o) { return r.read_string(o.street_number); }},
}};

constexpr std::array<FieldRule<GetVendorLocationResponse>, 2> kLocationRules = {{
    {"lat", [](JsonReader& r, GetVendorLocationResponse& o) { return read_double(r, o.lat); }},
    {"lng", [](JsonReader& r, GetVendorLocationResponse& o) { return read_double(r, o.lng); }},
}};

constexpr std::array<FieldRule<GetVendorResponse>, 5> kVendorRules = {{
    {"branchId", [](JsonReader& r, GetVendorResponse& o) { return r.read_string(o.branch_id); }},
    {"branchName",
     [](JsonReader& r, GetVendorResponse& o) { return r.read_string(o.branch_name); }},
    {"address",
     [](JsonReader& r, GetVendorResponse& o) { return read_record(r, o.address, kAddressRules); }},
    {"companyId", [](JsonReader& r, GetVendorResponse& o) { return r.read_string(o.company_id); }},
    {"location", [](JsonReader& r,
                    GetVendorResponse& o) { return read_record(r, o.location, kLocationRules); }},
}};

}  // namespace

Result<std::vector<GetVendorResponse>, json::JsonError> decode_get_vendor_responses(
    std::string_view body) {
  JsonReader reader(body);
  std::vector<GetVendorResponse> vendors;
  if (auto begun = reader.begin_array(); !begun) return fail(std::move(begun).error());
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(std::move(more).error());
    if (!*more) break;
    if (auto read = read_record(reader, vendors.emplace_back(), kVendorRules); !read) {
      return fail(std::move(read).error());
    }
  }
  if (auto finished = reader.finish(); !finished) return fail(std::move(finished).error());
  return vendors;
}

VendorAddress to_vendor_address(GetVendorAddressResponse&& response) noexcept {
  return VendorAddress{std::move(response.city), std::move(response.street_number)};
}

VendorLocation to_vendor_location(GetVendorLocationResponse&& response) noexcept {
  return VendorLocation{response.lat, response.lng};
}

Vendor to_vendor(GetVendorResponse&& response) noexcept {
  return Vendor{std::move(response.branch_id), std::move(response.branch_name),
                to_vendor_address(std::move(response.address)), std::move(response.company_id),
                to_vendor_location(std::move(response.location))};
}

std::vector<Vendor> to_vendors(std::vector<GetVendorResponse>&& responses) {
  std::vector<Vendor> vendors;
  vendors.reserve(responses.size());
  for (GetVendorResponse& response : responses) {
    vendors.push_back(to_vendor(std::move(response)));
  }
  responses.clear();
  return vendors;
}

}  // namespace valmora::vendor_api
