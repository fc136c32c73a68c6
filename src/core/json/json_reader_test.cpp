#include "core/json/json_reader.hpp"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"

namespace kr::core {
namespace {

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Parse a text and describe the outcome: the compact value, or the error.
std::string outcome(std::string_view text) {
  auto v = parse_json(text);
  if (!v) return "error: " + v.error().display();
  return write_json_compact(*v);
}

TEST(JsonReader, ParsePolicy) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"   \n ", "error: EOF while parsing a value at line 2 column 1"},
      {"{", "error: EOF while parsing an object at line 1 column 1"},
      {"[1,", "error: EOF while parsing a value at line 1 column 3"},
      {"\"abc", "error: EOF while parsing a string at line 1 column 4"},
      {"{} x", "error: trailing characters at line 1 column 4"},
      {"[1]\n\n  2", "error: trailing characters at line 3 column 3"},
      {"{\"a\":1,}", "error: trailing comma at line 1 column 8"},
      {"[1 2]", "error: expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "error: expected `:` at line 1 column 6"},
      {"{1:2}", "error: key must be a string at line 1 column 2"},
      {"tru", "error: EOF while parsing a value at line 1 column 3"},
      {"trux", "error: expected ident at line 1 column 4"},
      {"\xEF\xBB\xBF{}", "error: expected value at line 1 column 1"},
      {"01", "error: invalid number at line 1 column 2"},
      {"-", "error: EOF while parsing a value at line 1 column 1"},
      {"1e400", "error: number out of range at line 1 column 5"},
      {"\"a\x01\"", "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "error: invalid escape at line 1 column 3"},
      {"\"\xC3\"", "error: invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "error: invalid unicode code point at line 1 column 2"},
      {"\"\xF8\x88\x80\x80\x80\"", "error: invalid unicode code point at line 1 column 2"},
      {"\"\\ud800\"", "error: unexpected end of hex escape at line 1 column 8"},
      // Duplicate keys: first place, last value.
      {R"({"b":1,"a":2,"b":3})", R"({"b":3,"a":2})"},
      {R"({"x":{"y":1},"x":{"z":2}})", R"({"x":{"z":2}})"},
      // Number kinds.
      {"[0, 7, -7, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
       "[0,7,-7,18446744073709551615,1.8446744073709552e19,-9223372036854775808,-9.223372036854776e18]"},
      {"[1.0, -0, 1e2, 2.5E-7, 1e-400]", "[1.0,-0.0,100.0,2.5e-7,0.0]"},
      {"\"\\u00e9\\ud83d\\ude00\\/\"", "\"\xC3\xA9\xF0\x9F\x98\x80/\""},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << "input: " << c.text;
}

TEST(JsonReader, NumberKindsAreKept) {
  auto v = parse_json("[1, -1, 1.0]");
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)[0].is_number_unsigned());
  EXPECT_TRUE((*v)[1].is_number_integer() && !(*v)[1].is_number_unsigned());
  EXPECT_TRUE((*v)[2].is_number_float());
}

TEST(JsonReader, DepthLimit) {
  EXPECT_TRUE(parse_json(nested(127)));
  auto deep = parse_json(nested(128));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().display(), "recursion limit exceeded at line 1 column 128");
  // Objects count the same way, mixed with arrays.
  std::string mixed;
  for (int i = 0; i < 64; ++i) mixed += "{\"k\":[";
  for (int i = 0; i < 64; ++i) mixed += "]}";
  auto m = parse_json(mixed);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message, "recursion limit exceeded");
}

TEST(JsonReader, PullInterface) {
  JsonReader r(R"( {"a": [1, 2.5, "x"], "b": true, "a": null, "c": {"d": [[]]}} )");
  ASSERT_TRUE(r.begin_object());
  std::vector<std::string> keys;
  while (true) {
    auto key = r.next_key();
    ASSERT_TRUE(key) << key.error().display();
    if (!*key) break;
    keys.emplace_back(**key);
    if (**key == "a" && keys.size() == 1) {
      ASSERT_TRUE(r.begin_array());
      ASSERT_TRUE(*r.next_element());
      EXPECT_EQ(r.read_u32().value(), 1u);
      ASSERT_TRUE(*r.next_element());
      EXPECT_EQ(r.read_f64().value(), 2.5);
      ASSERT_TRUE(*r.next_element());
      EXPECT_EQ(r.read_string().value(), "x");
      EXPECT_FALSE(*r.next_element());
    } else {
      ASSERT_TRUE(r.skip_value());
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "a", "c"}));
  EXPECT_TRUE(r.finish());
}

