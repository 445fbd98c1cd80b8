#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Generates price pages shaped like the remote API's answers, reproducibly:
// items with a description, one to three companies, country lists and three
// to eight branch prices, some optionals null or left out. A second shape has
// more, smaller items (about 1.1 KB, one to three branch prices) with what a
// live feed carries besides: members the server does not know at every
// level, optionals left out as often as null, escapes and raw UTF-8.
namespace valmora::test_support {

class PricePageGenerator {
 public:
  // A page of exactly `items` items.
  std::string page_of_items(std::size_t items) {
    std::string body;
    // About 1600 bytes an item plus the page's own members; a page that outgrows the estimate only
    // costs a reallocation.
    body.reserve(items * 1600 + 128);
    open_page(body, items);
    for (std::size_t i = 0; i < items; ++i) {
      if (i > 0) body += ',';
      append_item(body, i);
    }
    body += "]}";
    return body;
  }

  // A page of as many items as it takes to reach `bytes` bytes.
  std::string page_of_bytes(std::size_t bytes) {
    return page_until(bytes, 1500, &PricePageGenerator::append_item);
  }

  // A page of the second shape, of as many small items as it takes to reach
  // `bytes` bytes.
  std::string small_item_page_of_bytes(std::size_t bytes) {
    return page_until(bytes, 1100, &PricePageGenerator::append_small_item);
  }

 private:
  using AppendItem = void (PricePageGenerator::*)(std::string& body, std::size_t index);

  // Items made by `append` until the page holds about `bytes` bytes (its
  // head first sized from `item_bytes`, an item's usual size). Its size
  // member is the number of items, as a remote's full page has.
  std::string page_until(std::size_t bytes, std::size_t item_bytes, AppendItem append) {
    std::string guessed_head;
    open_page(guessed_head, bytes / item_bytes);
    std::string items;
    items.reserve(bytes + 4096);
    std::size_t count = 0;
    for (; guessed_head.size() + items.size() < bytes; ++count) {
      if (count > 0) items += ',';
      (this->*append)(items, count);
    }
    std::string body;
    body.reserve(bytes + 4096);
    open_page(body, count);
    body += items;
    body += "]}";
    return body;
  }

  // A linear congruential step modulo 2^64, by unsigned wraparound. The low bits of such a state
  // repeat after short periods (the lowest just alternates), so the shift drops 33 bits and
  // returns the top 31.
  std::uint64_t next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return state_ >> 33;
  }
  // A number from 0 to n - 1; `n` must not be 0. Adding, dropping or moving a call shifts the
  // draws after it and so changes the pages.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(next() % n); }

  static void open_page(std::string& body, std::size_t count) {
    body += "{\"page\":0,\"size\":";
    body += std::to_string(count);
    body += ",\"count\":";
    body += std::to_string(count * 7 + 3);
    body += ",\"content\":[";
  }

  // Copies `value` unescaped, so callers pass text that is already valid between JSON quotes. The
  // name tables below are written that way: their doubled backslashes leave one in the page, for
  // the JSON reader to decode.
  static void text(std::string& body, std::string_view name, std::string_view value) {
    body += '"';
    body += name;
    body += "\":\"";
    body += value;
    body += '"';
  }

  // A price with cents, as shops publish them.
  void money(std::string& body, std::string_view name, std::uint64_t cents) {
    char buffer[32];
    // Whole cents keep the decimals exact and `%02` keeps the leading zero: 1234 becomes 12.34 and
    // 5 becomes 0.05. The longest 64-bit value takes 21 characters, so it fits the buffer.
    const int length = std::snprintf(buffer, sizeof buffer, "%llu.%02llu",
                                     static_cast<unsigned long long>(cents / 100),
                                     static_cast<unsigned long long>(cents % 100));
    body += '"';
    body += name;
    body += "\":";
    body.append(buffer, static_cast<std::size_t>(length));
  }

