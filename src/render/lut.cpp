#include "render/lut.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "core/utf8.hpp"
#include "render/gpu_device.hpp"

namespace kr::render {
namespace {

constexpr std::uint32_t kResampledSize = 33;

// The words of a line, split at Unicode white space.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = 0;
  bool in_word = false;
  while (i < line.size()) {
    const std::size_t at = i;
    const char32_t c = core::next_code_point(line, i);
    const bool space = core::is_unicode_white_space(c);
    if (space && in_word) words.push_back(line.substr(start, at - start));
    if (!space && !in_word) start = at;
    in_word = !space;
  }
  if (in_word) words.push_back(line.substr(start));
  return words;
}

std::string ascii_upper(std::string_view word) {
  std::string out(word);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A decimal unsigned 32-bit integer with an optional leading '+'; the error
// texts are those of the usual integer parser.
Result<std::uint32_t, std::string> parse_u32(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return fail(std::string("invalid digit found in string"));
  std::uint64_t value = 0;
  bool too_large = false;
  for (char c : word) {
    if (c < '0' || c > '9') return fail(std::string("invalid digit found in string"));
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) {
      too_large = true;
      value = 0xFFFFFFFFull;
    }
  }
  if (too_large) return fail(std::string("number too large to fit in target type"));
  return static_cast<std::uint32_t>(value);
}

// A 32-bit float in decimal or exponent form, "inf" or "nan", with an
// optional sign; the whole word must be the number.
Result<float, std::string> parse_f32(std::string_view word) {
  std::string_view digits = word;
  const bool plus = !digits.empty() && digits.front() == '+';
  if (plus) digits.remove_prefix(1);  // from_chars takes a '-' only
  if (digits.empty() || (plus && (digits.front() == '+' || digits.front() == '-')))
    return fail(std::string("invalid float literal"));
  float value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (end != digits.data() + digits.size()) return fail(std::string("invalid float literal"));
  if (error == std::errc::result_out_of_range) {
    // Too large gives infinity and too small zero, with the sign kept.
    const std::string copy(digits);
    return std::strtof(copy.c_str(), nullptr);
  }
  if (error != std::errc()) return fail(std::string("invalid float literal"));
  return value;
}

Result<void, LutError> read_three(const std::vector<std::string_view>& words, std::array<float, 3>& out,
                                  const char* message) {
  for (std::size_t k = 0; k < 3; ++k) {
    if (k + 1 >= words.size()) return fail(LutError{message, {}});
    auto value = parse_f32(words[k + 1]);
    if (!value) return fail(LutError{message, {}});
    out[k] = *value;
  }
  return {};
}

Result<std::uint32_t, LutError> read_size(const std::vector<std::string_view>& words, const char* missing) {
  if (words.size() < 2) return fail(LutError{missing, {}});
  auto size = parse_u32(words[1]);
  if (!size) return fail(LutError{size.error(), {}});
  return *size;
}

// Resamples n 1D entries into a 33³ table; each output channel follows its
// own axis.
std::vector<float> resample_1d(const std::vector<float>& entries, std::uint32_t n) {
  const auto channel = [&](std::uint32_t k, int c) {
    const float x = (static_cast<float>(k) / static_cast<float>(kResampledSize - 1)) * static_cast<float>(n - 1);
    const std::uint32_t i = std::min(static_cast<std::uint32_t>(std::floor(x)), n - 2);
    const float t = x - static_cast<float>(i);
    return (1 - t) * entries[3 * i + c] + t * entries[3 * (i + 1) + c];
  };
  std::vector<float> data;
  data.reserve(3ull * kResampledSize * kResampledSize * kResampledSize);
  for (std::uint32_t b = 0; b < kResampledSize; ++b)
    for (std::uint32_t g = 0; g < kResampledSize; ++g)
      for (std::uint32_t r = 0; r < kResampledSize; ++r) {
        data.push_back(channel(r, 0));
        data.push_back(channel(g, 1));
        data.push_back(channel(b, 2));
      }
  return data;
}

std::string_view trim_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

Result<Lut3d, LutError> parse_valid_cube_lut(std::string_view text) {
  // Editors on Windows often start a UTF-8 file with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Lut3d lut;
  std::optional<std::uint32_t> size_3d, size_1d;
  std::vector<float> values;
  std::size_t line_start = 0;
  while (line_start <= text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = core::trim_unicode_white_space(line);
    if (line.empty() || line.front() == '#') continue;

    const std::vector<std::string_view> words = split_words(line);
    const std::string keyword = ascii_upper(words[0]);
    if (keyword == "LUT_3D_SIZE") {
      KR_TRY_ASSIGN(size_3d, read_size(words, "LUT_3D_SIZE without a value"));
    } else if (keyword == "LUT_1D_SIZE") {
      KR_TRY_ASSIGN(size_1d, read_size(words, "LUT_1D_SIZE without a value"));
    } else if (keyword == "TITLE") {
      lut.title = std::string(trim_quotes(core::trim_unicode_white_space(line.substr(5))));
    } else if (keyword == "DOMAIN_MIN") {
      KR_TRY(read_three(words, lut.domain_min, "DOMAIN_MIN needs three numbers"));
    } else if (keyword == "DOMAIN_MAX") {
      KR_TRY(read_three(words, lut.domain_max, "DOMAIN_MAX needs three numbers"));
    } else if (is_ascii_letter(words[0].front())) {
      continue;  // another keyword of the format, without effect here
    } else {
      const std::string bad = "bad LUT line: " + std::string(line);
      auto red = parse_f32(words[0]);
      if (!red) return fail(LutError{bad, red.error()});
      if (words.size() < 3) return fail(LutError{bad, {}});
      auto green = parse_f32(words[1]);
      auto blue = parse_f32(words[2]);
      if (!green || !blue) return fail(LutError{bad, {}});
      values.insert(values.end(), {*red, *green, *blue});
    }
  }

  const std::uint64_t triples = values.size() / 3;
  if (size_3d) {
    const std::uint64_t n = *size_3d;
    if (n < 2 || n > 129) return fail(LutError{"unsupported LUT_3D_SIZE " + std::to_string(n), {}});
    if (triples != n * n * n)
      return fail(LutError{"expected " + std::to_string(n * n * n) + " entries for LUT_3D_SIZE " + std::to_string(n) +
                               ", found " + std::to_string(triples),
                           {}});
    lut.size = *size_3d;
    lut.data = std::move(values);
    return lut;
  }
  if (size_1d) {
    const std::uint64_t n = *size_1d;
    if (n < 2 || triples != n)
      return fail(LutError{"expected " + std::to_string(n) + " entries for LUT_1D_SIZE " + std::to_string(n) +
                               ", found " + std::to_string(triples),
                           {}});
    lut.size = kResampledSize;
    lut.data = resample_1d(values, *size_1d);
    return lut;
  }
  return fail(LutError{"no LUT_3D_SIZE or LUT_1D_SIZE", {}});
}

}  // namespace

