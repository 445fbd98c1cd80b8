#include "valmora/json/json_parse.hpp"

#include <utility>
#include <vector>

namespace valmora::json {

namespace {

// One array or object being built; members are gathered in text order and
// sorted once when the object ends.
struct OpenContainer {
  bool is_object = false;
  JsonArray elements;
  std::vector<JsonMember> members;
  std::string name;  // name of the member whose value is being read
};

}  // namespace

Result<JsonValue, JsonError> read_value(JsonReader& reader, std::size_t max_depth) {
  // Built on an explicit stack, so that any `max_depth` is safe.
  std::vector<OpenContainer> open;
  for (;;) {
    // Read one value, or open a container.
    auto kind = reader.peek_kind();
    if (!kind) {
      return fail(std::move(kind).error());
    }
    JsonValue value;
    bool complete = true;
    switch (*kind) {
      case JsonKind::Null: {
        auto result = reader.read_null();
        if (!result) {
          return fail(std::move(result).error());
        }
        break;
      }
      case JsonKind::Boolean: {
        auto result = reader.read_bool();
        if (!result) {
          return fail(std::move(result).error());
        }
        value = JsonValue(*result);
        break;
      }
      case JsonKind::Number: {
        auto result = reader.read_number();
        if (!result) {
          return fail(std::move(result).error());
        }
        switch (result->kind) {
          case JsonNumber::Kind::Unsigned:
            value = JsonValue(result->unsigned_value);
            break;
          case JsonNumber::Kind::Signed:
            value = JsonValue(result->signed_value);
            break;
          case JsonNumber::Kind::Double:
            value = JsonValue(result->double_value);
            break;
        }
        break;
      }
      case JsonKind::String: {
        std::string text;
        auto result = reader.read_string(text);
        if (!result) {
          return fail(std::move(result).error());
        }
        value = JsonValue(std::move(text));
        break;
      }
      case JsonKind::Array:
      case JsonKind::Object: {
        const std::size_t at = reader.offset();
        if (open.size() >= max_depth) {
          return fail(JsonError{"arrays and objects nest too deeply", at});
        }
        const bool is_object = *kind == JsonKind::Object;
        auto result = is_object ? reader.begin_object() : reader.begin_array();
        if (!result) {
          return fail(std::move(result).error());
        }
        open.emplace_back();
        open.back().is_object = is_object;
        complete = false;
        break;
      }
    }

    // Hand finished values to their container, and close the containers
    // that end, until the next value is due.
    for (;;) {
      if (complete) {
        if (open.empty()) {
          return value;
        }
        OpenContainer& parent = open.back();
        if (parent.is_object) {
          parent.members.push_back(JsonMember{std::move(parent.name), std::move(value)});
        } else {
          parent.elements.push_back(std::move(value));
        }
      }
      OpenContainer& top = open.back();
      if (top.is_object) {
        auto name = reader.next_member();
        if (!name) {
          return fail(std::move(name).error());
        }
        if (name->has_value()) {
          top.name.assign(**name);
          break;
        }
        value = JsonValue(JsonObject::from_members(std::move(top.members)));
      } else {
        auto more = reader.next_element();
        if (!more) {
          return fail(std::move(more).error());
        }
        if (*more) {
          break;
        }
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
  if (!value) {
    return value;
  }
  auto end = reader.finish();
  if (!end) {
    return fail(std::move(end).error());
  }
  return value;
}

}  // namespace valmora::json