  void number(std::string& body, std::string_view name, std::uint64_t value) {
    body += '"';
    body += name;
    body += "\":";
    body += std::to_string(value);
  }

  void company(std::string& body, std::size_t index) {
    static constexpr std::array<std::string_view, 6> kNames = {
        "Dukat d.d.",           "Podravka d.d.", "Kra\\u0161 d.d.",
        "Zvijezda plus d.o.o.", "Franck d.d.",   "Ledo plus d.o.o."};
    body += "{";
    text(body, "name", kNames[index % kNames.size()]);
    body += ",\"countryCodes\":[\"HR\"";
    if (pick(3) == 0) body += ",\"SI\"";
    body += "]}";
  }

  // An item's opening brace and the members every item starts with: the
  // keys that name the product, and the report date.
  static void append_keys(std::string& body, std::size_t index, const std::string& ean_text,
                          const std::string& company_id, std::size_t internal_id) {
    // The object stays open: the caller adds further members, each with a comma in front, and the
    // closing brace. Index 0 of the first shape gets the key 1-0-3850000000000; the index in it
    // keeps keys apart where company ids repeat.
    body += '{';
    text(body, "productKey", company_id + "-" + std::to_string(index) + "-" + ean_text);
    body += ',';
    text(body, "ean", ean_text);
    body += ',';
    text(body, "internalId", std::to_string(internal_id));
    body += ',';
    text(body, "companyId", company_id);
    body += ',';
    text(body, "reportDate", "2024-05-17");
  }

  void append_item(std::string& body, std::size_t index) {
    static constexpr std::array<std::string_view, 8> kProducts = {
        "Trajno mlijeko 2,8% m.m. 1 l", "\\u010cokolada mlije\\u010dna 100 g",
        "Kava mljevena Barcaffe 400 g", "Jogurt tekući 1 kg",
        "Kruh bijeli polubijeli 700 g", "Ulje suncokretovo 1 l",
        "Jaja svježa M 10/1",           "Piletina file svje\\u017ee pakirano"};
    static constexpr std::array<std::string_view, 4> kUnits = {"l", "kg", "kom", "g"};
    // `*` and `%` apply before `+`, from left to right, so the offset stays below 1,000,000,000
    // and the code keeps 13 digits: index 2 gives 3850000015838. As 7919 shares no factor with
    // that modulus, the first billion indexes give different codes.
    const std::uint64_t ean = 3850000000000u + index * 7919u % 1000000000u;
    const std::string ean_text = std::to_string(ean);
    const std::string company_id = std::to_string(1 + index % 9);

    append_keys(body, index, ean_text, company_id, 100000 + index);

    body += ",\"productDetails\":{";
    text(body, "productType", "FOOD");
    body += ',';
    text(body, "productName", kProducts[index % kProducts.size()]);
    body += pick(2) == 0 ? ",\"productDescription\":null"
                         : ",\"productDescription\":\"Proizvod za svakodnevnu upotrebu, "
                           "\\\"najbolje prije\\\" vidi na pakiranju\"";
    body += ',';
    text(body, "unit", kUnits[index % kUnits.size()]);
    body += ',';
    money(body, "packageSize", 25 + pick(200) * 25);
    body += pick(4) == 0 ? ",\"qualityStandard\":[\"HR-EKO-01\"]" : ",\"qualityStandard\":[]";
    body += ",\"picture\":\"https://cdn.example.net/products/";
    body += ean_text;
    body += ".jpg\",\"manufacturers\":[";
    company(body, index);
    if (pick(3) == 0) {
      body += ',';
      company(body, index + 1);
    }
    body += "],\"distributors\":[";
    if (pick(2) == 0) company(body, index + 2);
    body += "],\"countrySpecifications\":{\"breeding\":[],\"slaughter\":[],\"origin\":[\"HR\"]}";
    body += ",\"productUrl\":null}";

    body += ",\"prices\":[";
    const std::size_t prices = 3 + pick(6);
    // One base for the item and up to 39 cents on top for each branch keep an item's prices close
    // together, between 0.49 and 30.87.
    const std::uint64_t base = 49 + pick(3000);
    for (std::size_t p = 0; p < prices; ++p) {
      if (p > 0) body += ',';
      const std::uint64_t price = base + pick(40);
      body += '{';
      // Steps of 13 keep the branch ids of one item apart: index 3 has company 4, and p = 2 gives
      // 4-1029.
      text(body, "branchId", company_id + "-" + std::to_string(1000 + p * 13 + index % 50));
      body += ',';
      money(body, "price", price);
      body += ',';
      // With 25 percent tax the net price is 100/125, or 80 percent, of the gross. The division
      // rounds down, so 99 cents become 79.
      money(body, "priceWoTax", price * 80 / 100);
      body += ',';
      number(body, "taxPerc", 25);
      body += ',';
      money(body, "unitPrice", price * 4);
      if (pick(4) == 0) {
        body += ',';
        money(body, "promoPrice", price * 85 / 100);
        body += ',';
        // 85 percent of the price without its tax is 0.85 * 0.80 = 68 percent: a price of 10.00
        // gives a promotion at 8.50, or 6.80 before tax.
        money(body, "promoPriceWoTax", price * 68 / 100);
        body += ",\"promoFrom\":\"2024-05-15\",\"promoTo\":\"2024-05-21\"";
        body += ',';
        number(body, "discountPercent", 15);
      } else {
        body +=
            ",\"promoPrice\":null,\"promoPriceWoTax\":null,\"promoFrom\":null,"
            "\"promoTo\":null,\"discountPercent\":null";
      }
      body += '}';
    }
    body += "]}";
  }

