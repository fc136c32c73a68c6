#include "core/id.hpp"

#include <set>

#include <gtest/gtest.h>

namespace kr::core {
namespace {

bool in_alphabet(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

TEST(Id, FormAndUniqueness) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = new_id();
    ASSERT_EQ(id.size(), 10u);
    for (char c : id) ASSERT_TRUE(in_alphabet(c)) << id;
    ASSERT_TRUE(is_id_text(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2000u);
  for (const char* text : {"012345678", "0123456789a", "01234-6789", "012345678 "})
    EXPECT_FALSE(is_id_text(text)) << text;
  EXPECT_TRUE(is_id_text("aZ09xY", 6));
}

TEST(Id, SkipsSixtyTwoAndSixtyThree) {
  // First batch: every byte's low six bits are 62 or 63, so it adds nothing.
  // Second batch: 0x3E (62) is skipped; 0x40 (low bits 0) gives '0'; 0xFF skipped.
  int batch_no = 0;
  IdByteSource source = [&](std::array<std::uint8_t, 16>& batch) {
    if (batch_no++ == 0) {
      for (std::size_t i = 0; i < batch.size(); ++i) batch[i] = i % 2 ? 0x3F : 0xFE;
      return;
    }
    const std::uint8_t bytes[16] = {0x3E, 0x40, 0xFF, 1, 10, 36, 61, 0x80 | 35, 2, 3, 4, 5, 6, 7, 8, 9};
    std::copy(std::begin(bytes), std::end(bytes), batch.begin());
  };
  EXPECT_EQ(new_id_from(source), "01AazZ2345");
  EXPECT_EQ(batch_no, 2);
}

TEST(Id, ScopedSourceMakesIdsStable) {
  {
    ScopedIdSource scope(sequential_id_source());
    EXPECT_EQ(new_id(), "0123456789");
    EXPECT_EQ(new_id(), "GHIJKLMNOP");
  }
  EXPECT_NE(new_id(), "WXYZabcdef");
}

}  // namespace
}  // namespace kr::core
