#include "recording/fmp4_scan.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::recording {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& out, std::uint64_t value, unsigned width) {
  for (unsigned i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes box(const std::string& type, std::initializer_list<Bytes> children) {
  Bytes body;
  for (const Bytes& child : children) body.insert(body.end(), child.begin(), child.end());
  Bytes out;
  put(out, body.size() + 8, 4);
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes fields(std::initializer_list<std::pair<std::uint64_t, unsigned>> values) {
  Bytes out;
  for (const auto& [value, width] : values) put(out, value, width);
  return out;
}

Bytes moov(std::uint32_t timescale, std::uint32_t trex_duration) {
  const Bytes mdhd = box("mdhd", {fields({{0, 4}, {0, 4}, {0, 4}, {timescale, 4}, {0, 4}, {0, 4}})});
  const Bytes trex = box("trex", {fields({{0, 4}, {1, 4}, {1, 4}, {trex_duration, 4}, {0, 4}, {0, 4}})});
  return box("moov", {box("trak", {box("mdia", {mdhd})}), box("mvex", {trex})});
}

// A fragment: moof with tfhd (default duration when given), tfdt (64 bits
// when `wide`), a trun of `count` samples (own durations when given), then
// an mdat of `data` bytes.
Bytes fragment(std::uint64_t decode_time, std::uint32_t count, std::optional<std::uint32_t> tfhd_duration,
               std::vector<std::uint32_t> sample_durations = {}, bool wide = false, std::size_t data = 16) {
  Bytes tfhd = tfhd_duration ? box("tfhd", {fields({{0x020008, 4}, {1, 4}, {*tfhd_duration, 4}})})
                             : box("tfhd", {fields({{0x020000, 4}, {1, 4}})});
  Bytes tfdt = wide ? box("tfdt", {fields({{0x01000000, 4}, {decode_time, 8}})})
                    : box("tfdt", {fields({{0, 4}, {decode_time, 4}})});
  Bytes run = fields({{sample_durations.empty() ? 0x205 : 0x305, 4}, {count, 4}, {0, 4}, {0, 4}});
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!sample_durations.empty()) put(run, sample_durations[i], 4);
    put(run, 100, 4);
  }
  Bytes out = box("moof", {box("mfhd", {fields({{0, 4}, {1, 4}})}), box("traf", {tfhd, tfdt, box("trun", {run})})});
  const Bytes mdat = box("mdat", {Bytes(data, 0)});
  out.insert(out.end(), mdat.begin(), mdat.end());
  return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(Fmp4Scan, ReadsTheTrackAndEveryWholeFragment) {
  const Bytes init = joined({box("ftyp", {Bytes(8, 0)}), moov(15360, 512)});
  const Fmp4Scan header = scan_fmp4(init);
  EXPECT_EQ(header.timescale, 15360u);
  EXPECT_EQ(header.default_sample_duration, 512u);
  EXPECT_FALSE(header.torn);
  EXPECT_EQ(header.whole_bytes, init.size());

  // Durations from tfhd, from the samples themselves, from the init's trex.
  const Bytes segment = joined({box("styp", {Bytes(8, 0)}), fragment(0, 60, 512), fragment(30720, 3, std::nullopt, {10, 20, 30}),
                                fragment(1ull << 40, 2, std::nullopt, {}, true)});
  const Fmp4Scan scan = scan_fmp4(segment, header.default_sample_duration);
  EXPECT_FALSE(scan.torn);
  EXPECT_EQ(scan.whole_bytes, segment.size());
  ASSERT_EQ(scan.fragments.size(), 3u);
  EXPECT_EQ(scan.fragments[0].decode_time, 0u);
  EXPECT_EQ(scan.fragments[0].duration, 60u * 512);
  EXPECT_EQ(scan.fragments[1].decode_time, 30720u);
  EXPECT_EQ(scan.fragments[1].duration, 60u);
  EXPECT_EQ(scan.fragments[2].decode_time, 1ull << 40);
  EXPECT_EQ(scan.fragments[2].duration, 2u * 512);
}

TEST(Fmp4Scan, ATornEndIsSeenAndLeftOut) {
  const Bytes head = joined({box("ftyp", {Bytes(8, 0)}), moov(48000, 1024)});
  const Bytes whole = joined({head, fragment(0, 47, 1024)});
  const Bytes next = fragment(48128, 47, 1024, {}, false, 4000);
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t fragments;
  };
  const Case cases[] = {
      {"the data cut short", joined({whole, Bytes(next.begin(), next.end() - 100)}), 1},
      {"a header without its data", joined({whole, Bytes(next.begin(), next.end() - 4008)}), 1},
      {"a box header cut short", joined({whole, Bytes(next.begin(), next.begin() + 5)}), 1},
      {"nothing but the head", joined({head, Bytes(next.begin(), next.begin() + 40)}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fmp4Scan scan = scan_fmp4(c.bytes);
    EXPECT_TRUE(scan.torn);
    EXPECT_EQ(scan.fragments.size(), c.fragments);
    EXPECT_EQ(scan.whole_bytes, c.fragments ? whole.size() : head.size());
  }
  EXPECT_TRUE(scan_fmp4(Bytes{}).fragments.empty());
  EXPECT_FALSE(scan_fmp4(Bytes{}).torn);
}

}  // namespace
}  // namespace kr::recording
