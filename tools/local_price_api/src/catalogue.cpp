/*
 * Builds companies, branches and products in memory on the first call of catalogue().
 * make_catalogue() makes the branches before the products, since each price refers to its branch
 * by index, then walks the category tables and their makers, numbering products as it goes.
 * Varying details come from draw() on that number or on a branch index, together with a small
 * constant that differs for each question. The data therefore depends on the tables, their order
 * and those constants alone.
 */
#include "catalogue.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "catalogue_tables.hpp"

#include "valmora/base/ascii.hpp"

namespace valmora::local_price_api {

namespace {

// A small, fixed generator: the same seed gives the same numbers on every
// machine, which std::uniform_*_distribution does not promise.
std::uint64_t mix(std::uint64_t value) {
  // Each step can be undone (the multipliers are odd, and overflow wraps), so different inputs
  // never give the same result.
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27U)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31U);
}

// Mixing between the arguments makes their order count. A new question about a product needs an
// unused second argument, or its outcome would be tied to that of another.
std::uint64_t draw(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  return mix(mix(mix(a) ^ b) ^ c);
}

// A number in [0, 1) from the same inputs.
double fraction(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  // The shift leaves 53 bits, which a double holds exactly, and the divisor is 2^53, so the result
  // stays below 1.
  return static_cast<double>(draw(a, b, c) >> 11U) / 9007199254740992.0;
}

double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

// Shop prices end in 9 cents.
double shelf_price(double amount) {
  // 2.51 and 2.57 both give 25 tenths and so 2.59; anything under 0.20 becomes 0.19.
  const double tenths = std::floor(amount * 10.0);
  return cents(std::max(0.19, tenths / 10.0 + 0.09));
}

std::optional<std::string> product_type(Kind kind) {
  switch (kind) {
    case Kind::Drink:
      return "beverage";
    case Kind::NonFood:
      return "non-food";
    case Kind::Frozen:
      return "frozen food";
    case Kind::Produce:
      return "fresh produce";
    case Kind::Meat:
    case Kind::Fish:
      return "fresh food";
    default:
      return "food";
  }
}

double tax_percent(Kind kind) { return kind == Kind::NonFood || kind == Kind::Drink ? 20.0 : 10.0; }

// An EAN-13 of the country prefix 90 with its check digit.
std::string ean_for(std::size_t number) {
  std::string digits = "90";
  // Starting from 1000000000 keeps this at ten digits, so that with the prefix there are the
  // twelve that the loop below reads.
  const std::string body = std::to_string(1000000000ULL + draw(number, 13) % 9000000000ULL);
  digits += body;
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  // The outer remainder turns 10 into 0: 901000000000 has the sum 9 + 1 = 10, so its check digit
  // is 0, not 10.
  digits += static_cast<char>('0' + (10 - sum % 10) % 10);
  return digits;
}

std::vector<Branch> make_branches(const std::vector<Company>& companies) {
  std::vector<Branch> branches;
  constexpr std::size_t kBranchesPerCompany = 6;
  for (std::size_t company = 0; company < companies.size(); ++company) {
    for (std::size_t n = 0; n < kBranchesPerCompany; ++n) {
      const std::size_t index = company * kBranchesPerCompany + n;
      const City& city = cities()[(company * 3 + n * 7) % cities().size()];
      const std::string_view street = city.streets[draw(index, 1) % city.streets.size()];
      Branch branch;
      // The first company's branches are 1001 to 1006, the second's 2001 to 2006.
      branch.id = std::to_string((company + 1) * 1000 + n + 1);
      branch.company = company;
      branch.name =
          companies[company].brand + " " + std::string(city.name) + " " + std::string(street);
      branch.city = std::string(city.name);
      branch.street_number = std::string(street) + " " + std::to_string(1 + draw(index, 2) % 120);
      // Four decimals, as a map shows them: about ten metres.
      branch.lat = std::round((city.lat + (fraction(index, 3) - 0.5) * 0.06) * 10000.0) / 10000.0;
      branch.lng = std::round((city.lng + (fraction(index, 4) - 0.5) * 0.08) * 10000.0) / 10000.0;
      if (draw(index, 5) % 3 != 0) {
        branch.phone = "+43 " + std::string(city.area_code) + " " +
                       std::to_string(100000 + draw(index, 6) % 900000);
      }
      branches.push_back(std::move(branch));
    }
  }
  return branches;
}

