#include "recording/fmp4_scan.hpp"

#include <string_view>

namespace kr::recording {
namespace {

// A box: its type and its contents' place in the bytes.
struct Box {
  std::string_view type;
  std::uint64_t begin = 0;  // of the contents, after the header
  std::uint64_t end = 0;    // one past the box
};

// Reads big-endian numbers at offsets of a span; a read past its end gives
// nothing.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const { return bytes_.size(); }
  std::optional<std::uint64_t> number(std::uint64_t at, unsigned width) const {
    if (at + width > bytes_.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | bytes_[at + i];
    return value;
  }
  std::string_view text(std::uint64_t at, std::size_t length) const {
    return {reinterpret_cast<const char*>(bytes_.data() + at), length};
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The box at `at` within `limit`; none when its header does not fit. A box
// may end past `limit` (cut short): the caller looks.
std::optional<Box> box_at(const Bytes& bytes, std::uint64_t at, std::uint64_t limit) {
  const auto size = bytes.number(at, 4);
  if (!size || at + 8 > limit) return std::nullopt;
  Box box{bytes.text(at + 4, 4), at + 8, at + *size};
  if (*size == 1) {
    const auto large = bytes.number(at + 8, 8);
    if (!large) return std::nullopt;
    box.begin = at + 16;
    box.end = at + *large;
  } else if (*size == 0) {
    box.end = limit;  // to the end of what holds it
  }
  if (box.end < box.begin) return std::nullopt;
  return box;
}

// The first child of `parent` of type `type`, whole within it.
std::optional<Box> child(const Bytes& bytes, const Box& parent, std::string_view type) {
  for (std::uint64_t at = parent.begin; at < parent.end;) {
    const auto box = box_at(bytes, at, parent.end);
    if (!box || box->end > parent.end) return std::nullopt;
    if (box->type == type) return box;
    at = box->end;
  }
  return std::nullopt;
}

void read_moov(const Bytes& bytes, const Box& moov, Fmp4Scan& scan) {
  if (auto trak = child(bytes, moov, "trak"))
    if (auto mdia = child(bytes, *trak, "mdia"))
      if (auto mdhd = child(bytes, *mdia, "mdhd")) {
        const auto version = bytes.number(mdhd->begin, 1);
        if (version) {
          const auto timescale = bytes.number(mdhd->begin + (*version == 1 ? 20 : 12), 4);
          if (timescale && *timescale > 0) scan.timescale = static_cast<std::uint32_t>(*timescale);
        }
      }
  if (auto mvex = child(bytes, moov, "mvex"))
    if (auto trex = child(bytes, *mvex, "trex"))
      if (auto duration = bytes.number(trex->begin + 12, 4); duration && *duration > 0)
        scan.default_sample_duration = static_cast<std::uint32_t>(*duration);
}

// The decode time and length of the fragment whose `moof` this is.
std::optional<Fmp4Fragment> read_moof(const Bytes& bytes, const Box& moof, std::optional<std::uint32_t> fallback) {
  const auto traf = child(bytes, moof, "traf");
  if (!traf) return std::nullopt;
  Fmp4Fragment fragment;
  std::uint64_t default_duration = fallback.value_or(0);
  if (auto tfhd = child(bytes, *traf, "tfhd")) {
    const auto flags = bytes.number(tfhd->begin + 1, 3).value_or(0);
    std::uint64_t at = tfhd->begin + 8;  // after version, flags and the track's id
    if (flags & 0x1) at += 8;            // base data offset
    if (flags & 0x2) at += 4;            // sample description index
    if (flags & 0x8) default_duration = bytes.number(at, 4).value_or(default_duration);
  }
  if (auto tfdt = child(bytes, *traf, "tfdt")) {
    const bool wide = bytes.number(tfdt->begin, 1).value_or(0) == 1;
    fragment.decode_time = bytes.number(tfdt->begin + 4, wide ? 8 : 4).value_or(0);
  }
  for (std::uint64_t at = traf->begin; at < traf->end;) {
    const auto box = box_at(bytes, at, traf->end);
    if (!box || box->end > traf->end) break;
    at = box->end;
    if (box->type != "trun") continue;
    const auto flags = bytes.number(box->begin + 1, 3).value_or(0);
    const auto count = bytes.number(box->begin + 4, 4).value_or(0);
    std::uint64_t sample = box->begin + 8;
    if (flags & 0x1) sample += 4;  // data offset
    if (flags & 0x4) sample += 4;  // first sample's flags
    const unsigned stride = 4 * (((flags & 0x100) != 0) + ((flags & 0x200) != 0) + ((flags & 0x400) != 0) +
                                 ((flags & 0x800) != 0));
    if (!(flags & 0x100)) {
      fragment.duration += count * default_duration;
      continue;
    }
    for (std::uint64_t i = 0; i < count; ++i, sample += stride) {
      const auto duration = bytes.number(sample, 4);
      if (!duration) break;
      fragment.duration += *duration;
    }
  }
  return fragment;
}

}  // namespace

Fmp4Scan scan_fmp4(std::span<const std::uint8_t> data, std::optional<std::uint32_t> default_sample_duration) {
  const Bytes bytes(data);
  Fmp4Scan scan;
  scan.default_sample_duration = default_sample_duration;
  std::optional<Fmp4Fragment> pending;  // a fragment's header, waiting for its data
  for (std::uint64_t at = 0; at < bytes.size();) {
    const auto box = box_at(bytes, at, bytes.size());
    if (!box || box->end > bytes.size()) break;  // cut short
    at = box->end;
    if (box->type == "moov") {
      read_moov(bytes, *box, scan);
    } else if (box->type == "moof") {
      pending = read_moof(bytes, *box, scan.default_sample_duration);
      continue;
    } else if (box->type == "mdat" && pending) {
      scan.fragments.push_back(*pending);
      pending.reset();
    }
    if (!pending) scan.whole_bytes = box->end;
  }
  scan.torn = scan.whole_bytes < bytes.size();
  return scan;
}

}  // namespace kr::recording