TEST(JsonReader, TypedReadErrorsCarryPositions) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"\"x\"", "invalid type: string \"x\", expected u32 at line 1 column 3"},
      {"1.5", "invalid type: floating point `1.5`, expected u32 at line 1 column 3"},
      {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"[1]", "invalid type: sequence, expected u32 at line 1 column 3"},
      {"{\"a\": 1}", "invalid type: map, expected u32 at line 1 column 8"},
      {"null", "invalid type: null, expected u32 at line 1 column 4"},
  };
  for (const auto& c : cases) {
    JsonReader r(c.text);
    auto v = r.read_u32();
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error().display(), c.expected);
  }
  JsonReader r("[tru]");
  ASSERT_TRUE(r.begin_array());
  ASSERT_TRUE(*r.next_element());
  EXPECT_EQ(r.invalid_type("f64").display(), "expected ident at line 1 column 5");
}

TEST(JsonReader, StringViewsSurviveEscapes) {
  JsonReader r(R"(["plain", "esc\"aped", "caf\u00e9"])");
  ASSERT_TRUE(r.begin_array());
  std::vector<std::string> out;
  while (*r.next_element()) out.emplace_back(r.read_string().value());
  EXPECT_EQ(out, (std::vector<std::string>{"plain", "esc\"aped", "caf\xC3\xA9"}));
}

// Every float token reads to the value from_chars gives, bit for bit: the
// digits of short and long mantissas, fractions, exponents, the limits of
// the exact conversion (2^53, 1e22) and values just past them.
TEST(JsonReader, FloatsReadLikeFromChars) {
  std::mt19937_64 random(7);
  std::vector<std::string> tokens = {"9007199254740992.0", "9007199254740993.0", "9007199254740991e1",
                                     "1e22", "1e23", "1.5e-22", "1.5e-23", "0.1", "0.30000000000000004",
                                     "123456789012345678901234.5", "0.000000000000000000000000001",
                                     "1700000000007.6377", "84220.31886836425", "-0.0", "-2.5e-3", "4e-320",
                                     "9007199254740993.0000000001", "9007199254740992.9999999999",
                                     "18014398509481985.0", "1.8014398509481985e16", "123456789012345678.9e-27",
                                     "9999999999999999999e27", "9999999999999999999e-27", "12345678901234567890.0"};
  for (int k = 0; k < 100000; ++k) {
    std::string t = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 20);
    const int point = static_cast<int>(random() % (digits + 1));
    t += std::to_string(1 + random() % 9);
    for (int d = 1; d < digits; ++d) {
      if (d == point) t += ".";
      t += std::to_string(random() % 10);
    }
    if (point == 0 || point >= digits) t += ".5";
    if (random() % 3 == 0) t += (random() % 2 ? "e-" : "e") + std::to_string(random() % 30);
    tokens.push_back(t);
  }
  for (int k = 0; k < 20000; ++k) {
    const double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    std::string t;
    append_json_float(t, v);
    tokens.push_back(t);
  }
  for (const std::string& t : tokens) {
    const bool negative = t[0] == '-';
    double expected = 0;
    std::from_chars(t.data() + negative, t.data() + t.size(), expected);
    if (negative) expected = -expected;
    // Alone, and followed by more text (the scanner reads words at a time).
    for (const std::string& text : {t, t + ",\"next\": 12345678", t + ":/ 12345678"}) {
      JsonReader reader(text);
      auto read = reader.read_f64();
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << text;
    }
  }
}

// Integers of every length keep their exact value, up to the largest u64.
TEST(JsonReader, IntegersOfEveryLength) {
  std::mt19937_64 random(11);
  for (int k = 0; k < 20000; ++k) {
    const std::uint64_t v = random() >> (random() % 64);
    for (const std::string& text : {std::to_string(v), std::to_string(v) + "]       ", std::to_string(v) + ":/ 1234567"}) {
      JsonReader reader(text);
      auto read = reader.read_u64();
      ASSERT_TRUE(read) << text << ": " << read.error().display();
      EXPECT_EQ(*read, v);
    }
  }
}

