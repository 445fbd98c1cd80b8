/*
 * Turns the program's arguments into an Options value in one pass from left to right, and holds
 * the text that --help prints. Arguments are matched by exact name, and an option with a value
 * also uses up the argument after it. The misbehaviour switches first resolve the endpoints they
 * name and then change those endpoints' entries in options.misbehaviour, so several switches add
 * up. The first bad argument ends the parse with a message in `error` and no options. The one rule
 * that involves two options is checked after the loop, so it holds in whatever order they were
 * given.
 */
#include "command_line.hpp"

#include <charconv>
#include <functional>
#include <limits>
#include <string_view>

#include "report_date.hpp"

namespace valmora::local_price_api {

namespace {

// Accepts `text` only when the whole of it is a number: "80x", " 80" and "" give none, because
// from_chars must stop exactly at the end. Only the upper bound is checked here. A signed Number
// lets "-5" through, so a caller with a lower bound must check that itself.
template <typename Number>
std::optional<Number> parse_number(std::string_view text, Number largest) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too big for the type is reported through `error`, one that fits but exceeds the
  // caller's limit through the last comparison.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > largest) {
    return std::nullopt;
  }
  return value;
}

// The endpoints that ENDPOINT names: one of them, or all for "all".
std::optional<std::vector<Endpoint>> parse_endpoints(std::string_view name) {
  if (name == "version") return std::vector<Endpoint>{Endpoint::Version};
  if (name == "vendors") return std::vector<Endpoint>{Endpoint::Vendors};
  if (name == "prices") return std::vector<Endpoint>{Endpoint::Prices};
  if (name == "all")
    return std::vector<Endpoint>{Endpoint::Version, Endpoint::Vendors, Endpoint::Prices};
  return std::nullopt;
}

// Splits "[ENDPOINT=]VALUE" into the endpoints (all when none is named) and
// the value.
std::optional<std::pair<std::vector<Endpoint>, std::string>> split_target(const std::string& text) {
  // Only the first '=' separates. "prices=503" gives Prices and "503", while a plain "503" gives
  // all three endpoints and "503".
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return std::pair{*parse_endpoints("all"), text};
  // "=503" has an empty endpoint name, which is unknown, so it is refused rather than taken as
  // "all".
  auto endpoints = parse_endpoints(std::string_view(text).substr(0, equals));
  if (!endpoints) return std::nullopt;
  return std::pair{std::move(*endpoints), text.substr(equals + 1)};
}

}  // namespace

// When an option is repeated, the last value wins. `error` is written only on failure and is
// otherwise left as it was.
std::optional<Options> parse_command_line(const std::vector<std::string>& arguments,
                                          std::string& error) {
  Options options;
  // Runs `change` on the entry of each chosen endpoint, using the enum's value as the index, so
  // the order of Endpoint and the array's size must stay in step. A change sets one member and
  // leaves the others: after "--status 500 --status prices=503" the prices endpoint has 503 and
  // the other two keep 500; in the reverse order all three end with 500.
  auto apply = [&](const std::vector<Endpoint>& endpoints,
                   const std::function<void(Misbehaviour&)>& change) {
    for (Endpoint endpoint : endpoints)
      change(options.misbehaviour[static_cast<std::size_t>(endpoint)]);
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An option that takes a value must be listed here as well as in the chain below. Otherwise
    // its value stays empty and the real one is read as the next option.
    const bool takes_value = argument == "--port" || argument == "--ca-file" ||
                             argument == "--date" || argument == "--status" ||
                             argument == "--delay" || argument == "--close" ||
                             argument == "--not-json";
    if (takes_value && i + 1 == arguments.size()) {
      error = argument + " needs a value";
      return std::nullopt;
    }
    // Steps `i` past the value. `argument` still refers to the option's name, since it is bound to
    // the element and not to the index. The value is taken whatever it looks like, so "--port
    // --http" fails as a bad port number.
    const std::string value = takes_value ? arguments[++i] : std::string();
    if (argument == "--help" || argument == "-h") {
      // Parsing goes on after --help, so a bad argument elsewhere on the line is still an error.
      options.help = true;
    } else if (argument == "--http") {
      options.https = false;
    } else if (argument == "--port") {
      // 65535 is the largest value the type holds, so 65536 already fails inside from_chars. 0
      // passes and asks for a free port.
      const auto port =
          parse_number<std::uint16_t>(value, std::numeric_limits<std::uint16_t>::max());
      if (!port) {
        error = "--port needs a number from 0 to 65535, not \"" + value + "\"";
        return std::nullopt;
      }
      options.port = *port;
    } else if (argument == "--ca-file") {
      // The check above catches a missing value only; an empty argument still arrives here.
      if (value.empty()) {
        error = "--ca-file needs a path";
        return std::nullopt;
      }
      options.ca_file = value;
    } else if (argument == "--date") {
      // A rejected date leaves options.date empty, which the next line takes as the failure.
      options.date = checked_date(value);
      if (!options.date) {
        error = "--date needs a date in the form YYYY-MM-DD, not \"" + value + "\"";
        return std::nullopt;
      }
    } else if (argument == "--status" || argument == "--delay") {
      const auto target = split_target(value);
      if (!target) {
        error.assign(argument)
            .append(" names an unknown endpoint in \"")
            .append(value)
            .append("\" (version, vendors, prices or all)");
        return std::nullopt;
      }
      if (argument == "--status") {
        const auto status = parse_number<int>(target->second, 599);
        // The lower bound belongs here because parse_number checks only the upper one: "199" and
        // "-5" both parse and are refused by this test.
        if (!status || *status < 200) {
          error = "--status needs an HTTP status from 200 to 599, not \"" + target->second + "\"";
          return std::nullopt;
        }
        apply(target->first, [&](Misbehaviour& m) { m.status = *status; });
      } else {
        // The limit is one hour, 3600 seconds of 1000 ms.
        const auto delay = parse_number<std::uint64_t>(target->second, 3'600'000);
        if (!delay) {
          error = "--delay needs milliseconds from 0 to 3600000, not \"" + target->second + "\"";
          return std::nullopt;
        }
        apply(target->first, [&](Misbehaviour& m) { m.delay_ms = *delay; });
      }
    } else if (argument == "--close" || argument == "--not-json") {
      // The value here is a bare endpoint name, without the "ENDPOINT=" part: "all" has to be
      // written out, and "prices=1" is unknown as a whole.
      const auto endpoints = parse_endpoints(value);
      if (!endpoints) {
        error.assign(argument)
            .append(" needs an endpoint: version, vendors, prices or all, not \"")
            .append(value)
            .append("\"");
        return std::nullopt;
      }
      const bool close = argument == "--close";
      apply(*endpoints, [&](Misbehaviour& m) { (close ? m.close : m.not_json) = true; });
    } else {
      error = "unknown option \"" + argument + "\" (see --help)";
      return std::nullopt;
    }
  }
  // ca_file is set only by --ca-file, so its presence shows that the user asked for it.
  if (!options.https && options.ca_file) {
    error = "--ca-file is for HTTPS; drop it or drop --http";
    return std::nullopt;
  }
  return options;
}

