#include "core/json/json_reader.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/json/read_errors.hpp"
#include "core/utf8.hpp"

namespace kr::core {
namespace {

// Byte classes for the string scanner: 0 = plain, 1 = quote, 2 = backslash,
// 3 = control character, 4 = start of a multi-byte UTF-8 sequence.
constexpr std::array<std::uint8_t, 256> make_string_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 3;
  t['"'] = 1;
  t['\\'] = 2;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 4;
  return t;
}
constexpr auto kStringClass = make_string_classes();

bool is_ws(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Eight bytes as one word, the first byte lowest.
std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// The first byte at or after `i` that is not plain inside a string (a quote,
// a backslash, a control character or a byte of a multi-byte sequence), or
// `n`. Eight bytes at a time: the lowest byte flagged by these tests is
// always a true one (a borrow can only flag bytes above a true one).
[[gnu::always_inline]] inline std::size_t skip_plain_string_bytes(const unsigned char* s, std::size_t i,
                                                                   std::size_t n) {
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t w = load_word(s + i);
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t slash = w ^ (kOnes * '\\');
    const std::uint64_t special = ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) |
                                  ((w - kOnes * 0x20) & ~w) | w;
    if (const std::uint64_t flags = special & kHighs) return i + static_cast<std::size_t>(std::countr_zero(flags) / 8);
  }
  while (i < n && kStringClass[s[i]] == 0) ++i;
  return i;
}

// The value of the digits in the eight bytes of `w`, which must all be digits.
[[gnu::always_inline]] inline std::uint64_t digits_value(std::uint64_t w) {
  w -= 0x3030303030303030;
  w = (w * 10) + (w >> 8);
  return (((w & 0x000000FF000000FF) * (100 + (1000000ull << 32))) +
          (((w >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32)))) >>
         32;
}

// The run of digits at the start of the eight bytes at `p` when it ends
// inside them: its length (0 to 7) and value. False when all eight are digits.
// Only the lowest byte that these tests flag matters, and it is a true one:
// a carry can only reach bytes after the first non-digit.
[[gnu::always_inline]] inline bool short_digit_run(const unsigned char* p, unsigned& count, std::uint64_t& value) {
  const std::uint64_t w = load_word(p);
  const std::uint64_t x = w ^ (kOnes * '0');  // digits become 0 to 9
  const std::uint64_t non_digit = ((x + kOnes * (128 - 10)) | x) & kHighs;
  if (!non_digit) return false;
  count = static_cast<unsigned>(std::countr_zero(non_digit) / 8);
  // The run moved to the end of the word, '0' bytes before it.
  value = count == 0 ? 0 : digits_value((w << (8 * (8 - count))) | ((kOnes * '0') >> (8 * count)));
  return true;
}

// When the eight bytes at `p` are all digits, their value.
[[gnu::always_inline]] inline bool eight_digits(const unsigned char* p, std::uint64_t& value) {
  const std::uint64_t w = load_word(p);
  if ((((w & 0xF0F0F0F0F0F0F0F0) | (((w + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4))) != 0x3333333333333333)
    return false;
  value = digits_value(w);
  return true;
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Finds a key among the members of the object being read, from `base` on,
// in constant time however wide the object grows: up to kScannedMembers
// members a scan, past them an open-addressing table of member positions.
class MemberIndex {
 public:
  using Members = std::vector<std::pair<std::string, Json>>;

  // The position of `key` among members[base...], or members.size() (where
  // the caller appends it) after noting it there.
  std::size_t find_or_add(std::string_view key, const Members& members, std::size_t base) {
    const std::size_t count = members.size() - base;
    if (slots_.empty()) {
      for (std::size_t k = base; k < members.size(); ++k)
        if (members[k].first == key) return k;
      if (count + 1 > kScannedMembers) rebuild(members, base, count + 1);
      else return members.size();
    } else {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = hash(key) & mask; slots_[i] != 0; i = (i + 1) & mask)
        if (members[base + slots_[i] - 1].first == key) return base + slots_[i] - 1;
      if ((count + 1) * 2 > slots_.size()) rebuild(members, base, count + 1);
    }
    place(key, count);
    return members.size();
  }

 private:
  static constexpr std::size_t kScannedMembers = 32;

  static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

  // Room for `wanted` members at most half full, holding the `count`
  // members from `base` (whose keys differ).
  void rebuild(const Members& members, std::size_t base, std::size_t wanted) {
    slots_.assign(std::bit_ceil(wanted * 4), 0);
    for (std::size_t k = base; k < members.size(); ++k) place(members[k].first, k - base);
  }

  void place(std::string_view key, std::size_t position) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash(key) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(position + 1);
  }

  std::vector<std::uint32_t> slots_;  // member position + 1; 0 is free
};

}  // namespace

