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
        open.push_back(OpenContainer{is_object, members.size(), JsonArray()});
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
        if (open.back().is_object) {
          members.back().value = std::move(value);
        } else {
          open.back().elements.push_back(std::move(value));
        }
      }
      OpenContainer& top = open.back();
      if (top.is_object) {
        auto name = reader.next_member();
        if (!name) {
          return fail(std::move(name).error());
        }
        if (name->has_value()) {
          members.push_back(JsonMember{std::string(**name), JsonValue()});
          break;
        }
        value = JsonValue(JsonObject::from_members(take_members(members, top.first_member)));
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