std::string help_text() {
  // In a raw string the backslash in the last example is printed and does not join the lines, and
  // a closing parenthesis directly followed by a double quote would end the text. The ranges and
  // defaults quoted here are written out by hand, so a change to a check in the parsers needs the
  // same change here.
  return R"(Usage: valmora_local_price_api [OPTION]...

A local stand-in for the retail price service's REST API, to develop and try
valmora_rpc_server against. It listens on 127.0.0.1 only and serves:

  GET /api/version                     {"version":"..."}
  GET /api/vendor-branch               the array of vendor branches
  GET /api/product-prices/current-day  one page of today's prices

Its data is fixed: 5 companies, 30 branches in 10 cities, about 300
products in 12 categories (ids 1 to 12) with EANs, makers, distributors,
country lists, prices at most branches and some promotions; some optional
values are missing or null, and names carry non-ASCII letters. Every run
serves the same data; only the dates follow the report date (--date).

Query parameters of the prices endpoint:
  branchIds         required; comma-separated branch ids (1001 to 1006,
                    2001 to 2006, ... 5006); unknown ids match nothing, so
                    a list of unknown ids gives an empty page
  orderBy           productName (the default), price, unitPrice or ean;
                    price orders by the lowest price (a promotion's price
                    when there is one) among the listed branches, and
                    products without a price there come last
  sortOrder         asc (the default) or desc
  onlyInMyBranches  true: only products sold in at least one listed
                    branch; false (the default): every product, with an
                    empty price list where no listed branch sells it
  categoryId        only products of this category
  groupByVendor     true: one item per product and company, each with the
                    prices of that company's branches, the companies one
                    after another; false (the default): one item per product
  page              page number from 0 (default 0)
  size              items per page, 1 to 1000 (default 20)
"count" is the number of all matching items. A missing branchIds, a
malformed value (a page that is not a number, an unknown sort order) or a
parameter given twice gets status 400 with a JSON error body.

Options:
  --port N           listen on port N of 127.0.0.1 (default 0: pick a free
                     port); "listening on PORT" is printed on standard
                     output once connections are accepted
  --http             serve plain HTTP instead of HTTPS
  --ca-file PATH     write the certificate of the throw-away CA to PATH
                     (HTTPS only). Without it the file goes to a temporary
                     folder that is removed at exit; either way its path is
                     printed as "ca file PATH" before the listening line.
                     A client trusts it with SSL_CERT_FILE=PATH.
  --date YYYY-MM-DD  the report date of the prices (default: today in UTC)
  --help             show this text

HTTPS: at start the tool makes a throw-away CA and a server certificate for
localhost, 127.0.0.1 and ::1, valid for a week; the keys stay in memory.

Misbehaviour, to try a client's error handling. ENDPOINT is version,
vendors, prices or all; without "ENDPOINT=" a switch applies to all:
  --status [ENDPOINT=]CODE  answer with HTTP status CODE (200 to 599); from
                            400 on with a JSON error body, below with the
                            usual body
  --delay [ENDPOINT=]MS     wait MS milliseconds before answering
  --close ENDPOINT          send the head and half of the body, then close
                            the connection
  --not-json ENDPOINT       answer 200 with an HTML body that is not JSON
Switches may be repeated and combined, e.g.
  --status prices=503 --delay version=2000 --not-json vendors

Examples:
  valmora_local_price_api --port 8443 --ca-file /tmp/local-ca.pem
  SSL_CERT_FILE=/tmp/local-ca.pem VALMORA_BASE_URI=https://127.0.0.1:8443/ \
    valmora_rpc_server

The tool runs until it gets SIGINT or SIGTERM, then exits with status 0.
Exit status 1: bad options, or the port cannot be opened.
)";
}

}  // namespace valmora::local_price_api