// The string scanner finds a quote, an escape, a control character or a
// multi-byte sequence wherever it stands, also past several plain words.
TEST(JsonReader, StringSpecialsAtEveryOffset) {
  for (std::size_t k = 0; k < 20; ++k) {
    const std::string a(k, 'a');
    const std::string col = std::to_string(k + 2);
    auto read = [](const std::string& text) -> std::string {
      JsonReader reader(text);
      auto s = reader.read_string();
      return s ? "ok " + std::string(*s) : s.error().display();
    };
    EXPECT_EQ(read("\"" + a + "\"bbbbbbbbbb\""), "ok " + a) << k;
    EXPECT_EQ(read("\"" + a + "\\nbbbbbbbbbb\""), "ok " + a + "\nbbbbbbbbbb") << k;
    EXPECT_EQ(read("\"" + a + "\xC3\xA9" "bbbbbbbbbb\""), "ok " + a + "\xC3\xA9" "bbbbbbbbbb") << k;
    EXPECT_EQ(read("\"" + a + "\x01" "bbbbbbbbbb\""),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + col)
        << k;
    EXPECT_EQ(read("\"" + a + "\xFF" "bbbbbbbbbb\""), "invalid unicode code point at line 1 column " + col) << k;
    EXPECT_EQ(read("\"" + a + "\x7F\""), "ok " + a + "\x7F") << k;
    EXPECT_EQ(read("\"" + a), "EOF while parsing a string at line 1 column " + std::to_string(k + 1)) << k;
  }
}

TEST(JsonReader, EmptyViewWithoutText) {
  // A default string_view holds no pointer at all; it reads like "".
  auto empty = parse_json(std::string_view());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().display(), parse_json("").error().display());
  JsonReader reader{std::string_view()};
  EXPECT_EQ(reader.error_at_next("x").column, 0u);
}

// An object of `width` keys "k0", "k1", ... in which some keys come again
// later: the first place is kept, the last value wins, at every width (small
// objects and those past the size where the reader indexes its keys).
TEST(JsonReader, RepeatedKeysInWideObjects) {
  for (int width : {1, 2, 31, 32, 33, 100, 5000}) {
    std::string text = "{";
    Json expected = Json::object();
    for (int k = 0; k < width; ++k) {
      text += "\"k" + std::to_string(k) + "\": " + std::to_string(k) + ",";
      expected["k" + std::to_string(k)] = k;
    }
    // Repeats of the first, a middle and the last key, each twice.
    for (int round = 1; round <= 2; ++round) {
      for (int k : {0, width / 2, width - 1}) {
        text += "\"k" + std::to_string(k) + "\": \"again " + std::to_string(round) + "\",";
        expected["k" + std::to_string(k)] = "again " + std::to_string(round);
      }
    }
    // A key met only after the repeats goes last; nested objects index
    // their own keys.
    text += "\"late\": {\"k0\": 1, \"k0\": 2}}";
    expected["late"] = Json::object({{"k0", 2}});
    auto read = parse_json(text);
    ASSERT_TRUE(read) << width << ": " << read.error().display();
    EXPECT_EQ(write_json_compact(*read), write_json_compact(expected)) << width;
  }
}

TEST(JsonReader, WideObjectsReadInLinearTime) {
  std::string text = "{";
  for (int k = 0; k < 200000; ++k) text += "\"key-" + std::to_string(k) + "\": " + std::to_string(k) + ",";
  text += "\"key-7\": true}";
  const auto began = std::chrono::steady_clock::now();
  auto read = parse_json(text);
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 200000u);
  EXPECT_EQ(read->begin().value(), 0);
  EXPECT_EQ((*read)["key-7"], true);
  // Linear reading takes a few tens of milliseconds; comparing every key
  // with all earlier ones took minutes.
  EXPECT_LT(took, std::chrono::seconds(3));
}

}  // namespace
}  // namespace kr::core
