#include <gtest/gtest.h>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::json {
namespace {

TEST(JsonParseTest, RoundTripsARequest) {
  auto value = parse_json(R"({"jsonrpc":"2.0","method":"x","id":1,"params":[1.50,-3,null,true]})");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_json(*value),
            R"({"id":1,"jsonrpc":"2.0","method":"x","params":[1.5,-3,null,true]})");
}

}  // namespace
}  // namespace valmora::json
