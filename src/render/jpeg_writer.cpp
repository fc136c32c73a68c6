#include "render/jpeg_writer.hpp"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace kr::render {
namespace {

// libjpeg reports errors by longjmp; as in the decoder, all state of the
// function that calls setjmp lives in a job owned by its caller.

constexpr std::size_t kWriteBuffer = 8 * 1024;

struct JpegWriteJob {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  jpeg_destination_mgr destination;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  unsigned char buffer[kWriteBuffer];
  std::string out;
  std::span<const std::uint8_t> rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int quality = 0;
};

JpegWriteJob* job_of(j_compress_ptr info) { return reinterpret_cast<JpegWriteJob*>(info->client_data); }

void on_error(j_common_ptr info) {
  auto* job = job_of(reinterpret_cast<j_compress_ptr>(info));
  (*info->err->format_message)(info, job->message);
  std::longjmp(job->jump, 1);
}

void on_message(j_common_ptr) {}

void init_destination(j_compress_ptr info) {
  auto* job = job_of(info);
  info->dest->next_output_byte = job->buffer;
  info->dest->free_in_buffer = kWriteBuffer;
}

boolean empty_buffer(j_compress_ptr info) {
  auto* job = job_of(info);
  job->out.append(reinterpret_cast<const char*>(job->buffer), kWriteBuffer);
  info->dest->next_output_byte = job->buffer;
  info->dest->free_in_buffer = kWriteBuffer;
  return TRUE;
}

void term_destination(j_compress_ptr info) {
  auto* job = job_of(info);
  job->out.append(reinterpret_cast<const char*>(job->buffer), kWriteBuffer - info->dest->free_in_buffer);
}

bool run_write_job(JpegWriteJob* job) {
  job->info.err = jpeg_std_error(&job->errors);
  job->errors.error_exit = on_error;
  job->errors.output_message = on_message;
  if (setjmp(job->jump)) {
    jpeg_destroy_compress(&job->info);
    return false;
  }
  jpeg_create_compress(&job->info);
  job->info.client_data = job;
  job->destination.init_destination = init_destination;
  job->destination.empty_output_buffer = empty_buffer;
  job->destination.term_destination = term_destination;
  job->info.dest = &job->destination;
  job->info.image_width = job->width;
  job->info.image_height = job->height;
  job->info.input_components = 3;
  job->info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&job->info);
  jpeg_set_quality(&job->info, job->quality, TRUE);
  for (int c = 0; c < 3; ++c) {
    job->info.comp_info[c].h_samp_factor = 1;
    job->info.comp_info[c].v_samp_factor = 1;
  }
  job->info.optimize_coding = FALSE;
  job->info.write_JFIF_header = TRUE;
  jpeg_start_compress(&job->info, TRUE);
  const std::size_t stride = 3ull * job->width;
  while (job->info.next_scanline < job->height) {
    auto row = const_cast<JSAMPROW>(job->rgb.data() + stride * job->info.next_scanline);
    jpeg_write_scanlines(&job->info, &row, 1);
  }
  jpeg_finish_compress(&job->info);
  jpeg_destroy_compress(&job->info);
  return true;
}

ImageError encode_error(std::string message) { return {ImageError::Kind::Decode, std::move(message), {}}; }

}  // namespace

Result<std::string, ImageError> encode_jpeg_rgb(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                std::uint32_t height, int quality) {
  if (width == 0 || height == 0) return fail(encode_error("A picture without pixels cannot be written as JPEG."));
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
    return fail(encode_error("The picture is larger than the JPEG limit of " +
                             std::to_string(JPEG_MAX_DIMENSION) + " pixels a side."));
  if (rgb.size() != 3ull * width * height)
    return fail(encode_error("The picture's pixel data does not match its size."));
  auto job = std::make_unique<JpegWriteJob>();
  job->rgb = rgb;
  job->width = width;
  job->height = height;
  job->quality = quality;
  if (run_write_job(job.get())) return std::move(job->out);
  return fail(encode_error(std::string("The picture could not be encoded as JPEG: ") + job->message + "."));
}

}  // namespace kr::render