constexpr std::array<double, 7> kDiscounts = {10.0, 15.0, 20.0, 25.0, 30.0, 33.0, 50.0};

std::vector<BranchPrice> make_prices(const Product& product, double base_price, Kind kind,
                                     const std::vector<Branch>& branches) {
  std::vector<BranchPrice> prices;
  for (std::size_t b = 0; b < branches.size(); ++b) {
    // Not every branch sells everything.
    if (draw(product.number, b, 1) % 100 < 22) continue;
    BranchPrice price;
    price.branch = b;
    // The remainder lets companies beyond the end of the level table reuse it from the start.
    const double level = kCompanyPriceLevel[branches[b].company % kCompanyPriceLevel.size()];
    const double local = 0.97 + 0.06 * fraction(product.number, b, 2);
    price.price = shelf_price(base_price * level * local);
    price.tax_percent = tax_percent(kind);
    price.price_without_tax = cents(price.price / (1.0 + price.tax_percent / 100.0));
    // make_catalogue() sets a package size only when it is above zero, so this never divides by
    // zero.
    if (product.package_size) price.unit_price = cents(price.price / *product.package_size);
    if (draw(product.number, b, 3) % 100 < 12) {
      const double discount = kDiscounts[draw(product.number, b, 4) % kDiscounts.size()];
      // A promotion is rounded to cents but not to a shelf price: 2.59 less 25 percent is 1.94.
      price.promo_price = cents(price.price * (1.0 - discount / 100.0));
      price.promo_price_without_tax = cents(*price.promo_price / (1.0 + price.tax_percent / 100.0));
      price.discount_percent = discount;
      // The start is 6 to 0 days before the report date and the end 1 to 13 days after, so every
      // promotion is running on that date. The cast comes before the minus because the draw is
      // unsigned.
      price.promo_from_day = -static_cast<int>(draw(product.number, b, 5) % 7);
      price.promo_to_day = 1 + static_cast<int>(draw(product.number, b, 6) % 13);
    }
    prices.push_back(price);
  }
  return prices;
}

void add_country_lists(Product& product, Kind kind, const MakerRow& maker, std::size_t number) {
  // The first country counts as the maker's home, so a maker row must name at least one.
  const std::string home = maker.countries.front();
  switch (kind) {
    case Kind::Meat:
      product.breeding = {home};
      product.slaughter = {home};
      product.origin = {home};
      if (draw(number, 7) % 4 == 0) product.breeding = {home, "DE"};
      break;
    case Kind::Fish:
    case Kind::Produce:
      product.origin = maker.countries;
      break;
    case Kind::Dairy:
      product.origin = {home};
      break;
    default:
      break;
  }
}

// `text` in lower case with the accents of Latin letters taken off, so that
// "Äpfel" sorts beside "Apfel" and not after "Zwiebel".
std::string fold_for_sorting(const std::string& text) {
  // Two-byte UTF-8 letters of the Latin blocks that the catalogue uses, with
  // their base letters.
  static const std::array<std::pair<std::string_view, std::string_view>, 32> kFolds = {{
      {"ä", "a"},  {"Ä", "a"}, {"á", "a"}, {"à", "a"}, {"â", "a"}, {"ö", "o"}, {"Ö", "o"},
      {"ó", "o"},  {"ô", "o"}, {"ø", "o"}, {"ü", "u"}, {"Ü", "u"}, {"ú", "u"}, {"ß", "ss"},
      {"é", "e"},  {"è", "e"}, {"ê", "e"}, {"ę", "e"}, {"É", "e"}, {"ç", "c"}, {"č", "c"},
      {"Č", "c"},  {"ñ", "n"}, {"ł", "l"}, {"Ł", "l"}, {"ś", "s"}, {"š", "s"}, {"ž", "z"},
      {"œ", "oe"}, {"í", "i"}, {"î", "i"}, {"ý", "y"},
  }};
  std::string folded;
  folded.reserve(text.size());
  // A listed letter is replaced whole and skipped by its byte length; otherwise a single byte is
  // copied. "Süß" becomes "suss".
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [letter, base] : kFolds) {
      if (text.compare(i, letter.size(), letter) == 0) {
        folded += base;
        i += letter.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    const char c = text[i++];
    folded += ascii::to_lower(c);
  }
  return folded;
}