double JsonNumber::as_f64() const {
  switch (kind) {
    case Kind::Unsigned: return static_cast<double>(u);
    case Kind::Signed: return static_cast<double>(i);
    case Kind::Float: return f;
  }
  return f;
}

Json JsonNumber::to_json() const {
  switch (kind) {
    case Kind::Unsigned: return Json(u);
    case Kind::Signed: return Json(i);
    case Kind::Float: return Json(f);
  }
  return Json(f);
}

std::string JsonNumber::describe() const {
  switch (kind) {
    case Kind::Unsigned: return "integer `" + std::to_string(u) + "`";
    case Kind::Signed: return "integer `" + std::to_string(i) + "`";
    case Kind::Float: return describe_float(f);
  }
  return describe_float(f);
}

JsonReader::JsonReader(std::string_view text, int max_depth)
    : text_(text), remaining_depth_(std::clamp(max_depth, 1, kJsonMaxDepth)) {}

JsonError JsonReader::error_at_offset(std::string message, std::size_t offset) const {
  offset = std::min(offset, text_.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  const char* base = text_.data();
  const char* p = base;
  const char* end = base + offset;
  // An empty view may hold no pointer at all, which memchr must not see.
  while (p != end) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!nl) break;
    ++line;
    p = static_cast<const char*>(nl) + 1;
    line_start = static_cast<std::size_t>(p - base);
  }
  return JsonError{std::move(message), line, offset - line_start};
}

JsonError JsonReader::error_at_last(std::string message) const {
  return error_at_offset(std::move(message), pos_);
}

JsonError JsonReader::error_at_next(std::string message) const {
  return error_at_offset(std::move(message), pos_ + 1);
}

