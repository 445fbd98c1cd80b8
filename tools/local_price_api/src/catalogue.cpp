#include "catalogue.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

namespace valmora::local_price_api {

namespace {

// A small, fixed generator: the same seed gives the same numbers on every
// machine, which std::uniform_*_distribution does not promise.
std::uint64_t mix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27U)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31U);
}

std::uint64_t draw(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  return mix(mix(mix(a) ^ b) ^ c);
}

// A number in [0, 1) from the same inputs.
double fraction(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  return static_cast<double>(draw(a, b, c) >> 11U) / 9007199254740992.0;
}

double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

// Shop prices end in 9 cents.
double shelf_price(double amount) {
  const double tenths = std::floor(amount * 10.0);
  return cents(std::max(0.19, tenths / 10.0 + 0.09));
}

enum class Kind { Dairy, Bakery, Produce, Meat, Fish, Drink, Sweets, Dry, Tinned, Frozen, NonFood };

struct BaseProduct {
  std::string_view name;
  std::string_view unit;  // empty: none given
  double package_size;    // 0: none given
  double base_price;
};

struct CategoryTable {
  unsigned id;
  std::string_view name;
  Kind kind;
  std::array<std::string_view, 3> makers;  // names in the maker table
  std::vector<BaseProduct> products;
};

struct MakerRow {
  std::string_view brand;
  std::string_view name;
  std::vector<std::string> countries;
};

const std::vector<MakerRow>& maker_table() {
  static const std::vector<MakerRow> rows = {
      {"Alpenhof", "Alpenhof Molkerei eGen", {"AT"}},
      {"Bergweide", "Bergweide Käserei GmbH", {"AT", "DE"}},
      {"Fromagerie Dubœuf", "Fromagerie Dubœuf SARL", {"FR"}},
      {"Öhlinger", "Bäckerei Öhlinger GmbH", {"AT"}},
      {"Kornstube", "Kornstube Backwaren KG", {"AT"}},
      {"Boulangerie Léon", "Boulangerie Léon SAS", {"FR"}},
      {"Sonnleitner", "Gärtnerei Sonnleitner", {"AT"}},
      {"Huerta del Sol", "Huerta del Sol S.L.", {"ES"}},
      {"Marchfeld", "Marchfeldgemüse GmbH", {"AT"}},
      {"Steirerhof", "Steirerhof Fleischwaren GmbH", {"AT"}},
      {"Metzgerei Kröll", "Metzgerei Kröll e.U.", {"AT"}},
      {"Wędliny Kowalski", "Wędliny Kowalski Sp. z o.o.", {"PL"}},
      {"Fjordfisk", "Fjordfisk AS", {"NO"}},
      {"Traunsee", "Fischerei Traunsee", {"AT"}},
      {"Pescados Vigo", "Pescados Vigo S.A.", {"ES", "PT"}},
      {"Gasteiner", "Gasteiner Quellen GmbH", {"AT"}},
      {"Obsthof Pühringer", "Obsthof Pühringer", {"AT"}},
      {"Wörgötter", "Kaffeerösterei Wörgötter", {"AT", "IT"}},
      {"Čokoládovna Brno", "Čokoládovna Brno a.s.", {"CZ"}},
      {"Naschwerk", "Naschwerk Süßwaren GmbH", {"AT", "DE"}},
      {"Hafermühle", "Hafermühle Lassing", {"AT"}},
      {"Pastificio Rossi", "Pastificio Rossi S.p.A.", {"IT"}},
      {"Reishaus", "Reishaus Handels GmbH", {"DE"}},
      {"Konservenfabrik Mürz", "Konservenfabrik Mürz GmbH", {"AT"}},
      {"Bonduelle-Süd", "Gemüsekonserven Süd GmbH", {"AT", "HU"}},
      {"Frostwerk", "Frostwerk Tiefkühlkost AG", {"DE"}},
      {"Eiskönig", "Eiskönig Speiseeis GmbH", {"AT"}},
      {"Lindenblüte", "Lindenblüte Naturkosmetik GmbH", {"AT", "DE"}},
      {"Sauberland", "Sauberland Hygiene AG", {"DE", "CH"}},
      {"Haushaltsprofi", "Haushaltsprofi Handels GmbH", {"AT"}},
  };
  return rows;
}

const MakerRow& maker_named(std::string_view brand) {
  for (const MakerRow& row : maker_table()) {
    if (row.brand == brand) return row;
  }
  return maker_table().front();
}

