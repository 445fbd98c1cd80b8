/*
 * Parses a URL string, with an optional base, into a record by running a state machine over its
 * bytes. A position moves along the input while a shared buffer collects the current scheme, host
 * or path segment, and each state moves finished pieces into the record. The end of input is read
 * as a symbol of its own, so the state that is active there can complete its piece. States hand a
 * byte on by stepping the position back, and parse failures surface as nullopt.
 */
#include <cstddef>
#include <cstdint>

#include "host_parser.hpp"
#include "percent_encoding.hpp"
#include "url_record.hpp"

#include "valmora/base/ascii.hpp"

namespace valmora::url::detail {
namespace {

// Names what the parser expects at the current position. The relative and file states fill gaps
// from the base, and the others work from the input, apart from NoScheme, which also copies from
// an opaque base.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Lies outside 0 to 255, the range of input bytes, so no byte can be mistaken for the end.
constexpr int kEof = -1;

// Accepts both "C:" and "C|"; the Path state rewrites the second form to the first.
bool is_windows_drive_letter(std::string_view text) noexcept {
  return text.size() == 2 && ascii::is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) noexcept {
  return text.size() == 2 && ascii::is_alpha(text[0]) && text[1] == ':';
}

// The letter must be a whole segment: "C|/x" matches and "C|x" does not.
bool starts_with_windows_drive_letter(std::string_view text) noexcept {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Escapes are still undecoded in the segment buffer, so the encoded dot has to be matched as text.
bool is_single_dot_segment(std::string_view text) noexcept {
  return text == "." || ascii::equals_ignoring_case(text, "%2e");
}

bool is_double_dot_segment(std::string_view text) noexcept {
  return text == ".." || ascii::equals_ignoring_case(text, ".%2e") ||
         ascii::equals_ignoring_case(text, "%2e.") || ascii::equals_ignoring_case(text, "%2e%2e");
}

// The first segment of a serialized (non-opaque) path, without its "/".
std::string_view first_segment(std::string_view path) noexcept {
  // substr(1) on an empty view would throw, and in a noexcept function that ends the program. For
  // "/C:/dir" the result is "C:".
  if (path.empty()) return {};
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Serves one parse: run() moves the record out at the end. The input and the base are only
// referred to, so both must outlive the run.
class Parser {
 public:
  Parser(std::string_view input, const BaseUrl* base) : input_(input), base_(base) {}

  std::optional<UrlRecord> run();

 private:
  // Positions outside the input read as the end, so looking ahead with p + 1 needs no bounds
  // check.
  int at(std::ptrdiff_t k) const noexcept {
    return (k >= 0 && static_cast<std::size_t>(k) < input_.size())
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(k)])
               : kEof;
  }
  // Needs k between 0 and the input size; at the size itself the result is empty.
  std::string_view rest_from(std::ptrdiff_t k) const noexcept {
    return input_.substr(static_cast<std::size_t>(k));
  }

  // Sets the scheme and special_ together, because the delimiter, host and query rules read the
  // flag and must not see a stale one.
  void set_scheme(std::string_view scheme) {
    url_.scheme.assign(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  // Keeps a missing host distinct from an empty one, and clears the empty host that the File state
  // has put in place.
  void copy_base_host() {
    if (base_->host) {
      url_.host.emplace(*base_->host);
    } else {
      url_.host.reset();
    }
  }
  void copy_base_authority() {
    url_.username.assign(base_->username);
    url_.password.assign(base_->password);
    copy_base_host();
    url_.port = base_->port;
  }
  // The base's path and query are copied as they are, without another round of encoding.
  void copy_base_path_and_query() {
    url_.path.assign(base_->path);
    if (base_->query) {
      url_.query.emplace(*base_->query);
    } else {
      url_.query.reset();
    }
  }
  // A "?" starts the query and a "#" the fragment, from the next code point.
  bool start_query_or_fragment(int c, State& state) {
    // emplace() leaves a present but empty query and drops one copied from the base, so "?" alone
    // still replaces the base's query.
    if (c == '?') {
      url_.query.emplace();
      state = State::Query;
      return true;
    }
    if (c == '#') {
      url_.fragment.emplace();
      state = State::Fragment;
      return true;
    }
    return false;
  }
  // The code points that end the authority, and so the host and the port.
  bool ends_authority(int c) const noexcept {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  // Parses `buffer` as the URL's host and empties it; false when it is no host.
  bool take_host(std::string& buffer) {
    // Hosts of non-special schemes take the opaque route. On failure the buffer is left as it was.
    auto host = parse_host(buffer, !special_);
    if (!host) return false;
    url_.host = std::move(host);
    buffer.clear();
    return true;
  }
  // Removes the last segment: "/a/b" becomes "/a", and "/a" becomes empty. A file path that is
  // just a drive, such as "/C:", stays, so ".." cannot climb above the drive.
  void shorten_path() {
    if (url_.scheme == "file" && !url_.path.empty() &&
        url_.path.find('/', 1) == std::string::npos &&
        is_normalized_windows_drive_letter(first_segment(url_.path))) {
      return;
    }
    const std::size_t slash = url_.path.rfind('/');
    if (slash != std::string::npos) url_.path.resize(slash);
  }

  std::string_view input_;
  const BaseUrl* base_;
  UrlRecord url_;
  bool special_ = false;
};

// Each turn handles one byte or the end marker. A state that has to leave the current byte to the
// next state moves p back by one, which cancels the loop's increment.
std::optional<UrlRecord> Parser::run() {
  State state = State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  // While set, a ":" belongs to an IPv6 address and does not start the port.
  bool inside_brackets = false;
  bool password_token_seen = false;
  std::uint32_t port_value = 0;
  // Tells "h:" (no port given) from "h:0".
  bool port_digits = false;
  const auto end = static_cast<std::ptrdiff_t>(input_.size());
  // A path rarely outgrows the input and the base's path together.
  url_.path.reserve(input_.size() + (base_ != nullptr ? base_->path.size() : 0));

  // Signed, because stepping back from the first byte makes it -1 until the loop increments it.
  std::ptrdiff_t p = 0;
  // Reads the current code point again, in state `next`.
  const auto reconsume = [&state, &p](State next) {
    state = next;
    --p;
  };

  for (;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::SchemeStart:
        if (ascii::is_alpha(c)) {
          buffer.push_back(ascii::to_lower(static_cast<char>(c)));
          state = State::Scheme;
        } else {
          reconsume(State::NoScheme);
        }
        break;

      case State::Scheme:
        if (ascii::is_alpha(c) || ascii::is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii::to_lower(static_cast<char>(c)));
        } else if (c == ':') {
          set_scheme(buffer);
          buffer.clear();
          // The order of these tests matters: "file" is special too, but has states of its own. A
          // special scheme equal to the base's may still turn out to be a relative reference.
          if (url_.scheme == "file") {
            state = State::File;
          } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special_) {
            state = State::SpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            // Skips the first slash, so PathOrAuthority sees the byte after it and only has to
            // test for a second one.
            state = State::PathOrAuthority;
            ++p;
          } else {
            // No slash follows the colon, as in "mailto:x", so the rest is kept as plain text and
            // not split into segments.
            url_.opaque_path = true;
            state = State::OpaquePath;
          }
        } else {
          // Not a scheme after all: read the whole input again as a reference.
          buffer.clear();
          state = State::NoScheme;
          // The loop's increment turns this into 0, the start of the input.
          p = -1;
        }
        break;

      case State::NoScheme:
        // Without a base a relative reference has nothing to resolve against, and an opaque base
        // accepts only a reference that starts with "#".
        if (base_ == nullptr || (base_->opaque_path && c != '#')) return std::nullopt;
        if (base_->opaque_path) {
          set_scheme(base_->scheme);
          url_.opaque_path = true;
          copy_base_path_and_query();
          url_.fragment.emplace();
          state = State::Fragment;
        } else if (base_->scheme != "file") {
          reconsume(State::Relative);
        } else {
          reconsume(State::File);
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          reconsume(State::Relative);
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          reconsume(State::Path);
        }
        break;

      case State::Relative:
        // Must come before the backslash test below, which depends on special_; coming from
        // NoScheme, the scheme is not set yet.
        set_scheme(base_->scheme);
        if (c == '/' || (special_ && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          // Copies everything first, then drops what the reference replaces: an empty reference
          // keeps path and query, "#f" keeps both, "?q" replaces the query, and any other text
          // also replaces the last path segment.
          copy_base_authority();
          copy_base_path_and_query();
          if (!start_query_or_fragment(c, state) && c != kEof) {
            url_.query.reset();
            shorten_path();
            reconsume(State::Path);
          }
        }
        break;

      case State::RelativeSlash:
        if (special_ && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // One slash keeps only the base's authority. The path starts empty, and the Path state
          // writes the leading "/" itself.
          copy_base_authority();
          reconsume(State::Path);
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          reconsume(State::Authority);
        }
        break;

      case State::Authority:
        if (c == '@') {
          // The earlier "@" turned out to be part of the user information, so it is added in
          // encoded form: "a@b@h" gives the username "a%40b" and the host "h".
          if (at_sign_seen) (password_token_seen ? url_.password : url_.username).append("%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // Only the first ":" separates the two parts: "u:p:q" gives the password "p%3Aq".
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? url_.password : url_.username,
                                   static_cast<unsigned char>(b), EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (ends_authority(c)) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // Read the host from where the user information ended.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          // Host collects the same bytes again; a buffer left filled would double them.
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets) {
          // A port needs a host before it, for non-special schemes as well.
          if (buffer.empty() || !take_host(buffer)) return std::nullopt;
          state = State::Port;
        } else if (ends_authority(c)) {
          --p;
          if ((special_ && buffer.empty()) || !take_host(buffer)) return std::nullopt;
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (ascii::is_digit(c)) {
          // Saturates above the largest port, so long digit runs cannot overflow.
          port_value = port_value * 10 + static_cast<std::uint32_t>(c - '0');
          if (port_value > 65535) port_value = 65536;
          port_digits = true;
        } else if (ends_authority(c)) {
          if (port_digits) {
            if (port_value > 65535) return std::nullopt;
            const auto port = static_cast<std::uint16_t>(port_value);
            if (default_port(url_.scheme) == port) {
              url_.port.reset();
            } else {
              url_.port = port;
            }
          }
          reconsume(State::PathStart);
        } else {
          return std::nullopt;
        }
        break;

      case State::File:
        set_scheme("file");
        // A file URL starts out with an empty host that is present, which a base's host may
        // replace below.
        url_.host.emplace();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ != nullptr && base_->scheme == "file") {
          copy_base_host();
          copy_base_path_and_query();
          if (!start_query_or_fragment(c, state) && c != kEof) {
            url_.query.reset();
            // A drive letter in the reference replaces the whole base path. With the base path
            // "/D:/y", "C|/x" gives "/C:/x"; merely shortening would leave "/D:" in front.
            if (!starts_with_windows_drive_letter(rest_from(p))) {
              shorten_path();
            } else {
              url_.path.clear();
            }
            reconsume(State::Path);
          }
        } else {
          reconsume(State::Path);
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ != nullptr && base_->scheme == "file") {
            copy_base_host();
            const std::string_view base_first = first_segment(base_->path);
            // A reference such as "/x" stays on the base's drive: with "/C:/dir" it gives "/C:/x".
            // One that names its own drive does not inherit the base's.
            if (!starts_with_windows_drive_letter(rest_from(p)) &&
                is_normalized_windows_drive_letter(base_first)) {
              url_.path.push_back('/');
              url_.path.append(base_first);
            }
          }
          reconsume(State::Path);
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          // The delimiter is read again by the next state, whichever branch sets it.
          --p;
          if (is_windows_drive_letter(buffer)) {
            // The drive letter stays in the buffer as the first path segment.
            state = State::Path;
          } else if (buffer.empty()) {
            url_.host.emplace();
            state = State::PathStart;
          } else {
            if (!take_host(buffer)) return std::nullopt;
            // "localhost" and an empty host are stored alike for file URLs.
            if (*url_.host == "localhost") url_.host->clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (special_) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (!start_query_or_fragment(c, state) && c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (special_ && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special_ && c == '\\');
          if (is_double_dot_segment(buffer)) {
            shorten_path();
            // When a slash follows, the next segment brings its own "/". At the end one is added,
            // so "/a/b/.." gives "/a/" and "/a/b/../c" gives "/a/c".
            if (!slash) url_.path.push_back('/');
          } else if (is_single_dot_segment(buffer)) {
            if (!slash) url_.path.push_back('/');
          } else {
            // Only the first segment can be a drive, hence the test for an empty path; "C|" is
            // stored as "C:".
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url_.path.push_back('/');
            url_.path.append(buffer);
          }
          buffer.clear();
          start_query_or_fragment(c, state);
        } else {
          // "%" is not in the Path set, so an input "%2e" reaches the dot-segment tests unchanged.
          append_percent_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        // This break leaves only the switch; the loop goes on in the new state or stops at the
        // check below.
        if (start_query_or_fragment(c, state) || c == kEof) break;
        if (c == ' ') {
          // A space right before the query or fragment would be lost when the
          // href is parsed again, so it is kept encoded there.
          const int next = at(p + 1);
          // Of several spaces before "?" only the last is encoded, which is enough to keep the
          // others from being trailing.
          url_.path.append(next == '?' || next == '#' ? "%20" : " ");
        } else {
          append_percent_encoded(url_.path, static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#') {
          url_.fragment.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          // The query is present whenever this state is active, because the step that enters it
          // creates the query first.
          append_percent_encoded(*url_.query, static_cast<unsigned char>(c),
                                 special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        if (c != kEof) {
          append_percent_encoded(*url_.fragment, static_cast<unsigned char>(c),
                                 EncodeSet::Fragment);
        }
        break;
    }
    // Stops only once the end marker has been handled and not handed on. A state that stepped back
    // leaves p below end, so the next state still gets to see the end.
    if (p >= end) break;
  }
  return std::move(url_);
}

}  // namespace

// The comparison is case-sensitive, so it relies on the lower-casing done in the scheme states.
bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// "file" is special yet has no default port, so it returns nullopt just as unknown schemes do.
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// A null base means the input must carry its own scheme. Each call builds a new Parser, so no
// state passes from one parse to the next.
std::optional<UrlRecord> parse_url_record(std::string_view input, const BaseUrl* base) {
  return Parser(input, base).run();
}

}  // namespace valmora::url::detail