[[gnu::always_inline]] inline void JsonReader::skip_whitespace() {
  while (pos_ < text_.size() && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

Result<void, JsonError> JsonReader::enter(std::size_t bracket_offset) {
  if (--remaining_depth_ == 0) {
    ++remaining_depth_;
    return fail(error_at_offset("recursion limit exceeded", bracket_offset + 1));
  }
  return {};
}

Result<JsonReader::Token, JsonError> JsonReader::peek() {
  skip_whitespace();
  if (pos_ >= text_.size()) return Token::End;
  switch (text_[pos_]) {
    case '{': return Token::Object;
    case '[': return Token::Array;
    case '"': return Token::String;
    case 't': return Token::True;
    case 'f': return Token::False;
    case 'n': return Token::Null;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return Token::Number;
    default:
      return fail(error_at_next("expected value"));
  }
}

Result<void, JsonError> JsonReader::begin_container(Token kind, std::string_view expected) {
  KR_TRY_ASSIGN(Token t, peek());
  if (t == Token::End) return fail(error_at_next("EOF while parsing a value"));
  if (t != kind) return fail(invalid_type(expected));
  KR_TRY(enter(pos_));
  ++pos_;
  first_[++level_] = true;
  return {};
}

Result<void, JsonError> JsonReader::begin_object() { return begin_container(Token::Object, "a map"); }

Result<std::optional<std::string_view>, JsonError> JsonReader::next_key() {
  skip_whitespace();
  if (pos_ >= text_.size()) return fail(error_at_next("EOF while parsing an object"));
  char c = text_[pos_];
  if (c == '}') {
    ++pos_;
    --level_;
    leave();
    return std::optional<std::string_view>{};
  }
  if (!first_[level_]) {
    if (c != ',') return fail(error_at_next("expected `,` or `}`"));
    ++pos_;
    skip_whitespace();
    if (pos_ >= text_.size()) return fail(error_at_next("EOF while parsing a value"));
    c = text_[pos_];
    if (c == '}') return fail(error_at_next("trailing comma"));
  }
  first_[level_] = false;
  if (c != '"') return fail(error_at_next("key must be a string"));
  KR_TRY_ASSIGN(std::string_view key, scan_string());
  skip_whitespace();
  if (pos_ >= text_.size()) return fail(error_at_next("EOF while parsing an object"));
  if (text_[pos_] != ':') return fail(error_at_next("expected `:`"));
  ++pos_;
  return std::optional<std::string_view>{key};
}

Result<void, JsonError> JsonReader::begin_array() { return begin_container(Token::Array, "a sequence"); }

Result<bool, JsonError> JsonReader::next_element() {
  skip_whitespace();
  if (pos_ >= text_.size()) return fail(error_at_next("EOF while parsing a list"));
  char c = text_[pos_];
  if (c == ']') {
    ++pos_;
    --level_;
    leave();
    return false;
  }
  if (!first_[level_]) {
    if (c != ',') return fail(error_at_next("expected `,` or `]`"));
    ++pos_;
    skip_whitespace();
    if (pos_ >= text_.size()) return fail(error_at_next("EOF while parsing a value"));
    if (text_[pos_] == ']') return fail(error_at_next("trailing comma"));
  }
  first_[level_] = false;
  return true;
}

Result<void, JsonError> JsonReader::check_utf8(std::size_t& i) {
  // `i` is at a byte >= 0x80; on success it is moved past the sequence.
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t n = text_.size();
  const unsigned char b0 = s[i];
  std::size_t len;
  std::uint32_t min;
  std::uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return fail(error_at_offset("invalid unicode code point", i + 1));
  }
  if (i + len > n) {
    // A sequence cut by the end of the text.
    for (std::size_t k = 1; i + k < n; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return fail(error_at_offset("invalid unicode code point", i + 1));
    return fail(error_at_offset("EOF while parsing a string", n));
  }
  for (std::size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return fail(error_at_offset("invalid unicode code point", i + 1));
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return fail(error_at_offset("invalid unicode code point", i + 1));
  i += len;
  return {};
}

Result<std::string_view, JsonError> JsonReader::scan_string() {
  // At the opening quote.
  const std::size_t start = ++pos_;
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t n = text_.size();
  std::size_t i = start;
  while (true) {
    i = skip_plain_string_bytes(s, i, n);
    if (i >= n) {
      pos_ = n;
      return fail(error_at_last("EOF while parsing a string"));
    }
    switch (kStringClass[s[i]]) {
      case 1:
        pos_ = i + 1;
        return text_.substr(start, i - start);
      case 2:
        return unescape_rest(start, i);
      case 3:
        pos_ = i;
        return fail(error_at_next("control character (\\u0000-\\u001F) found while parsing a string"));
      default:
        KR_TRY(check_utf8(i));
    }
  }
}

Result<std::string_view, JsonError> JsonReader::unescape_rest(std::size_t start, std::size_t run_end) {
  scratch_.assign(text_.data() + start, run_end - start);
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t n = text_.size();
  std::size_t i = run_end;
  auto read_hex4 = [&](std::uint32_t& out) -> Result<void, JsonError> {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (i >= n) {
        pos_ = n;
        return fail(error_at_last("EOF while parsing a string"));
      }
      int h = hex_value(s[i]);
      if (h < 0) {
        pos_ = i;
        return fail(error_at_next("invalid escape"));
      }
      out = (out << 4) | static_cast<std::uint32_t>(h);
      ++i;
    }
    return {};
  };
  while (true) {
    std::size_t run = i;
    i = skip_plain_string_bytes(s, i, n);
    scratch_.append(text_.data() + run, i - run);
    if (i >= n) {
      pos_ = n;
      return fail(error_at_last("EOF while parsing a string"));
    }
    switch (kStringClass[s[i]]) {
      case 1:
        pos_ = i + 1;
        return std::string_view(scratch_);
      case 3:
        pos_ = i;
        return fail(error_at_next("control character (\\u0000-\\u001F) found while parsing a string"));
      case 4: {
        std::size_t seq = i;
        KR_TRY(check_utf8(i));
        scratch_.append(text_.data() + seq, i - seq);
        break;
      }
      default: {  // backslash
        ++i;
        if (i >= n) {
          pos_ = n;
          return fail(error_at_last("EOF while parsing a string"));
        }
        const unsigned char e = s[i++];
        switch (e) {
          case '"': scratch_.push_back('"'); break;
          case '\\': scratch_.push_back('\\'); break;
          case '/': scratch_.push_back('/'); break;
          case 'b': scratch_.push_back('\b'); break;
          case 'f': scratch_.push_back('\f'); break;
          case 'n': scratch_.push_back('\n'); break;
          case 'r': scratch_.push_back('\r'); break;
          case 't': scratch_.push_back('\t'); break;
          case 'u': {
            std::uint32_t cp;
            KR_TRY(read_hex4(cp));
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
              pos_ = i;
              return fail(error_at_last("lone trailing surrogate in hex escape"));
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (i + 1 >= n || s[i] != '\\' || s[i + 1] != 'u') {
                pos_ = std::min(i, n);
                if (i >= n) return fail(error_at_last("EOF while parsing a string"));
                return fail(error_at_next("unexpected end of hex escape"));
              }
              i += 2;
              std::uint32_t low;
              KR_TRY(read_hex4(low));
              if (low < 0xDC00 || low > 0xDFFF) {
                pos_ = i;
                return fail(error_at_last("lone leading surrogate in hex escape"));
              }
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(scratch_, cp);
            break;
          }
          default:
            pos_ = i - 1;
            return fail(error_at_next("invalid escape"));
        }
      }
    }
  }
}

Result<JsonNumber, JsonError> JsonReader::scan_number() {
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t n = text_.size();
  const std::size_t start = pos_;
  std::size_t i = pos_;
  const bool negative = s[i] == '-';
  if (negative) ++i;
  if (i >= n) {
    pos_ = n;
    return fail(error_at_last("EOF while parsing a value"));
  }
  if (!is_digit(s[i])) {
    pos_ = i;
    return fail(error_at_next("invalid number"));
  }
  std::uint64_t mantissa = 0;
  bool overflow = false;
  const std::size_t int_start = i;
  if (s[i] == '0') {
    ++i;
    if (i < n && is_digit(s[i])) {
      pos_ = i;
      return fail(error_at_next("invalid number"));
    }
  } else {
    // Nineteen digits always fit; only longer runs need the overflow check.
    unsigned count;
    std::uint64_t run;
    if (i + 8 <= n && short_digit_run(s + i, count, run)) {
      mantissa = run;
      i += count;
    } else {
      const std::size_t unchecked_end = std::min(n, i + 19);
      std::uint64_t eight;
      while (i + 8 <= unchecked_end && eight_digits(s + i, eight)) mantissa = mantissa * 100'000'000 + eight, i += 8;
      while (i < unchecked_end && is_digit(s[i])) mantissa = mantissa * 10 + (s[i++] - '0');
      while (i < n && is_digit(s[i])) {
        const std::uint64_t d = s[i] - '0';
        if (mantissa > (UINT64_MAX - d) / 10) overflow = true;
        else mantissa = mantissa * 10 + d;
        ++i;
      }
    }
  }
  const std::size_t int_end = i;
  const bool integer_part_zero = mantissa == 0 && !overflow;
  std::size_t fraction_digits = 0;
  bool is_float = false;
  if (i < n && s[i] == '.') {
    is_float = true;
    ++i;
    if (i >= n) {
      pos_ = n;
      return fail(error_at_last("EOF while parsing a value"));
    }
    if (!is_digit(s[i])) {
      pos_ = i;
      return fail(error_at_next("invalid number"));
    }
    // The fraction's digits continue the mantissa while it surely fits (below
    // 10^18 before each digit), for the exact conversion below; the rest are
    // only skipped.
    constexpr std::uint64_t kRoom = 1'000'000'000'000'000'000;
    static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10'000, 100'000, 1'000'000, 10'000'000};
    unsigned count;
    std::uint64_t run;
    if (i + 8 <= n && mantissa < kRoom / 100'000'000 && !overflow && short_digit_run(s + i, count, run)) {
      mantissa = mantissa * kScale[count] + run;
      fraction_digits += count;
      i += count;
    } else {
      std::uint64_t eight;
      while (i + 8 <= n && mantissa < kRoom / 100'000'000 && !overflow && eight_digits(s + i, eight)) {
        mantissa = mantissa * 100'000'000 + eight;
        fraction_digits += 8;
        i += 8;
      }
      while (i < n && is_digit(s[i]) && mantissa < kRoom && !overflow) {
        mantissa = mantissa * 10 + (s[i++] - '0');
        ++fraction_digits;
      }
      if (i < n && is_digit(s[i])) overflow = true;
      while (i < n && is_digit(s[i])) ++i;
    }
  }
  long long written_exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    is_float = true;
    ++i;
    bool exponent_negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    if (i >= n) {
      pos_ = n;
      return fail(error_at_last("EOF while parsing a value"));
    }
    if (!is_digit(s[i])) {
      pos_ = i;
      return fail(error_at_next("invalid number"));
    }
    while (i < n && is_digit(s[i])) {
      if (written_exponent < 100000) written_exponent = written_exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (exponent_negative) written_exponent = -written_exponent;
  }
  pos_ = i;
  JsonNumber num;
  if (is_float && !overflow && mantissa <= (std::uint64_t{1} << 53)) {
    // Every digit is in a mantissa that a double holds exactly, and a power
    // of ten up to 1e22 is exact as well: one multiplication or division
    // gives the correctly rounded value, the one from_chars would give.
    static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round to double");
    const long long e10 = written_exponent - static_cast<long long>(fraction_digits);
    if (e10 >= -22 && e10 <= 22) {
      static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      const double m = static_cast<double>(mantissa);
      const double value = e10 < 0 ? m / kPowers[-e10] : m * kPowers[e10];
      num.kind = JsonNumber::Kind::Float;
      num.f = negative ? -value : value;
      return num;
    }
  }
#if defined(__x86_64__)
  if (is_float && !overflow) {
    // Up to 19 digits fit the 64-bit significand of the x87 extended format,
    // and so does 10^k for k <= 27. One operation rounds the exact value to
    // 64 bits; rounding that to a double gives the correctly rounded double
    // unless the first rounding landed exactly halfway between two doubles
    // (the low 11 of the 64 bits are 10000000000), which from_chars decides.
    static_assert(std::numeric_limits<long double>::digits == 64);
    const long long e10 = written_exponent - static_cast<long long>(fraction_digits);
    if (e10 >= -27 && e10 <= 27) {
      static constexpr long double kPowers[] = {
          1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
          1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
      const long double m = static_cast<long double>(mantissa);
      const long double wide = e10 < 0 ? m / kPowers[-e10] : m * kPowers[e10];
      std::uint64_t significand;
      std::memcpy(&significand, &wide, sizeof significand);
      if ((significand & 0x7FF) != 0x400) {
        const double value = static_cast<double>(wide);
        num.kind = JsonNumber::Kind::Float;
        num.f = negative ? -value : value;
        return num;
      }
    }
  }
#endif
  if (!is_float && !overflow) {
    if (!negative) {
      num.kind = JsonNumber::Kind::Unsigned;
      num.u = mantissa;
      return num;
    }
    if (mantissa != 0 && mantissa <= (std::uint64_t{1} << 63)) {
      num.kind = JsonNumber::Kind::Signed;
      num.i = mantissa == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(mantissa);
      return num;
    }
    if (mantissa == 0) {
      num.kind = JsonNumber::Kind::Float;
      num.f = -0.0;
      return num;
    }
  }
  num.kind = JsonNumber::Kind::Float;
  const char* first = text_.data() + (negative ? start + 1 : start);
  const char* last = text_.data() + i;
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the decimal point's place:
    // digits before the point plus the exponent.
    long long magnitude = static_cast<long long>(int_end - int_start);
    if (integer_part_zero) {
      // "0.000ddd": count the leading zeros of the fraction.
      std::size_t k = int_end + 1;
      while (k < i && s[k] == '0') { --magnitude; ++k; }
      --magnitude;
    }
    const char* e = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
    if (e != last) {
      long long exponent = 0;
      const char* q = e + 1;
      bool exp_negative = false;
      if (*q == '+' || *q == '-') exp_negative = *q++ == '-';
      for (; q < last && exponent < 100000; ++q) exponent = exponent * 10 + (*q - '0');
      magnitude += exp_negative ? -exponent : exponent;
    }
    if (magnitude > 0) {
      pos_ = start;
      return fail(error_at_offset("number out of range", i));
    }
    value = 0.0;
  } else if (ec != std::errc() || ptr != last) {
    return fail(error_at_offset("invalid number", i));
  }
  num.f = negative ? -value : value;
  return num;
}

Result<void, JsonError> JsonReader::scan_literal(std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (pos_ + k >= text_.size()) {
      pos_ = text_.size();
      return fail(error_at_last("EOF while parsing a value"));
    }
    if (text_[pos_ + k] != word[k]) {
      pos_ += k;
      return fail(error_at_next("expected ident"));
    }
  }
  pos_ += word.size();
  return {};
}

