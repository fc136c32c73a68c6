#include "render/yuva444p10.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "render/gl_program.hpp"
#include "render/gpu_device.hpp"
#include "render/yuv420.hpp"

namespace kr::render {

namespace {

// BT.709 luma weights, the chroma scales, and the limited range's 10-bit
// levels: luma 64 + 876 × Y', chroma 512 + 896 × (B' − Y') / 1.8556 and
// 512 + 896 × (R' − Y') / 1.5748, alpha 1023 × A, of colour from 0 to 1.
constexpr double kRed = 0.2126, kGreen = 0.7152, kBlue = 0.0722;
constexpr double kBlueScale = 1.8556, kRedScale = 1.5748;

// Each plane's sample as weights on straight R, G, B and alpha in 8-bit
// levels (0 to 255), and an offset: Y, U, V, alpha.
struct PlaneWeights {
  std::array<float, 4> weights;
  float offset;
};
constexpr double kLuma = 876.0 / 255, kChroma = 896.0 / 255;
constexpr std::array<PlaneWeights, 4> kPlanes{{
    {{float(kLuma * kRed), float(kLuma * kGreen), float(kLuma * kBlue), 0.f}, 64.f},
    {{float(-kChroma * kRed / kBlueScale), float(-kChroma * kGreen / kBlueScale),
      float(kChroma * (1 - kBlue) / kBlueScale), 0.f},
     512.f},
    {{float(kChroma * (1 - kRed) / kRedScale), float(-kChroma * kGreen / kRedScale),
      float(-kChroma * kBlue / kRedScale), 0.f},
     512.f},
    {{0.f, 0.f, 0.f, float(1023.0 / 255)}, 0.f},
}};

// Each fragment writes two samples of a row into each plane, and as many
// of the row half the frame's height below, into eight layers (each plane's
// top half, then its bottom half) in one draw: a software renderer pays
// mostly per fragment, so each does as much as eight outputs hold, and
// reads each pixel once. Un-premultiplying to whole 8-bit levels as the
// processor does, floor((c × 255 + floor(a / 2)) / a) at most 255, keeps
// the two paths within one level; the small bias keeps exact quotients
// whole under a division that the GPU may compute through a reciprocal.
const char* const kYuva444p10Shader = R"glsl(#version 450 core
layout(binding = 1) uniform sampler2D frame;
layout(location = 0) uniform int half_height;
// Column k: the weights of plane k (Y, U, V, alpha) on straight R, G, B
// and alpha in 8-bit levels; then each plane's offset.
layout(location = 1) uniform mat4 weights;
layout(location = 5) uniform vec4 offsets;
layout(location = 0) out uint planes[8];

vec4 straight_at(int x, int y) {
  vec4 c = floor(texelFetch(frame, ivec2(x, y), 0) * 255.0 + 0.5);
  float a = max(c.a, 1.0);
  vec3 s = min(floor((c.rgb * 255.0 + floor(a * 0.5)) / a + 1.0 / 1024.0), vec3(255.0));
  return vec4(c.a > 0.0 ? s : vec3(0.0), c.a);
}

vec4 levels(vec4 s) { return clamp(floor(s * weights + offsets + 0.5), 0.0, 1023.0); }

uint two_samples(float a, float b) { return uint(a) | (uint(b) << 16u); }

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int x = 2 * p.x;
  vec4 top_a = levels(straight_at(x, p.y));
  vec4 top_b = levels(straight_at(x + 1, p.y));
  vec4 low_a = levels(straight_at(x, p.y + half_height));
  vec4 low_b = levels(straight_at(x + 1, p.y + half_height));
  for (int k = 0; k < 4; ++k) {
    planes[2 * k] = two_samples(top_a[k], top_b[k]);
    planes[2 * k + 1] = two_samples(low_a[k], low_b[k]);
  }
}
)glsl";

constexpr GLuint kLayers = 8;

}  // namespace

bool yuva444p10_convertible(const Gpu& gpu, std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width / 2 <= gpu.max_texture_size() &&
         height / 2 <= gpu.max_texture_size();
}

std::uint64_t yuva444p10_frame_bytes(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} * height * 8;
}

struct Yuva444p10Converter::State {
  Gpu gpu;
  GLuint program = 0;
  GLuint vertex_array = 0;
  GLuint sampler = 0;
  std::array<GLuint, 2> framebuffers{};
  std::array<GpuImage, 2> planes;  // width / 2 × height / 2 texels a layer
  // The planes' storage seen as one 32-bit word a texel (two samples),
  // which the shader writes without converting anything.
  std::array<GLuint, 2> words{};
  std::size_t next = 0;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (!gpu) return;
    using detail::GlObject;
    const detail::GpuDevice& device = *gpu.device();
    device.release(GlObject::Program, program);
    device.release(GlObject::VertexArray, vertex_array);
    device.release(GlObject::Sampler, sampler);
    for (GLuint framebuffer : framebuffers) device.release(GlObject::Framebuffer, framebuffer);
    for (GLuint view : words) device.release(GlObject::Texture, view);
  }

  // Makes texture `slot` for a width × height frame, its layers attached
  // to its framebuffer's outputs in order.
  Result<void> ensure_planes(std::size_t slot, std::uint32_t width, std::uint32_t height) {
    GpuImage& image = planes[slot];
    if (image && image.width() == width / 2 && image.height() == height * 4) return {};
    KR_TRY_ASSIGN(image, create_layered_frame_texture(gpu, width / 2, height / 2, kLayers, "yuva444p10-planes"));
    if (words[slot]) glDeleteTextures(1, &words[slot]);
    glGenTextures(1, &words[slot]);
    glTextureView(words[slot], GL_TEXTURE_2D_ARRAY, image.gl_name(), GL_R32UI, 0, 1, 0, kLayers);
    std::array<GLenum, kLayers> outputs{};
    for (GLuint layer = 0; layer < kLayers; ++layer) {
      glNamedFramebufferTextureLayer(framebuffers[slot], GL_COLOR_ATTACHMENT0 + layer, words[slot], 0,
                                     static_cast<GLint>(layer));
      outputs[layer] = GL_COLOR_ATTACHMENT0 + layer;
    }
    glNamedFramebufferDrawBuffers(framebuffers[slot], kLayers, outputs.data());
    if (glCheckNamedFramebufferStatus(framebuffers[slot], GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      image = {};
      return fail_with("The GPU cannot draw the planes of a " + std::to_string(width) + " × " +
                       std::to_string(height) + " frame.");
    }
    return {};
  }
};

