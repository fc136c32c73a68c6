#include "render/image.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <png.h>
#include <webp/decode.h>

#include "core/files.hpp"
#include "core/project_error.hpp"
#include "render/color.hpp"

namespace kr::render {
namespace {

ImageError decode_error(std::string message) { return {ImageError::Kind::Decode, std::move(message), {}}; }

// Refuses a declared size before anything is allocated for it.
Result<void, ImageError> check_size(std::uint32_t width, std::uint32_t height, const ImageLimits& limits) {
  if (width == 0 || height == 0) return fail(decode_error("The picture has no pixels."));
  if (width <= limits.max_side && height <= limits.max_side &&
      std::uint64_t{width} * height <= limits.max_pixels)
    return {};
  return fail(ImageError{ImageError::Kind::TooLarge,
                         "The picture is " + std::to_string(width) + " × " + std::to_string(height) +
                             " pixels, larger than the limit of " + std::to_string(limits.max_side) +
                             " pixels a side and " + std::to_string(limits.max_pixels) + " pixels in all.",
                         {}});
}

// --- PNG -------------------------------------------------------------------
// libpng reports errors by longjmp. The function that calls setjmp keeps all
// of its state in a `PngJob` owned by its caller, so nothing in its own frame
// is left indeterminate by the jump.

struct PngJob {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
  ImageLimits limits;
  RgbaImage* out = nullptr;
  std::vector<png_bytep> rows;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  std::optional<ImageError> refused;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (count > job->bytes.size() - job->position) png_error(png, "the data ends early");
  std::memcpy(out, job->bytes.data() + job->position, count);
  job->position += count;
}

void png_on_error(png_structp png, png_const_charp message) {
  static_cast<PngJob*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {}

bool run_png_job(PngJob* job) {
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, png_on_error, png_on_warning);
  if (job->png) job->info = png_create_info_struct(job->png);
  if (!job->info) {
    job->error = "out of memory";
    png_destroy_read_struct(&job->png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(job->png))) {
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    return false;
  }
  png_set_read_fn(job->png, job, png_read_bytes);
  png_read_info(job->png, job->info);
  const auto width = png_get_image_width(job->png, job->info);
  const auto height = png_get_image_height(job->png, job->info);
  if (auto size = check_size(width, height, job->limits); !size) {
    job->refused = size.error();
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    return false;
  }
  png_set_expand(job->png);  // palette and low-depth grey to 8 bits, tRNS to alpha
  png_set_scale_16(job->png);
  png_set_gray_to_rgb(job->png);
  png_set_add_alpha(job->png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  if (png_get_rowbytes(job->png, job->info) != 4ull * width) png_error(job->png, "unexpected row layout");
  job->out->width = width;
  job->out->height = height;
  job->out->pixels.resize(4ull * width * height);
  job->rows.resize(height);
  for (std::uint32_t y = 0; y < height; ++y) job->rows[y] = job->out->pixels.data() + 4ull * width * y;
  png_read_image(job->png, job->rows.data());
  png_destroy_read_struct(&job->png, &job->info, nullptr);
  return true;
}

std::uint32_t read_be32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

Result<RgbaImage, ImageError> decode_png(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  // The size stands in the first chunk, IHDR; libpng reads on to the pixel
  // data before it reports it, so it is checked here first.
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0)
    KR_TRY(check_size(read_be32(bytes.data() + 16), read_be32(bytes.data() + 20), limits));
  RgbaImage image;
  PngJob job;
  job.bytes = bytes;
  job.limits = limits;
  job.out = &image;
  if (run_png_job(&job)) return image;
  if (job.refused) return fail(std::move(*job.refused));
  return fail(decode_error("The PNG picture could not be decoded: " + job.error + "."));
}

// --- JPEG ------------------------------------------------------------------
// The same arrangement for libjpeg's longjmp.

struct JpegErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegJob {
  std::span<const std::uint8_t> bytes;
  ImageLimits limits;
  RgbaImage* out = nullptr;
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  std::optional<ImageError> refused;
};

void jpeg_on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg reports damaged entropy data as a warning and carries on with
// grey blocks; those warnings end the decode like an error. The others (an
// unknown JFIF revision or Adobe transform, a bad ICC profile, stray bytes
// between two segments, which many cameras write) leave the pixels whole.
bool is_damage_warning(int code) {
  switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void jpeg_on_message(j_common_ptr info, int level) {
  if (level < 0 && is_damage_warning(info->err->msg_code)) jpeg_on_error(info);
}

// Adobe's CMYK JPEGs store inverted ink values; others store them as they are.
void cmyk_to_rgba(std::span<std::uint8_t> row, bool inverted) {
  for (std::size_t i = 0; i + 3 < row.size(); i += 4) {
    unsigned c = row[i], m = row[i + 1], y = row[i + 2], k = row[i + 3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    row[i] = static_cast<std::uint8_t>((c * k + 127) / 255);
    row[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    row[i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    row[i + 3] = 255;
  }
}

bool run_jpeg_job(JpegJob* job) {
  job->info.err = jpeg_std_error(&job->errors.manager);
  job->errors.manager.error_exit = jpeg_on_error;
  job->errors.manager.emit_message = jpeg_on_message;
  job->errors.message[0] = '\0';
  if (setjmp(job->errors.jump)) {
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  jpeg_create_decompress(&job->info);
  jpeg_mem_src(&job->info, job->bytes.data(), static_cast<unsigned long>(job->bytes.size()));
  jpeg_read_header(&job->info, TRUE);
  if (auto size = check_size(job->info.image_width, job->info.image_height, job->limits); !size) {
    job->refused = size.error();
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  const bool cmyk = job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK;
  job->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&job->info);
  const std::uint32_t width = job->info.output_width, height = job->info.output_height;
  if (job->info.output_components != 4) {
    std::strcpy(job->errors.message, "unexpected pixel layout");
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  job->out->width = width;
  job->out->height = height;
  job->out->pixels.resize(4ull * width * height);
  while (job->info.output_scanline < height) {
    JSAMPROW row = job->out->pixels.data() + 4ull * width * job->info.output_scanline;
    if (jpeg_read_scanlines(&job->info, &row, 1) != 1) {
      std::strcpy(job->errors.message, "the data ends early");
      jpeg_destroy_decompress(&job->info);
      return false;
    }
  }
  if (cmyk) cmyk_to_rgba(job->out->pixels, job->info.saw_Adobe_marker);
  jpeg_finish_decompress(&job->info);
  jpeg_destroy_decompress(&job->info);
  return true;
}

Result<RgbaImage, ImageError> decode_jpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  RgbaImage image;
  auto job = std::make_unique<JpegJob>();
  job->bytes = bytes;
  job->limits = limits;
  job->out = &image;
  if (run_jpeg_job(job.get())) return image;
  if (job->refused) return fail(std::move(*job->refused));
  return fail(decode_error(std::string("The JPEG picture could not be decoded: ") + job->errors.message + "."));
}

// --- WebP ------------------------------------------------------------------

const char* webp_status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "damaged data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the data ends early";
    default: return "unknown error";
  }
}

Result<RgbaImage, ImageError> decode_webp(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  WebPBitstreamFeatures features;
  if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features); status != VP8_STATUS_OK)
    return fail(decode_error(std::string("The WebP picture could not be decoded: ") + webp_status_text(status) + "."));
  if (features.has_animation)
    return fail(decode_error("The WebP picture is animated, which is not supported."));
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  if (auto size = check_size(width, height, limits); !size) return fail(std::move(size).error());
  RgbaImage image{width, height, PixelBytes(4ull * width * height)};
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(),
                          static_cast<int>(4 * width)))
    return fail(decode_error("The WebP picture could not be decoded: damaged data."));
  return image;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view magic) {
  return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// The encoder's state, kept out of the frame that calls setjmp (as for
// decoding).
struct PngWriteJob {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
};

void png_write_bytes(png_structp png, png_bytep data, png_size_t count) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  job->out.insert(job->out.end(), data, data + count);
}

void png_flush_nothing(png_structp) {}

void png_on_write_error(png_structp png, png_const_charp message) {
  static_cast<PngWriteJob*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

bool run_png_write_job(PngWriteJob* job) {
  job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, png_on_write_error, png_on_warning);
  if (job->png) job->info = png_create_info_struct(job->png);
  if (!job->png || !job->info) {
    job->error = "out of memory";
    png_destroy_write_struct(&job->png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(job->png))) {
    png_destroy_write_struct(&job->png, &job->info);
    return false;
  }
  png_set_write_fn(job->png, job, png_write_bytes, png_flush_nothing);
  // Small pictures (cursors, previews) are written often; a fast level keeps
  // that cheap at a small cost in size.
  png_set_compression_level(job->png, 3);
  png_set_IHDR(job->png, job->info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  job->rows.resize(job->height);
  for (std::uint32_t y = 0; y < job->height; ++y)
    job->rows[y] = const_cast<png_bytep>(job->rgba.data() + std::size_t{y} * job->width * 4);
  png_set_rows(job->png, job->info, job->rows.data());
  png_write_png(job->png, job->info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&job->png, &job->info);
  return true;
}

ImageError encode_error(std::string message) { return {ImageError::Kind::Encode, std::move(message), {}}; }

}  // namespace

Result<RgbaImage, ImageError> decode_image_rgba(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  if (starts_with(bytes, 0, "\x89PNG\r\n\x1a\n")) return decode_png(bytes, limits);
  if (starts_with(bytes, 0, "\xff\xd8\xff")) return decode_jpeg(bytes, limits);
  if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return decode_webp(bytes, limits);
  return fail(decode_error("The data is not a PNG, JPEG or WebP picture."));
}

Result<GpuImage, ImageError> image_texture_from_bytes(const Gpu& gpu, std::span<const std::uint8_t> bytes,
                                                      std::string_view label) {
  ImageLimits limits;
  limits.max_side = gpu.max_texture_size();
  KR_TRY_ASSIGN(RgbaImage image, decode_image_rgba(bytes, limits));
  premultiply_rgba8(image.pixels);
  auto texture = create_rgba_texture(gpu, image.width, image.height, image.pixels, label);
  if (!texture) return fail(ImageError{ImageError::Kind::Gpu, texture.error().text(), {}});
  return std::move(*texture);
}

namespace {

Result<std::string, ImageError> read_image_bytes(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes)
    return fail(ImageError{ImageError::Kind::Io,
                           "The file " + core::path_display(path) + " could not be read: " + bytes.error().message() + ".",
                           bytes.error()});
  return std::move(*bytes);
}

std::span<const std::uint8_t> byte_span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

Result<RgbaImage, ImageError> read_image_file(const std::filesystem::path& path, const ImageLimits& limits) {
  KR_TRY_ASSIGN(std::string bytes, read_image_bytes(path));
  return decode_image_rgba(byte_span(bytes), limits);
}

Result<GpuImage, ImageError> load_image_rgba(const Gpu& gpu, const std::filesystem::path& path) {
  KR_TRY_ASSIGN(std::string bytes, read_image_bytes(path));
  return image_texture_from_bytes(gpu, byte_span(bytes), core::path_display(path));
}

Result<std::vector<std::uint8_t>, ImageError> encode_png_rgba(std::span<const std::uint8_t> rgba,
                                                              std::uint32_t width, std::uint32_t height) {
  // PNG allows sides up to 2^31 - 1; libpng's own default limit is 1,000,000.
  constexpr std::uint32_t kMaxSide = 1'000'000;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    return fail(encode_error("A PNG picture of " + std::to_string(width) + " × " + std::to_string(height) +
                             " pixels cannot be written."));
  if (rgba.size() != std::uint64_t{width} * height * 4)
    return fail(encode_error("The pixels hold " + std::to_string(rgba.size()) + " bytes, not the " +
                             std::to_string(std::uint64_t{width} * height * 4) + " bytes of a " +
                             std::to_string(width) + " × " + std::to_string(height) + " picture."));
  PngWriteJob job;
  job.rgba = rgba;
  job.width = width;
  job.height = height;
  if (!run_png_write_job(&job)) return fail(encode_error("The PNG encoder failed: " + job.error + "."));
  return std::move(job.out);
}

}  // namespace kr::render