Result<void, JsonError> JsonReader::parse_into(Json& out) {
  skip_whitespace();
  if (pos_ >= text_.size()) return fail(error_at_next("EOF while parsing a value"));
  switch (text_[pos_]) {
    case '{': {
      KR_TRY(begin_object());
      // Members are collected on a stack shared by all levels and moved into
      // an object of exactly the right size once its closing brace is read.
      const std::size_t base = member_stack_.size();
      MemberIndex index;
      while (true) {
        KR_TRY_ASSIGN(auto key, next_key());
        if (!key) break;
        // A repeated key keeps its first place and takes the later value.
        const std::size_t slot = index.find_or_add(*key, member_stack_, base);
        if (slot == member_stack_.size()) member_stack_.emplace_back(std::string(*key), nullptr);
        Json value;
        KR_TRY(parse_into(value));
        member_stack_[slot].second = std::move(value);
      }
      out = Json::object();
      auto& members = *out.get_ptr<Json::object_t*>();
      members.reserve(member_stack_.size() - base);
      for (std::size_t k = base; k < member_stack_.size(); ++k)
        members.emplace_back(std::move(member_stack_[k].first), std::move(member_stack_[k].second));
      member_stack_.resize(base);
      return {};
    }
    case '[': {
      KR_TRY(begin_array());
      const std::size_t base = element_stack_.size();
      while (true) {
        KR_TRY_ASSIGN(bool more, next_element());
        if (!more) break;
        Json element;
        KR_TRY(parse_into(element));
        element_stack_.push_back(std::move(element));
      }
      out = Json::array();
      auto& elements = *out.get_ptr<Json::array_t*>();
      elements.reserve(element_stack_.size() - base);
      for (std::size_t k = base; k < element_stack_.size(); ++k) elements.push_back(std::move(element_stack_[k]));
      element_stack_.resize(base);
      return {};
    }
    case '"': {
      KR_TRY_ASSIGN(std::string_view s, scan_string());
      out = std::string(s);
      return {};
    }
    case 't': KR_TRY(scan_literal("true")); out = true; return {};
    case 'f': KR_TRY(scan_literal("false")); out = false; return {};
    case 'n': KR_TRY(scan_literal("null")); out = nullptr; return {};
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      KR_TRY_ASSIGN(JsonNumber num, scan_number());
      out = num.to_json();
      return {};
    }
    default:
      return fail(error_at_next("expected value"));
  }
}