  // Members the server skips: a value of any shape, nested.
  void unknown_member(std::string& body, std::size_t index) {
    // Every case starts with a comma, so the open object must already hold a member. The callers
    // add at most one of these to an object, which keeps its member names unique.
    switch (pick(4)) {
      case 0:
        body += ",\"_links\":{\"self\":{\"href\":\"/items/";
        body += std::to_string(index);
        body += "\"}}";
        break;
      case 1:
        body += ",\"tags\":[\"sezona\",{\"w\":[1,2.5e-3,null,true]},[]]";
        break;
      case 2:
        body += ",\"rev\":";
        body += std::to_string(pick(90000));
        break;
      default:
        body += ",\"note\":\"uvoz \\u0161ifra \\\"A\\\"\\n\\tlinija 2\"";
        break;
    }
  }

  void small_company(std::string& body, std::size_t index) {
    static constexpr std::array<std::string_view, 4> kNames = {
        "Mlinar d.d.", "Vindija d.d.", "Čakovečki mlinovi d.d.", "Zagrebačke \\\"pekare\\\""};
    body += "{";
    // The name is written without condition and first, so each optional member after it can bring
    // its own comma.
    text(body, "name", kNames[index % kNames.size()]);
    if (pick(2) == 0) body += ",\"countryCodes\":[\"HR\",\"BA\"]";
    if (pick(3) == 0) unknown_member(body, index);
    body += "}";
  }