Yuva444p10Converter::Yuva444p10Converter(std::unique_ptr<State> state) : state_(std::move(state)) {}
Yuva444p10Converter::Yuva444p10Converter(Yuva444p10Converter&&) noexcept = default;
Yuva444p10Converter& Yuva444p10Converter::operator=(Yuva444p10Converter&&) noexcept = default;
Yuva444p10Converter::~Yuva444p10Converter() = default;

Result<Yuva444p10Converter> yuva444p10_converter_new(const Gpu& gpu) {
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu.device()));
  auto s = std::make_unique<Yuva444p10Converter::State>();
  s->gpu = gpu;
  KR_TRY_ASSIGN(const GLuint vertex, detail::compile_stage(GL_VERTEX_SHADER, kYuv420VertexShader));
  auto program = detail::build_program(vertex, kYuva444p10Shader, "yuva444p10");
  glDeleteShader(vertex);
  if (!program) return fail(program.error());
  s->program = *program;
  glCreateVertexArrays(1, &s->vertex_array);
  glCreateSamplers(1, &s->sampler);
  glSamplerParameteri(s->sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(s->sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCreateFramebuffers(2, s->framebuffers.data());
  KR_TRY(detail::take_gl_errors("The conversion into 10-bit planes could not be made"));
  return Yuva444p10Converter(std::move(s));
}

Result<GpuImage> convert_to_yuva444p10(Yuva444p10Converter& converter, const GpuImage& frame) {
  Yuva444p10Converter::State& s = *converter.state_;
  if (!frame) return fail_with("nothing rendered");
  const std::uint32_t width = frame.width(), height = frame.height();
  if (!yuva444p10_convertible(s.gpu, width, height))
    return fail_with("A " + std::to_string(width) + " × " + std::to_string(height) +
                     " frame cannot be converted to 10-bit planes: its width and height must be even and half of "
                     "each must fit the GPU's largest texture.");
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*s.gpu.device()));
  const std::size_t slot = s.next;
  KR_TRY(s.ensure_planes(slot, width, height));
  s.next = 1 - slot;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffers[slot]);
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_FRAMEBUFFER_SRGB})
    glDisable(cap);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindTextureUnit(1, frame.gl_name());
  glBindSampler(1, s.sampler);
  glBindVertexArray(s.vertex_array);
  glUseProgram(s.program);
  glViewport(0, 0, static_cast<GLsizei>(width / 2), static_cast<GLsizei>(height / 2));
  std::array<float, 16> weights{};
  std::array<float, 4> offsets{};
  for (std::size_t plane = 0; plane < kPlanes.size(); ++plane) {
    std::copy(kPlanes[plane].weights.begin(), kPlanes[plane].weights.end(), weights.begin() + 4 * plane);
    offsets[plane] = kPlanes[plane].offset;
  }
  glUniform1i(0, static_cast<GLint>(height / 2));
  glUniformMatrix4fv(1, 1, GL_FALSE, weights.data());
  glUniform4fv(5, 1, offsets.data());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glFlush();
  KR_TRY(detail::take_gl_errors("The frame could not be converted to 10-bit planes"));
  return s.planes[slot];
}

std::vector<std::uint8_t> rgba_to_yuva444p10(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                             std::uint32_t height) {
  const std::size_t pixels = std::size_t{width} * height;
  std::vector<std::uint8_t> out(yuva444p10_frame_bytes(width, height));
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned a = rgba[i * 4 + 3];
    std::array<double, 4> straight{0, 0, 0, double(a)};
    for (int c = 0; c < 3 && a > 0; ++c) straight[c] = std::min(255u, (rgba[i * 4 + c] * 255u + a / 2) / a);
    for (std::size_t plane = 0; plane < kPlanes.size(); ++plane) {
      double sum = kPlanes[plane].offset;
      for (int c = 0; c < 4; ++c) sum += double(kPlanes[plane].weights[c]) * straight[c];
      const auto level = static_cast<std::uint16_t>(std::clamp(std::floor(sum + 0.5), 0.0, 1023.0));
      const std::size_t at = (plane * pixels + i) * 2;
      out[at] = static_cast<std::uint8_t>(level & 0xFF);
      out[at + 1] = static_cast<std::uint8_t>(level >> 8);
    }
  }
  return out;
}

}  // namespace kr::render
