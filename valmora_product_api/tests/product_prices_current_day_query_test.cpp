/*
 * Pins down the query for current-day prices: how its builder fills it, and how to_query_params
 * turns it into name and value pairs. A chain of setters ends in build(), which yields a query
 * whose fields the tests read directly. The pairs come in one fixed order whatever the order of
 * the setters, and a field that was not set gives no pair. The later tests check who owns the
 * branch ids and that neither a reused builder nor a converted query is changed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/product_api/domain/product_price.hpp"

namespace valmora::product_api {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// The name is printed when a case fails, since one loop runs them all in a single test.
struct QueryParamsCase {
  std::string name;
  ProductPricesCurrentDayQuery query;
  Params expected;
};

// Whole vectors are compared, so order counts as well as content. Presence decides what is
// emitted, not the value: order_by("") gives an empty text and page(0) gives 0, while an empty
// branch list gives no pair. Ids are joined with bare commas, so {"x,y", ""} becomes "x,y,", the
// last comma coming from the empty id. The 20-digit value would not survive a signed 64-bit
// integer or a double.
TEST(ProductPricesCurrentDayQuery, QueryParamsFollowTheFixedOrderAndSkipAbsentFields) {
  const std::vector<QueryParamsCase> cases = {
      {"one branch only",
       ProductPricesCurrentDayQuery::builder().branch_ids({"b-1"}).build(),
       {{"branchIds", "b-1"}}},
      {"duplicates and spaces are kept, commas join",
       ProductPricesCurrentDayQuery::builder().branch_ids({"7", "a b", "7"}).build(),
       {{"branchIds", "7,a b,7"}}},
      {"a comma inside an id is not escaped",
       ProductPricesCurrentDayQuery::builder().branch_ids({"x,y", ""}).build(),
       {{"branchIds", "x,y,"}}},
      {"setters in reverse order still give the fixed order",
       ProductPricesCurrentDayQuery::builder()
           .size(50)
           .page(2)
           .group_by_vendor(true)
           .category_id(17)
           .only_in_my_branches(false)
           .sort_order(SortOrder::Desc)
           .order_by("price")
           .branch_ids({"1", "2"})
           .build(),
       {{"branchIds", "1,2"},
        {"orderBy", "price"},
        {"sortOrder", "desc"},
        {"onlyInMyBranches", "false"},
        {"categoryId", "17"},
        {"groupByVendor", "true"},
        {"page", "2"},
        {"size", "50"}}},
      {"present false, zero and empty text are emitted",
       ProductPricesCurrentDayQuery::builder()
           .branch_ids({"1"})
           .order_by("")
           .sort_order(SortOrder::Asc)
           .only_in_my_branches(true)
           .category_id(0)
           .group_by_vendor(false)
           .page(0)
           .size(0)
           .build(),
       {{"branchIds", "1"},
        {"orderBy", ""},
        {"sortOrder", "asc"},
        {"onlyInMyBranches", "true"},
        {"categoryId", "0"},
        {"groupByVendor", "false"},
        {"page", "0"},
        {"size", "0"}}},
      {"largest unsigned values keep all 20 digits",
       ProductPricesCurrentDayQuery::builder()
           .category_id(std::numeric_limits<std::uint64_t>::max())
           .page(std::numeric_limits<std::uint64_t>::max())
           .size(10)
           .build(),
       {{"categoryId", "18446744073709551615"}, {"page", "18446744073709551615"}, {"size", "10"}}},
      {"empty branch list gives no pair and build succeeds",
       ProductPricesCurrentDayQuery::builder().branch_ids(std::vector<std::string>{}).build(),
       {}},
      {"nothing set gives nothing", ProductPricesCurrentDayQuery::builder().build(), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.query.to_query_params(), c.expected) << c.name;
  }
}

TEST(ProductPricesCurrentDayQueryBuilder, UnsetFieldsStayAbsent) {
  const auto query = ProductPricesCurrentDayQuery::builder().page(3).build();
  EXPECT_TRUE(query.branch_ids.empty());
  EXPECT_FALSE(query.order_by.has_value());
  EXPECT_FALSE(query.sort_order.has_value());
  EXPECT_FALSE(query.only_in_my_branches.has_value());
  EXPECT_FALSE(query.category_id.has_value());
  EXPECT_FALSE(query.group_by_vendor.has_value());
  EXPECT_EQ(query.page, std::uint64_t{3});
  EXPECT_FALSE(query.size.has_value());
}

TEST(ProductPricesCurrentDayQueryBuilder, BranchIdsReplacesTheEarlierList) {
  const auto query =
      ProductPricesCurrentDayQuery::builder().branch_ids({"1", "2", "3"}).branch_ids({"9"}).build();
  EXPECT_EQ(query.branch_ids, std::vector<std::string>{"9"});

  // An empty range replaces as well: it clears the list instead of counting as nothing given.
  const auto emptied = ProductPricesCurrentDayQuery::builder()
                           .branch_ids({"1"})
                           .branch_ids(std::list<std::string>{})
                           .build();
  EXPECT_TRUE(emptied.branch_ids.empty());
}

TEST(ProductPricesCurrentDayQueryBuilder, BranchIdsTakesAnyRangeOfStringLikeItems) {
  const std::vector<std::string> expected = {"a", "b"};
  // Neither string_view nor const char* is a std::string, so for these two lists the setter has to
  // build each element.
  const std::array<std::string_view, 2> views = {"a", "b"};
  const std::list<const char*> pointers = {"a", "b"};
  const std::vector<std::string> strings = {"a", "b"};

  EXPECT_EQ(ProductPricesCurrentDayQuery::builder().branch_ids(views).build().branch_ids, expected);
  EXPECT_EQ(ProductPricesCurrentDayQuery::builder().branch_ids(pointers).build().branch_ids,
            expected);
  EXPECT_EQ(ProductPricesCurrentDayQuery::builder().branch_ids(strings).build().branch_ids,
            expected);
  EXPECT_EQ(strings, expected) << "an lvalue list is copied, not moved from";

  std::vector<std::string> movable = {std::string(40, 'x')};
  // The address is taken before the move. Forty characters exceed the in-object buffer of the
  // common standard libraries, so they live on the heap, where their address stays the same when
  // the strings are moved and differs when they are copied.
  const char* const storage = movable.front().data();
  const auto query = ProductPricesCurrentDayQuery::builder().branch_ids(std::move(movable)).build();
  EXPECT_EQ(query.branch_ids.front().data(), storage) << "an rvalue list of strings is moved in";
}

TEST(ProductPricesCurrentDayQueryBuilder, SettersOnAnLvalueBuilderLeaveItUnchanged) {
  // The const builder is used several times: page(2) must work on a copy, and build() must not use
  // up the contents. The changed builder keeps branch 1 from base but has page 2 in place of 1.
  const auto base = ProductPricesCurrentDayQuery::builder().branch_ids({"1"}).page(1);
  const auto changed = base.page(2).order_by("name");

  EXPECT_EQ(base.build().page, std::uint64_t{1});
  EXPECT_FALSE(base.build().order_by.has_value());
  EXPECT_EQ(changed.build().page, std::uint64_t{2});
  EXPECT_EQ(changed.build().order_by, std::string("name"));
  EXPECT_EQ(changed.build().branch_ids, std::vector<std::string>{"1"});
}

TEST(ProductPricesCurrentDayQuery, ToQueryParamsLeavesTheQueryUnchanged) {
  const auto query =
      ProductPricesCurrentDayQuery::builder().branch_ids({"1", "2"}).order_by("x").build();
  // Taken before the call, so that any change the conversion made to the query would show against
  // it.
  const auto copy = query;
  (void)query.to_query_params();
  EXPECT_EQ(query, copy);
  EXPECT_EQ(query.to_query_params(), copy.to_query_params());
}

}  // namespace
}  // namespace valmora::product_api
