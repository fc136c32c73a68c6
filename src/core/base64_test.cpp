#include "core/base64.hpp"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace kr::core {
namespace {

TEST(Base64, EncodesTheTestVectors) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text) << bytes;
    EXPECT_EQ(base64_decode(text).value(), bytes) << text;
  }
  EXPECT_EQ(base64_encode(std::string("\xff\xfe\0", 3)), "//4A");
}

TEST(Base64, RoundTripsEveryLengthAndLargeInput) {
  std::mt19937 random(3);
  for (std::size_t length : {1u, 2u, 3u, 4u, 5u, 63u, 64u, 65u, 1000u, (3u << 20) + 1u, (5u << 20) + 2u}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\n\r "), std::string::npos);
    auto back = base64_decode(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, bytes) << length;
  }
}

TEST(Base64, DecodingIsStrict) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zg=", "The Base64 text is not a multiple of 4 characters long."},
      {"Zm9vY", "The Base64 text is not a multiple of 4 characters long."},
      {"Zm9v\nYg==", "The Base64 text is not a multiple of 4 characters long."},
      {"Zm9 ", "The Base64 text holds a character outside its alphabet at position 3."},
      {"Zm-v", "The Base64 text holds a character outside its alphabet at position 2."},
      {"Zm_v", "The Base64 text holds a character outside its alphabet at position 2."},
      {"Zm9v\n\nYg", "The Base64 text holds a character outside its alphabet at position 4."},
      {"Zg==Zg==", "The Base64 text has padding before its end."},
      {"Z===", "The Base64 text has padding before its end."},
      {"====", "The Base64 text has padding before its end."},
      {"Zh==", "The Base64 text has bits left over after its last byte."},
      {"Zm9=", "The Base64 text has bits left over after its last byte."},
  };
  for (const auto& [text, error] : cases) {
    auto decoded = base64_decode(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().message, error) << text;
  }
  EXPECT_EQ(base64_decode(std::string("Zg\0=", 4)).error().message,
            "The Base64 text holds a character outside its alphabet at position 2.");
}

}  // namespace
}  // namespace kr::core