const std::vector<CategoryTable>& category_tables() {
  static const std::vector<CategoryTable> tables = {
      {1,
       "Milchprodukte & Käse",
       Kind::Dairy,
       {"Alpenhof", "Bergweide", "Fromagerie Dubœuf"},
       {{"Vollmilch 3,5 %", "l", 1.0, 1.49},
        {"Heumilch", "l", 1.0, 1.69},
        {"Naturjoghurt", "kg", 0.5, 1.29},
        {"Crème fraîche", "kg", 0.2, 1.59},
        {"Bergkäse", "kg", 0.25, 3.99},
        {"Butter", "kg", 0.25, 2.49},
        {"Topfen 20 %", "kg", 0.25, 1.19},
        {"Schlagobers", "l", 0.25, 1.39},
        {"Mozzarella", "kg", 0.125, 1.09},
        {"Feta", "kg", 0.2, 2.29}}},
      {2,
       "Brot & Gebäck",
       Kind::Bakery,
       {"Öhlinger", "Kornstube", "Boulangerie Léon"},
       {{"Roggenbrot", "kg", 1.0, 3.29},
        {"Vollkornbrot", "kg", 0.5, 2.59},
        {"Kaisersemmel", "pcs", 1.0, 0.35},
        {"Croissant", "pcs", 1.0, 0.89},
        {"Laugenbrezel", "pcs", 1.0, 0.79},
        {"Baguette", "pcs", 1.0, 1.29},
        {"Dinkelweckerl", "pcs", 1.0, 0.59},
        {"Toastbrot", "kg", 0.5, 1.79}}},
      {3,
       "Obst & Gemüse",
       Kind::Produce,
       {"Sonnleitner", "Huerta del Sol", "Marchfeld"},
       {{"Äpfel Gala", "kg", 0.0, 2.49},
        {"Bananen", "kg", 0.0, 1.69},
        {"Clementinen", "kg", 1.0, 2.99},
        {"Rispentomaten", "kg", 0.5, 1.99},
        {"Erdäpfel festkochend", "kg", 2.0, 2.79},
        {"Karotten", "kg", 1.0, 1.29},
        {"Zucchini", "kg", 0.0, 2.29},
        {"Paprika rot", "kg", 0.5, 1.89},
        {"Jalapeños", "kg", 0.1, 1.49},
        {"Avocado Hass", "pcs", 0.0, 1.19},
        {"Heidelbeeren", "kg", 0.125, 2.49}}},
      {4,
       "Fleisch & Wurst",
       Kind::Meat,
       {"Steirerhof", "Metzgerei Kröll", "Wędliny Kowalski"},
       {{"Hühnerbrustfilet", "kg", 0.4, 6.99},
        {"Schweinsschnitzel", "kg", 0.5, 5.49},
        {"Rinderfaschiertes", "kg", 0.5, 5.99},
        {"Extrawurst", "kg", 0.15, 1.79},
        {"Salami", "kg", 0.1, 2.19},
        {"Beinschinken", "kg", 0.12, 2.49},
        {"Leberkäse", "kg", 0.2, 1.99},
        {"Pâté de campagne", "kg", 0.15, 2.89}}},
      {5,
       "Fisch & Meeresfrüchte",
       Kind::Fish,
       {"Fjordfisk", "Traunsee", "Pescados Vigo"},
       {{"Lachsfilet", "kg", 0.25, 5.99},
        {"Räucherforelle", "kg", 0.125, 3.49},
        {"Thunfisch in Olivenöl", "kg", 0.16, 2.29},
        {"Matjesfilets", "kg", 0.2, 2.99},
        {"Garnelen gekocht", "kg", 0.15, 4.49},
        {"Łosoś wędzony", "kg", 0.1, 3.99}}},
      {6,
       "Getränke",
       Kind::Drink,
       {"Gasteiner", "Obsthof Pühringer", "Wörgötter"},
       {{"Mineralwasser prickelnd", "l", 1.5, 0.69},
        {"Apfelsaft naturtrüb", "l", 1.0, 1.99},
        {"Orangensaft", "l", 1.0, 2.29},
        {"Eistee Pfirsich", "l", 1.5, 1.49},
        {"Kaffee Crema, ganze Bohne", "kg", 1.0, 13.99},
        {"Grüner Tee", "pcs", 20.0, 2.49},
        {"Holunderblütensirup", "l", 0.7, 3.49}}},
      {7,
       "Süßwaren & Snacks",
       Kind::Sweets,
       {"Čokoládovna Brno", "Naschwerk", "Öhlinger"},
       {{"Vollmilchschokolade", "kg", 0.1, 1.29},
        {"Zartbitterschokolade 70 %", "kg", 0.1, 1.79},
        {"Mozartkugeln", "pcs", 6.0, 4.99},
        {"Erdnüsse gesalzen", "kg", 0.2, 1.99},
        {"Kartoffelchips Paprika", "kg", 0.15, 1.69},
        {"Müsliriegel", "pcs", 6.0, 2.49},
        {"Lebkuchen", "kg", 0.25, 2.99}}},
      {8,
       "Nudeln, Reis & Getreide",
       Kind::Dry,
       {"Pastificio Rossi", "Reishaus", "Hafermühle"},
       {{"Spaghetti", "kg", 0.5, 1.19},
        {"Penne rigate", "kg", 0.5, 1.19},
        {"Basmatireis", "kg", 1.0, 2.99},
        {"Risottoreis", "kg", 1.0, 3.29},
        {"Haferflocken", "kg", 0.5, 0.99},
        {"Müsli Früchte", "kg", 0.75, 3.49},
        {"Couscous", "kg", 0.5, 1.79},
        {"Quinoa", "kg", 0.4, 3.99}}},
      {9,
       "Konserven & Fertiggerichte",
       Kind::Tinned,
       {"Konservenfabrik Mürz", "Bonduelle-Süd", "Pastificio Rossi"},
       {{"Sauerkraut", "kg", 0.52, 1.29},
        {"Linsensuppe", "l", 0.4, 2.49},
        {"Kichererbsen", "kg", 0.4, 0.99},
        {"Tomaten passiert", "kg", 0.5, 0.89},
        {"Gulaschsuppe", "l", 0.4, 2.79},
        {"Ravioli in Tomatensauce", "kg", 0.8, 2.99}}},
      {10,
       "Tiefkühlung",
       Kind::Frozen,
       {"Frostwerk", "Eiskönig", "Fjordfisk"},
       {{"Erbsen", "kg", 0.45, 1.79},
        {"Blattspinat", "kg", 0.45, 1.99},
        {"Pizza Margherita", "kg", 0.35, 2.99},
        {"Fischstäbchen", "kg", 0.45, 3.49},
        {"Vanilleeis", "l", 1.0, 3.99},
        {"Germknödel", "pcs", 4.0, 3.29}}},
      {11,
       "Drogerie",
       Kind::NonFood,
       {"Lindenblüte", "Sauberland", "Haushaltsprofi"},
       {{"Zahnpasta", "l", 0.075, 1.99},
        {"Duschgel", "l", 0.25, 1.49},
        {"Shampoo", "l", 0.3, 2.99},
        {"Flüssigseife", "l", 0.5, 1.79},
        {"Taschentücher", "pcs", 10.0, 1.29}}},
      {12,
       "Haushalt",
       Kind::NonFood,
       {"Sauberland", "Haushaltsprofi", "Lindenblüte"},
       {{"Geschirrspülmittel", "l", 0.5, 1.49},
        {"Vollwaschmittel", "kg", 1.35, 6.99},
        {"Küchenrolle", "pcs", 4.0, 2.99},
        {"Müllbeutel 35 l", "pcs", 20.0, 1.99},
        {"Alufolie", "pcs", 1.0, 2.29}}},
  };
  return tables;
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
  const std::string body = std::to_string(1000000000ULL + draw(number, 13) % 9000000000ULL);
  digits += body;
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  digits += static_cast<char>('0' + (10 - sum % 10) % 10);
  return digits;
}

