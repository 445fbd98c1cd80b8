#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace valmora::json {

class JsonValue;

// One member of a JSON object.
struct JsonMember;

// A JSON array.
using JsonArray = std::vector<JsonValue>;

// A JSON object: members kept sorted by name in byte order, each name once.
// Setting a name that is already there replaces its value, so the last
// occurrence in a text wins.
class JsonObject {
 public:
  // The special members are defined below, once JsonMember is complete.
  JsonObject() noexcept;
  JsonObject(const JsonObject& other);
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(const JsonObject& other);
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject();

  // Sets `name` to `value`, replacing an earlier value of the same name.
  void insert_or_assign(std::string name, JsonValue value);

  // The value of `name`, or nullptr.
  const JsonValue* find(std::string_view name) const;
  JsonValue* find(std::string_view name);

  // An object of `members` in any order; of members named alike the last
  // one in `members` stays. Costs O(n log n), where setting the members one
  // by one would cost O(n^2) for names out of order.
  static JsonObject from_members(std::vector<JsonMember> members);

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  // Members in ascending byte order of their names.
  const JsonMember* begin() const noexcept;
  const JsonMember* end() const noexcept;

  friend bool operator==(const JsonObject& left, const JsonObject& right);

 private:
  std::vector<JsonMember> members_;
};

// The generic JSON tree. Integers that fit in 64 bits are held exactly:
// non-negative ones as unsigned, negative ones as signed. Every other number
// is a double.
class JsonValue {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
                               std::string, JsonArray, JsonObject>;

  // Implicit on purpose, so that values are written as they read: `JsonValue v = 1.5;`.
  JsonValue() noexcept : storage_(nullptr) {}
  JsonValue(std::nullptr_t) noexcept : storage_(nullptr) {}
  JsonValue(bool value) noexcept : storage_(value) {}
  JsonValue(std::uint64_t value) noexcept : storage_(value) {}
  JsonValue(std::int64_t value) noexcept;
  JsonValue(int value) noexcept : JsonValue(std::int64_t{value}) {}
  JsonValue(unsigned value) noexcept : JsonValue(std::uint64_t{value}) {}
  JsonValue(double value) noexcept : storage_(value) {}
  JsonValue(std::string value) noexcept : storage_(std::move(value)) {}
  JsonValue(std::string_view value) : storage_(std::string(value)) {}
  JsonValue(const char* value) : storage_(std::string(value)) {}
  JsonValue(JsonArray value) noexcept : storage_(std::move(value)) {}
  JsonValue(JsonObject value) noexcept : storage_(std::move(value)) {}

  bool is_null() const noexcept { return std::holds_alternative<std::nullptr_t>(storage_); }
  bool is_bool() const noexcept { return std::holds_alternative<bool>(storage_); }
  bool is_unsigned() const noexcept { return std::holds_alternative<std::uint64_t>(storage_); }
  bool is_signed() const noexcept { return std::holds_alternative<std::int64_t>(storage_); }
  bool is_double() const noexcept { return std::holds_alternative<double>(storage_); }
  bool is_string() const noexcept { return std::holds_alternative<std::string>(storage_); }
  bool is_array() const noexcept { return std::holds_alternative<JsonArray>(storage_); }
  bool is_object() const noexcept { return std::holds_alternative<JsonObject>(storage_); }

  // Typed access; each may be called only when the matching is_... holds.
  bool as_bool() const { return std::get<bool>(storage_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(storage_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(storage_); }
  double as_double() const { return std::get<double>(storage_); }
  const std::string& as_string() const { return std::get<std::string>(storage_); }
  std::string& as_string() { return std::get<std::string>(storage_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(storage_); }
  JsonArray& as_array() { return std::get<JsonArray>(storage_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(storage_); }
  JsonObject& as_object() { return std::get<JsonObject>(storage_); }

  const Storage& storage() const noexcept { return storage_; }

  friend bool operator==(const JsonValue&, const JsonValue&) = default;

 private:
  Storage storage_;
};

struct JsonMember {
  std::string name;
  JsonValue value;

  friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

inline JsonObject::JsonObject() noexcept = default;
inline JsonObject::JsonObject(const JsonObject& other) = default;
inline JsonObject::JsonObject(JsonObject&& other) noexcept = default;
inline JsonObject& JsonObject::operator=(const JsonObject& other) = default;
inline JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
inline JsonObject::~JsonObject() = default;
inline std::size_t JsonObject::size() const noexcept { return members_.size(); }
inline bool JsonObject::empty() const noexcept { return members_.empty(); }
inline const JsonMember* JsonObject::begin() const noexcept { return members_.data(); }
inline const JsonMember* JsonObject::end() const noexcept {
  return members_.data() + members_.size();
}
inline bool operator==(const JsonObject& left, const JsonObject& right) {
  return left.members_ == right.members_;
}

}  // namespace valmora::json