Result<void, JsonError> JsonReader::skip_any() {
  skip_whitespace();
  if (pos_ >= text_.size()) return fail(error_at_next("EOF while parsing a value"));
  switch (text_[pos_]) {
    case '{': {
      KR_TRY(begin_object());
      while (true) {
        KR_TRY_ASSIGN(auto key, next_key());
        if (!key) return {};
        KR_TRY(skip_any());
      }
    }
    case '[': {
      KR_TRY(begin_array());
      while (true) {
        KR_TRY_ASSIGN(bool more, next_element());
        if (!more) return {};
        KR_TRY(skip_any());
      }
    }
    case '"': KR_TRY(scan_string()); return {};
    case 't': return scan_literal("true");
    case 'f': return scan_literal("false");
    case 'n': return scan_literal("null");
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      KR_TRY(scan_number());
      return {};
    default:
      return fail(error_at_next("expected value"));
  }
}

Result<Json, JsonError> JsonReader::read_value() {
  Json out;
  KR_TRY(parse_into(out));
  return out;
}

Result<void, JsonError> JsonReader::skip_value() { return skip_any(); }

JsonError JsonReader::invalid_type(std::string_view expected) {
  auto token = peek();
  if (!token) return token.error();
  std::string found;
  switch (*token) {
    case Token::End: return error_at_next("EOF while parsing a value");
    case Token::Null: found = "null"; break;
    case Token::True: found = "boolean `true`"; break;
    case Token::False: found = "boolean `false`"; break;
    case Token::Number: {
      auto num = scan_number();
      if (!num) return num.error();
      return error_at_last(invalid_type_found(num->describe(), expected).message);
    }
    case Token::String: {
      auto s = scan_string();
      if (!s) return s.error();
      return error_at_last(invalid_type_found(describe_string(*s), expected).message);
    }
    case Token::Array: found = "sequence"; break;
    case Token::Object: found = "map"; break;
  }
  if (auto skipped = skip_any(); !skipped) return skipped.error();
  return error_at_last(invalid_type_found(found, expected).message);
}

