#include "core/sha256.hpp"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

// The test vectors of FIPS 180-2.
constexpr const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kMillionA = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), kEmpty);
  EXPECT_EQ(sha256_hex("abc"), kAbc);
  EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), kMillionA);
  const Sha256Digest abc = sha256("abc");
  EXPECT_EQ(abc[0], 0xba);
  EXPECT_EQ(abc[31], 0xad);
  EXPECT_EQ(hex_lower(abc), kAbc);
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  // Piece sizes that straddle the 64-byte blocks in every way.
  const std::string text(1000000, 'a');
  Sha256 running;
  std::size_t at = 0;
  for (std::size_t piece = 1; at < text.size(); piece = piece * 3 % 977 + 1) {
    const std::string_view part = std::string_view(text).substr(at, piece);
    if (piece % 2) running.update(part);
    else running.update(std::as_bytes(std::span(part.data(), part.size())));
    at += part.size();
  }
  running.update("");
  Sha256 moved(std::move(running));
  EXPECT_EQ(hex_lower(moved.finish()), kMillionA);
}

TEST(Sha256, Files) {
  test::TempFolder temp;
  std::ofstream(temp / "abc", std::ios::binary) << "abc";
  std::ofstream(temp / "empty", std::ios::binary);
  EXPECT_EQ(sha256_file_hex(temp / "abc").value(), kAbc);
  EXPECT_EQ(sha256_file_hex(temp / "empty").value(), kEmpty);
  // Larger than one read.
  std::ofstream(temp / "big", std::ios::binary) << std::string(1000000, 'a');
  {
    std::ofstream big(temp / "big3", std::ios::binary);
    for (int i = 0; i < 3; ++i) big << std::string(1 << 20, static_cast<char>('a' + i));
  }
  EXPECT_EQ(sha256_file_hex(temp / "big").value(), kMillionA);
  std::string three;
  for (int i = 0; i < 3; ++i) three += std::string(1 << 20, static_cast<char>('a' + i));
  EXPECT_EQ(sha256_file_hex(temp / "big3").value(), sha256_hex(three));

  EXPECT_EQ(sha256_file_hex(temp / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(sha256_file_hex(temp.path()).error(), std::errc::is_a_directory);
}

}  // namespace
}  // namespace kr::core