std::vector<Company> make_companies() {
  return {
      {"frischkorb", "Frischkorb", "FK", false},
      {"sparmarkt-nord", "Sparmarkt Nord", "SMN", true},
      {"donau-discount", "Donau Discount", "DD", false},
      {"marche-vert", "Marché Vert", "MV", true},
      {"nahkauf-koechl", "Nahkauf Köchl", "NK", false},
  };
}

struct City {
  std::string_view name;
  double lat;
  double lng;
  std::string_view area_code;
  std::array<std::string_view, 3> streets;
};

const std::array<City, 10>& cities() {
  static const std::array<City, 10> table = {{
      {"Wien",
       48.2082,
       16.3738,
       "1",
       {"Mariahilfer Straße", "Favoritenstraße", "Landstraßer Hauptstraße"}},
      {"Graz", 47.0707, 15.4395, "316", {"Annenstraße", "Lendplatz", "Herrengasse"}},
      {"Linz", 48.3069, 14.2858, "732", {"Landstraße", "Wiener Straße", "Hauptplatz"}},
      {"Salzburg",
       47.8095,
       13.0550,
       "662",
       {"Getreidegasse", "Linzer Gasse", "Ignaz-Harrer-Straße"}},
      {"Innsbruck",
       47.2692,
       11.4041,
       "512",
       {"Maria-Theresien-Straße", "Museumstraße", "Höttinger Au"}},
      {"Klagenfurt am Wörthersee",
       46.6247,
       14.3053,
       "463",
       {"Alter Platz", "Bahnhofstraße", "Völkermarkter Straße"}},
      {"Sankt Pölten",
       48.2047,
       15.6256,
       "2742",
       {"Kremser Gasse", "Wiener Straße", "Mariazeller Straße"}},
      {"Villach", 46.6167, 13.8500, "4242", {"Hauptplatz", "Ossiacher Zeile", "Peraustraße"}},
      {"Mödling",
       48.0856,
       16.2833,
       "2236",
       {"Schrannenplatz", "Hauptstraße", "Enzersdorfer Straße"}},
      {"Bregenz", 47.5031, 9.7471, "5574", {"Kaiserstraße", "Rathausstraße", "Arlbergstraße"}},
  }};
  return table;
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

const std::array<Maker, 3>& distributors() {
  static const std::array<Maker, 3> table = {{
      {"Donau Handels GmbH", {"AT"}},
      {"Zentrallager Süd KG", {"AT", "SI"}},
      {"EuroFood Distribution B.V.", {"NL", "BE"}},
  }};
  return table;
}

// How much a company charges against the catalogue's base price.
constexpr std::array<double, 5> kCompanyPriceLevel = {1.00, 0.95, 0.88, 1.09, 1.04};
constexpr std::array<double, 7> kDiscounts = {10.0, 15.0, 20.0, 25.0, 30.0, 33.0, 50.0};

std::vector<BranchPrice> make_prices(const Product& product, double base_price, Kind kind,
                                     const std::vector<Branch>& branches) {
  std::vector<BranchPrice> prices;
  for (std::size_t b = 0; b < branches.size(); ++b) {
    // Not every branch sells everything.
    if (draw(product.number, b, 1) % 100 < 22) continue;
    BranchPrice price;
    price.branch = b;
    const double level = kCompanyPriceLevel[branches[b].company % kCompanyPriceLevel.size()];
    const double local = 0.97 + 0.06 * fraction(product.number, b, 2);
    price.price = shelf_price(base_price * level * local);
    price.tax_percent = tax_percent(kind);
    price.price_without_tax = cents(price.price / (1.0 + price.tax_percent / 100.0));
    if (product.package_size) price.unit_price = cents(price.price / *product.package_size);
    if (draw(product.number, b, 3) % 100 < 12) {
      const double discount = kDiscounts[draw(product.number, b, 4) % kDiscounts.size()];
      price.promo_price = cents(price.price * (1.0 - discount / 100.0));
      price.promo_price_without_tax = cents(*price.promo_price / (1.0 + price.tax_percent / 100.0));
      price.discount_percent = discount;
      price.promo_from_day = -static_cast<int>(draw(product.number, b, 5) % 7);
      price.promo_to_day = 1 + static_cast<int>(draw(product.number, b, 6) % 13);
    }
    prices.push_back(price);
  }
  return prices;
}

void add_country_lists(Product& product, Kind kind, const MakerRow& maker, std::size_t number) {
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

Catalogue make_catalogue() {
  Catalogue catalogue;
  catalogue.companies = make_companies();
  catalogue.branches = make_branches(catalogue.companies);
  std::size_t number = 0;
  for (const CategoryTable& table : category_tables()) {
    catalogue.categories.push_back({table.id, std::string(table.name)});
    for (const BaseProduct& base : table.products) {
      for (std::size_t m = 0; m < table.makers.size(); ++m) {
        const MakerRow& maker = maker_named(table.makers[m]);
        // Every base product comes from each of its category's makers, and
        // about a fifth also as an organic line.
        const bool organic_line = draw(number, 8) % 5 == 0 && table.kind != Kind::NonFood;
        for (int organic = 0; organic <= (organic_line ? 1 : 0); ++organic) {
          Product product;
          product.number = ++number;
          char key[16];
          (void)std::snprintf(key, sizeof key, "P%06zu", 104000 + number * 7);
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
          const double variant = (organic != 0 ? 1.35 : 1.0) * (0.9 + 0.25 * fraction(number, 17));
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
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded;
}

const Catalogue& catalogue() {
  static const Catalogue instance = make_catalogue();
  return instance;
}

}  // namespace valmora::local_price_api