Catalogue make_catalogue() {
  Catalogue catalogue;
  catalogue.companies = company_table();
  catalogue.branches = make_branches(catalogue.companies);
  // A row added in the middle of a table shifts the number of each later product, and with it that
  // product's key, EAN, prices and optional members.
  std::size_t number = 0;
  for (const CategoryTable& table : category_tables()) {
    for (const BaseProduct& base : table.products) {
      for (std::size_t m = 0; m < table.makers.size(); ++m) {
        const MakerRow& maker = maker_named(table.makers[m]);
        // Every base product comes from each of its category's makers, and
        // about a fifth also as an organic line.
        const bool organic_line = draw(number, 8) % 5 == 0 && table.kind != Kind::NonFood;
        // The organic line is a product with its own number, so its details and prices are drawn
        // afresh.
        for (int organic = 0; organic <= (organic_line ? 1 : 0); ++organic) {
          Product product;
          product.number = ++number;
          char key[16];
          (void)std::snprintf(key, sizeof key, "P%06zu", 104000 + number * 7);
          // Product 1 gets "P104007", product 2 "P104014".
          product.key = key;
          product.ean = ean_for(number);
          product.category_id = table.id;
          product.name =
              std::string(maker.brand) + (organic != 0 ? " Bio " : " ") + std::string(base.name);
          if (draw(number, 9) % 8 != 0) product.product_type = product_type(table.kind);
          if (draw(number, 10) % 5 < 3) {
            product.description = std::string(base.name) + " von " + std::string(maker.name) +
                                  (organic != 0 ? ", aus biologischer Landwirtschaft" : "");
          }
          if (!base.unit.empty()) product.unit = std::string(base.unit);
          if (base.package_size > 0.0) product.package_size = base.package_size;
          if (organic != 0) product.quality_standards.emplace_back("EU-Bio");
          if (maker.countries.front() == "AT" && table.kind != Kind::NonFood &&
              draw(number, 11) % 2 == 0) {
            product.quality_standards.emplace_back("AMA-Gütesiegel");
          }
          // Draws 0 to 6 give a picture, 7 and 8 a member without a value, and 9 no member at all.
          const std::uint64_t picture_draw = draw(number, 12) % 10;
          if (picture_draw < 7) {
            product.picture = "https://images.price-api.invalid/products/" + product.key + ".jpg";
          }
          product.picture_member = picture_draw != 9;
          product.manufacturers.push_back(
              {std::string(maker.name), std::vector<std::string>(maker.countries)});
          if (draw(number, 14) % 3 != 0) {
            product.distributors.push_back(
                distributors()[draw(number, 15) % distributors().size()]);
          }
          add_country_lists(product, table.kind, maker, number);
          if (draw(number, 16) % 2 == 0) {
            product.url = "https://shop.price-api.invalid/p/" + product.ean;
          }
          product.sort_name = fold_for_sorting(product.name);
          // The factor runs from 0.9 to 1.15, or from 1.215 to about 1.55 for an organic product.
          const double variant = (organic != 0 ? 1.35 : 1.0) * (0.9 + 0.25 * fraction(number, 17));
          // make_prices() reads the product's number and package size, so both must be set by now.
          product.prices =
              make_prices(product, base.base_price * variant, table.kind, catalogue.branches);
          catalogue.products.push_back(std::move(product));
        }
      }
    }
  }
  return catalogue;
}

}  // namespace

const Catalogue& catalogue() {
  // A local static is initialised once even when several threads make the first call; the others
  // wait for it.
  static const Catalogue instance = make_catalogue();
  return instance;
}

}  // namespace valmora::local_price_api