Result<std::string_view, JsonError> JsonReader::read_string() {
  KR_TRY_ASSIGN(Token t, peek());
  if (t == Token::End) return fail(error_at_next("EOF while parsing a value"));
  if (t != Token::String) return fail(invalid_type("a string"));
  return scan_string();
}

Result<std::string, JsonError> JsonReader::read_string_owned() {
  KR_TRY_ASSIGN(std::string_view s, read_string());
  return std::string(s);
}

Result<JsonNumber, JsonError> JsonReader::next_number(std::string_view expected) {
  KR_TRY_ASSIGN(Token t, peek());
  if (t == Token::End) return fail(error_at_next("EOF while parsing a value"));
  if (t != Token::Number) return fail(invalid_type(expected));
  return scan_number();
}

Result<JsonNumber, JsonError> JsonReader::read_number() { return next_number("a number"); }

Result<bool, JsonError> JsonReader::read_bool() {
  KR_TRY_ASSIGN(Token t, peek());
  if (t == Token::End) return fail(error_at_next("EOF while parsing a value"));
  if (t == Token::True) {
    KR_TRY(scan_literal("true"));
    return true;
  }
  if (t == Token::False) {
    KR_TRY(scan_literal("false"));
    return false;
  }
  return fail(invalid_type("a boolean"));
}