Result<Lut3d, LutError> parse_cube_lut(std::string_view text) {
  if (core::is_valid_utf8(text)) return parse_valid_cube_lut(text);
  return parse_valid_cube_lut(core::utf8_lossy(text));
}

Result<Lut3d, LutError> load_lut_file(const std::filesystem::path& path) {
  const std::string shown = core::path_display(path);
  auto text = core::read_file(path);
  if (!text) return fail(LutError{"reading " + shown, text.error().message()});
  if (!core::is_valid_utf8(*text)) return fail(LutError{"reading " + shown, "stream did not contain valid UTF-8"});
  auto lut = parse_valid_cube_lut(*text);
  if (!lut) return fail(LutError{"parsing " + shown, lut.error().display()});
  return lut;
}

Lut3d new_identity_lut(std::uint32_t size) {
  const std::uint32_t n = std::max(size, 2u);
  Lut3d lut;
  lut.title = "Identity";
  lut.size = n;
  lut.data.reserve(3ull * n * n * n);
  const auto step = [n](std::uint32_t i) { return static_cast<float>(i) / static_cast<float>(n - 1); };
  for (std::uint32_t b = 0; b < n; ++b)
    for (std::uint32_t g = 0; g < n; ++g)
      for (std::uint32_t r = 0; r < n; ++r) lut.data.insert(lut.data.end(), {step(r), step(g), step(b)});
  return lut;
}

std::uint16_t float_to_half(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude > 0x7F800000u) return sign | 0x7E00u;   // NaN
  if (magnitude >= 0x47800000u) return sign | 0x7C00u;  // infinity, or too large for a half
  if (magnitude < 0x38800000u) {
    // Below the smallest normal half: a multiple of 2^-24, found exactly by
    // scaling with a power of two and rounding ties to even.
    const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f;
    return static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>(std::nearbyint(scaled)));
  }
  std::uint32_t half = ((magnitude >> 23) - 127 + 15) << 10 | (magnitude & 0x7FFFFFu) >> 13;
  const std::uint32_t rest = magnitude & 0x1FFFu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into infinity, as it should
  return static_cast<std::uint16_t>(sign | half);
}

LutTexture::~LutTexture() { gpu_.device()->release(detail::GlObject::Texture, name_); }

Result<LutTextureRef> upload_lut_texture(const Gpu& gpu, const Lut3d& lut, std::string_view label) {
  const std::uint64_t n = lut.size;
  if (n == 0 || lut.data.size() != 3 * n * n * n)
    return fail_with("The look-up table of size " + std::to_string(n) + " must hold " + std::to_string(3 * n * n * n) +
                     " values, not " + std::to_string(lut.data.size()) + ".");
  if (n > gpu.max_3d_texture_size())
    return fail_with("The look-up table of size " + std::to_string(n) + " is larger than the GPU allows (" +
                     std::to_string(gpu.max_3d_texture_size()) + ").");
  std::vector<std::uint16_t> texels;
  texels.reserve(4 * n * n * n);
  const std::uint16_t one = float_to_half(1.0f);
  for (std::size_t i = 0; i < lut.data.size(); i += 3) {
    for (std::size_t c = 0; c < 3; ++c) {
      const float v = lut.data[i + c];
      texels.push_back(float_to_half(v > 0 ? (v < 1 ? v : 1.0f) : 0.0f));  // NaN becomes 0
    }
    texels.push_back(one);
  }

  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu.device()));
  auto texture = std::shared_ptr<LutTexture>(new LutTexture());
  texture->gpu_ = gpu;
  texture->size_ = lut.size;
  texture->title_ = lut.title;
  texture->domain_min_ = lut.domain_min;
  texture->domain_max_ = lut.domain_max;
  const auto side = static_cast<GLsizei>(n);
  glCreateTextures(GL_TEXTURE_3D, 1, &texture->name_);
  glTextureStorage3D(texture->name_, 1, GL_RGBA16F, side, side, side);
  glTextureParameteri(texture->name_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(texture->name_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
    glTextureParameteri(texture->name_, axis, GL_CLAMP_TO_EDGE);
  detail::label_object(GL_TEXTURE, texture->name_, std::string(label));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Little-endian half floats in memory, as the GPU takes them.
  glTextureSubImage3D(texture->name_, 0, 0, 0, 0, side, side, side, GL_RGBA, GL_HALF_FLOAT, texels.data());
  KR_TRY(detail::take_gl_errors("The look-up table could not be uploaded"));
  return LutTextureRef(std::move(texture));
}

}  // namespace kr::render
