#include "valmora/json/json_parse.hpp"

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace valmora::json {

namespace {

// One array or object being built. An array grows in place; the members of
// objects wait on one stack shared by all open objects, so that each object
// is allocated once, at its exact size, and sorted there.
struct OpenContainer {
  bool is_object = false;
  std::size_t first_member = 0;  // index of an object's first member on the stack
  JsonArray elements;
};

std::vector<JsonMember> take_members(std::vector<JsonMember>& stack, std::size_t first) {
  const auto begin = stack.begin() + static_cast<std::ptrdiff_t>(first);
  std::vector<JsonMember> taken(std::make_move_iterator(begin),
                                std::make_move_iterator(stack.end()));
  stack.erase(begin, stack.end());
  return taken;
}

}  // namespace

Result<JsonValue, JsonError> read_value(JsonReader& reader, std::size_t max_depth) {
  // Built on explicit stacks, so that any `max_depth` is safe.
  std::vector<OpenContainer> open;
  std::vector<JsonMember> members;  // the last one's value is being read
  // Room for a typical request, so that the stacks do not grow step by step.
  open.reserve(8);
  members.reserve(16);
  for (;;) {
    // Read one value, or open a container.
    JsonKind kind{};
    VALMORA_TRY_ASSIGN(kind, reader.peek_kind());
    JsonValue value;
    bool complete = true;
    switch (kind) {
      case JsonKind::Null:
        VALMORA_TRY(reader.read_null());
        break;
      case JsonKind::Boolean: {
        bool flag = false;
        VALMORA_TRY_ASSIGN(flag, reader.read_bool());
        value = JsonValue(flag);
        break;
      }
      case JsonKind::Number: {
        JsonNumber number;
        VALMORA_TRY_ASSIGN(number, reader.read_number());
        switch (number.kind) {
          case JsonNumber::Kind::Unsigned:
            value = JsonValue(number.unsigned_value);
            break;
          case JsonNumber::Kind::Signed:
            value = JsonValue(number.signed_value);
            break;
          case JsonNumber::Kind::Double:
            value = JsonValue(number.double_value);
            break;
        }
        break;
      }
      case JsonKind::String: {
        std::string text;
        VALMORA_TRY(reader.read_string(text));
        value = JsonValue(std::move(text));
        break;
      }
      case JsonKind::Array:
      case JsonKind::Object: {
        const std::size_t at = reader.offset();
        if (open.size() >= max_depth) {
          return fail(JsonError{"arrays and objects nest too deeply", at});
        }
        const bool is_object = kind == JsonKind::Object;
        VALMORA_TRY(is_object ? reader.begin_object() : reader.begin_array());
        open.push_back(OpenContainer{is_object, members.size(), JsonArray()});
        complete = false;
        break;
      }
    }

    // Hand finished values to their container, and close the containers
    // that end, until the next value is due.
    for (;;) {
      if (complete) {
        if (open.empty()) return value;
        if (open.back().is_object) {
          members.back().value = std::move(value);
        } else {
          open.back().elements.push_back(std::move(value));
        }
      }
      OpenContainer& top = open.back();
      if (top.is_object) {
        std::optional<std::string_view> name;
        VALMORA_TRY_ASSIGN(name, reader.next_member());
        if (name) {
          members.push_back(JsonMember{std::string(*name), JsonValue()});
          break;
        }
        value = JsonValue(JsonObject::from_members(take_members(members, top.first_member)));
      } else {
        bool more = false;
        VALMORA_TRY_ASSIGN(more, reader.next_element());
        if (more) break;
        value = JsonValue(std::move(top.elements));
      }
      open.pop_back();
      complete = true;
    }
  }
}

Result<JsonValue, JsonError> parse_json(std::string_view text, std::size_t max_depth) {
  JsonReader reader(text);
  auto value = read_value(reader, max_depth);
  if (!value) return value;
  VALMORA_TRY(reader.finish());
  return value;
}

}  // namespace valmora::json
