#pragma once
// Colour look-up tables: `.cube` files read into memory and uploaded as 3D
// textures for the camera grade.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "render/gpu.hpp"

namespace kr::render {

// A 3D table in memory: `size` entries per axis and 3 × size³ floats of red,
// green, blue triples; red changes fastest, then green, then blue, so entry
// (r, g, b) is triple r + size·g + size²·b. The table maps the box from
// `domain_min` to `domain_max`.
struct Lut3d {
  std::string title;
  std::uint32_t size = 0;
  std::array<float, 3> domain_min = {0, 0, 0};
  std::array<float, 3> domain_max = {1, 1, 1};
  std::vector<float> data;

  friend bool operator==(const Lut3d&, const Lut3d&) = default;
};

// Why a table could not be read: the message and, when there is one, the
// full text of the error that caused it.
struct LutError {
  std::string message;
  std::string cause;

  // The message, then ": " and the cause when there is one.
  std::string display() const { return cause.empty() ? message : message + ": " + cause; }
};

// Parses the text of a `.cube` file (keywords in any case, comments after
// '#', data rows anywhere). A 1D table is resampled into a 3D table of 33
// entries per axis. Fails on the first bad line or a wrong entry count.
Result<Lut3d, LutError> parse_cube_lut(std::string_view text);

// Reads the file as UTF-8 text and parses it; errors say "reading <path>" or
// "parsing <path>" with the underlying error as cause.
Result<Lut3d, LutError> load_lut_file(const std::filesystem::path& path);

// The identity table of `size` entries per axis (at least 2), titled "Identity".
Lut3d new_identity_lut(std::uint32_t size);

// An uploaded table: a size³ 3D texture of RGBA 16-bit floats (alpha 1), one
// mip level, with the table's title and domain. Released with its last handle,
// on the thread that owns its GPU.
class LutTexture {
 public:
  LutTexture(const LutTexture&) = delete;
  LutTexture& operator=(const LutTexture&) = delete;
  ~LutTexture();

  std::uint32_t gl_name() const { return name_; }
  std::uint32_t size() const { return size_; }
  const std::string& title() const { return title_; }
  const std::array<float, 3>& domain_min() const { return domain_min_; }
  const std::array<float, 3>& domain_max() const { return domain_max_; }
  const Gpu& gpu() const { return gpu_; }

 private:
  friend Result<std::shared_ptr<const LutTexture>> upload_lut_texture(const Gpu&, const Lut3d&, std::string_view);
  LutTexture() = default;

  Gpu gpu_;
  std::uint32_t name_ = 0;
  std::uint32_t size_ = 0;
  std::string title_;
  std::array<float, 3> domain_min_ = {0, 0, 0};
  std::array<float, 3> domain_max_ = {1, 1, 1};
};

using LutTextureRef = std::shared_ptr<const LutTexture>;

// Uploads `lut` with every value clamped to 0..1 and rounded to the nearest
// half float. Fails when the data does not hold 3 × size³ values, when the
// size exceeds the GPU's 3D texture limit, or on a GPU error.
Result<LutTextureRef> upload_lut_texture(const Gpu& gpu, const Lut3d& lut, std::string_view label);

// IEEE 754 half-precision bits of `value`, rounded to nearest, ties to even.
std::uint16_t float_to_half(float value);

}  // namespace kr::render