Result<void, JsonError> JsonReader::read_null() {
  KR_TRY_ASSIGN(Token t, peek());
  if (t == Token::End) return fail(error_at_next("EOF while parsing a value"));
  if (t != Token::Null) return fail(invalid_type("null"));
  return scan_literal("null");
}

Result<bool, JsonError> JsonReader::take_null() {
  KR_TRY_ASSIGN(Token t, peek());
  if (t != Token::Null) return false;
  KR_TRY(scan_literal("null"));
  return true;
}

Result<double, JsonError> JsonReader::read_f64() {
  KR_TRY_ASSIGN(JsonNumber num, next_number("f64"));
  return num.as_f64();
}

Result<std::uint64_t, JsonError> JsonReader::read_u64() {
  KR_TRY_ASSIGN(JsonNumber num, next_number("u64"));
  if (num.kind == JsonNumber::Kind::Unsigned) return num.u;
  if (num.kind == JsonNumber::Kind::Signed)
    return fail(error_at_last(invalid_value(num.describe(), "u64").message));
  return fail(error_at_last(invalid_type_found(num.describe(), "u64").message));
}

Result<std::uint32_t, JsonError> JsonReader::read_u32() {
  KR_TRY_ASSIGN(JsonNumber num, next_number("u32"));
  if (num.kind == JsonNumber::Kind::Unsigned && num.u <= UINT32_MAX)
    return static_cast<std::uint32_t>(num.u);
  if (num.kind == JsonNumber::Kind::Float)
    return fail(error_at_last(invalid_type_found(num.describe(), "u32").message));
  return fail(error_at_last(invalid_value(num.describe(), "u32").message));
}

Result<std::int64_t, JsonError> JsonReader::read_i64() {
  KR_TRY_ASSIGN(JsonNumber num, next_number("i64"));
  if (num.kind == JsonNumber::Kind::Signed) return num.i;
  if (num.kind == JsonNumber::Kind::Unsigned && num.u <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(num.u);
  if (num.kind == JsonNumber::Kind::Float)
    return fail(error_at_last(invalid_type_found(num.describe(), "i64").message));
  return fail(error_at_last(invalid_value(num.describe(), "i64").message));
}

Result<void, JsonError> JsonReader::finish() {
  skip_whitespace();
  if (pos_ < text_.size()) return fail(error_at_next("trailing characters"));
  return {};
}

Result<Json, JsonError> parse_json(std::string_view text) {
  JsonReader reader(text);
  KR_TRY_ASSIGN(Json value, reader.read_value());
  KR_TRY(reader.finish());
  return value;
}

}  // namespace kr::core