  void append_small_item(std::string& body, std::size_t index) {
    static constexpr std::array<std::string_view, 6> kProducts = {
        "Kruh raženi 500 g",          "Sir gauda narezani 200 g",
        "Šećer kristal 1 kg",         "Voda mineralna \\\"Jana\\\" 1,5 l",
        "Brašno T-550\\nglatko 1 kg", "Jogurt 2,8% 180 g"};
    const std::uint64_t ean = 3859000000000u + index * 104729u % 1000000000u;
    const std::string ean_text = std::to_string(ean);
    const std::string company_id = std::to_string(1 + index % 7);

    append_keys(body, index, ean_text, company_id, 500000 + index);
    unknown_member(body, index);
    // Stock by branch: a list of records the server does not read.
    body += ",\"availability\":[";
    // `n` is drawn once, before the loop; a draw in the condition would move the bound at each
    // turn.
    for (std::size_t a = 0, n = 1 + pick(4); a < n; ++a) {
      if (a > 0) body += ',';
      body += "{\"branchId\":\"" + company_id + "-" + std::to_string(2000 + a * 7) +
              "\",\"stock\":" + std::to_string(pick(500)) +
              ",\"updated\":\"2024-05-17T06:00:00Z\",\"shelf\":null}";
    }
    body += ']';

    body += ",\"productDetails\":{";
    text(body, "productName", kProducts[index % kProducts.size()]);
    if (pick(2) == 0) body += ",\"productType\":\"FOOD\"";
    // Null, a text with escapes, or no member at all, each about one time in three, so a reader
    // meets every form of an optional.
    switch (pick(3)) {
      case 0:
        body += ",\"productDescription\":null";
        break;
      case 1:
        body +=
            ",\"productDescription\":\"Čuvati na suhom i hladnom mjestu\\t\\u2013 \\\"ne "
            "zamrzavati\\\"; nakon otvaranja potrošiti u roku od tri dana.\"";
        break;
      default:
        break;  // left out
    }
    if (pick(3) != 0) body += ",\"unit\":\"kom\"";
    if (pick(3) != 0) {
      body += ',';
      money(body, "packageSize", 50 + pick(100) * 10);
    }
    body += pick(3) == 0 ? ",\"qualityStandard\":[\"EU-BIO\",\"HR-EKO-01\"]" : "";
    if (pick(2) == 0) {
      body += ",\"picture\":null";
    } else {
      body += ",\"picture\":\"https://cdn.example.net/p/";
      body += ean_text;
      body += "/main-800x800.jpg\"";
    }
    body += ",\"manufacturers\":[";
    small_company(body, index);
    body += ']';
    if (pick(2) == 0) {
      body += ",\"distributors\":[";
      small_company(body, index + 1);
      body += ']';
    }
    body += ",\"countrySpecifications\":{\"origin\":[\"HR\"]";
    if (pick(2) == 0) body += ",\"breeding\":[\"HR\",\"SI\"],\"slaughter\":[]";
    body += '}';
    if (pick(2) == 0) {
      body += ",\"productUrl\":\"https://trgovina.example.hr/proizvod/";
      body += std::to_string(index);
      body += "-svakodnevna-ponuda\"";
    }
    // This one lands in productDetails, which closes on the next line; the earlier call put its
    // member in the item itself.
    if (pick(2) == 0) unknown_member(body, index);
    body += '}';

    body += ",\"prices\":[";
    const std::size_t prices = 1 + pick(3);
    const std::uint64_t base = 59 + pick(2000);
    for (std::size_t p = 0; p < prices; ++p) {
      if (p > 0) body += ',';
      const std::uint64_t price = base + pick(30);
      body += '{';
      text(body, "branchId", company_id + "-" + std::to_string(2000 + p * 7 + index % 40));
      body += ',';
      money(body, "price", price);
      if (pick(2) == 0) {
        body += ',';
        money(body, "priceWoTax", price * 80 / 100);
        body += ',';
        number(body, "taxPerc", 25);
      }
      body += ',';
      money(body, "unitPrice", price * 2);
      // The second draw is made only when the first finds no promotion: about one price in five
      // has one, two in five carry nulls and two in five leave the members out.
      if (pick(5) == 0) {
        body += ',';
        money(body, "promoPrice", price * 9 / 10);
        body += ",\"promoFrom\":\"2024-05-15\",\"promoTo\":null";
      } else if (pick(2) == 0) {
        body += ",\"promoPrice\":null,\"discountPercent\":null";
      }
      if (pick(3) == 0) unknown_member(body, index + p);
      body += '}';
    }
    body += "]}";
  }

  // A fixed start: a new generator asked for the same pages in the same order yields the same
  // bytes.
  std::uint64_t state_ = 0x9e3779b97f4a7c15u;
};

}  // namespace valmora::test_support
