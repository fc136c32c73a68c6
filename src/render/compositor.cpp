#include "render/compositor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

#include "core/log.hpp"
#include "render/composite_shader.hpp"
#include "render/gl_program.hpp"
#include "render/gpu_device.hpp"
#include "render/yuv420.hpp"

namespace kr::render {
namespace {

using detail::build_program;
using detail::compile_stage;

constexpr std::size_t kBatchQuads = 256;

// The length of the still prefix of `quads`: the leading quads whose pixels
// depend on their uniform block alone (no texture: solids, gradients,
// shadows, dimming) or on the frame's background picture, which does not
// change while it is shown. Video frames are written into the same texture
// again and again, so any other texture ends the prefix.
std::size_t still_prefix_length(const std::vector<Quad>& quads, const GpuImage& background) {
  std::size_t n = 0;
  while (n < quads.size() && !quads[n].lut && (!quads[n].texture || (background && quads[n].texture == background)))
    ++n;
  return n;
}

bool same_quads(std::span<const Quad> a, std::span<const Quad> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Quad& x, const Quad& y) {
    return x.params == y.params && x.texture == y.texture && x.lut == y.lut;
  });
}

}  // namespace

// A part of a frame in pixels: columns [left, right), rows [top, bottom).
struct FrameArea {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
};

struct Compositor::State {
  Gpu gpu;
  std::uint32_t stride = 0;
  std::array<GLuint, kShaderVariantCount> programs{};  // one per shader variant
  // The variants that sample a planar YUV picture (BT.709, BT.601), built
  // when first drawn with; the vertex stage is kept for them.
  std::array<std::array<GLuint, kShaderVariantCount>, 2> planar_programs{};
  GLuint vertex_shader = 0;
  GLuint yuv_luma_program = 0;
  GLuint yuv_chroma_program = 0;
  GLuint yuv_framebuffer = 0;
  GpuImage yuv;
  GLuint vertex_array = 0;
  GLuint uniforms = 0;
  GLuint sampler = 0;
  GLuint framebuffer = 0;
  GpuImage white;
  LutTextureRef identity_lut;
  GpuImage target;
  GpuImage held;
  std::uint64_t held_id = 0;
  bool overflow_logged = false;
  // The part of the target drawn into while `draw_area` draws; none when
  // the whole target is.
  std::optional<FrameArea> clip;
  std::vector<std::uint8_t> upload;  // reused from frame to frame
  // The frame's still prefix as drawn once (`still_quads`), and the prefix
  // of the frame before, which is kept in `still` when the next frame
  // repeats it.
  GpuImage still;
  std::vector<Quad> still_quads;
  std::vector<Quad> last_prefix;
  std::uint64_t still_copies = 0;
  // Frames wanted as planar YUV alone (`set_yuv420_frames`); whether the
  // last frame's YUV is made already, and how many frames passed planes.
  bool yuv_only = false;
  bool yuv_current = false;
  std::uint64_t planes_passed = 0;
  // The still prefix converted, kept with `still` for frames wanted as
  // YUV alone; how many frames took it.
  GpuImage still_yuv;
  bool still_yuv_fresh = false;  // holds the YUV of `still` as it stands
  std::uint64_t still_yuv_copies = 0;
  // Frames wanted as YUV alone are drawn into two sets of target and YUV
  // texture (with their framebuffers) in turn, so that a frame's drawing
  // need not wait for the GPU to be done with the frame before, which is
  // still being read back: the set of the frame before.
  GpuImage other_target;
  GpuImage other_yuv;
  GLuint other_framebuffer = 0;
  GLuint other_yuv_framebuffer = 0;
  GLuint planes_buffer = 0;  // the planes on their way into `yuv`
  std::size_t planes_buffer_bytes = 0;
  // The last frame took its planes from memory (`hold_yuv420_pixels`):
  // those planes, and the part drawn over them, converted in `yuv`.
  std::shared_ptr<const std::uint8_t[]> memory_planes;
  std::optional<FrameArea> memory_area;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (!gpu) return;
    using detail::GlObject;
    const detail::GpuDevice& device = *gpu.device();
    for (GLuint program : programs) device.release(GlObject::Program, program);
    for (const auto& set : planar_programs)
      for (GLuint program : set) device.release(GlObject::Program, program);
    if (vertex_shader) glDeleteShader(vertex_shader);
    device.release(GlObject::Program, yuv_luma_program);
    device.release(GlObject::Program, yuv_chroma_program);
    device.release(GlObject::Framebuffer, yuv_framebuffer);
    device.release(GlObject::VertexArray, vertex_array);
    device.release(GlObject::Buffer, uniforms);
    device.release(GlObject::Sampler, sampler);
    device.release(GlObject::Framebuffer, framebuffer);
    device.release(GlObject::Framebuffer, other_framebuffer);
    device.release(GlObject::Framebuffer, other_yuv_framebuffer);
    device.release(GlObject::Buffer, planes_buffer);
  }

  Result<void> ensure_target(std::uint32_t width, std::uint32_t height);
  // Clears the target to transparent black (unless `erase` is false) and
  // sets the state every draw takes.
  void clear(bool erase = true);
  // Draws `quads` in order over the target; with `copies`, those that copy
  // pixel for pixel are copied instead (a rounded picture's corners drawn).
  void draw(std::span<const Quad> quads, bool copies);
  // Copies the part of `quad` (`copies_inside_pixel_for_pixel`) that the
  // shader writes unchanged and has `shade` draw its corners, within `clip`
  // when set; false when it overwrites no band (nothing done).
  bool copy_picture(const Quad& quad, const std::function<void()>& shade);
  // Draws `quads` after a clear, taking their still prefix from `still`
  // when it holds that prefix (see `composite_frame`).
  // With `yuv_alone` (frames wanted as YUV alone, `set_yuv420_frames`)
  // the prefix's YUV is kept as well, and a frame repeating the prefix is
  // made from it (`draw_over_still_yuv`). Clears the target as it needs.
  Result<void> draw_with_still(const std::vector<Quad>& quads, const GpuImage& background, bool yuv_alone);
  Result<void> hold(std::uint64_t id);
  // The program that draws `quad`: its variant, for the form of its
  // picture. Zero when a planar variant does not build (logged).
  GLuint program_for(const Quad& quad);
  // Makes `yuv` for the target's size.
  Result<void> ensure_yuv();
  // Converts `source` (of the target's size) into `yuv`: within `area`
  // only, or whole.
  void convert_area(const GpuImage& source, std::optional<FrameArea> area);
  // The part of the target `quads` reach, widened to whole packed texels;
  // none when it is empty.
  std::optional<FrameArea> area_of(std::span<const Quad> quads) const;
  // Draws `quads` over the target within `area` alone.
  void draw_area(std::span<const Quad> quads, const FrameArea& area, bool copies);
  // Draws `quads`, whose first passes its planes through, as
  // `set_yuv420_frames` says; with `in_memory`, the first's planes stay in
  // memory (`hold_yuv420_pixels`) and only the rows drawn over are written.
  Result<void> draw_over_planes(const std::vector<Quad>& quads, bool in_memory);
  // Makes the frame's YUV from the still prefix's kept YUV and `rest`, the
  // quads over it, drawn and converted in the part they reach.
  Result<void> draw_over_still_yuv(std::span<const Quad> rest);
  // Within `area` (where `rest` reaches), when the first of `rest` is a
  // picture whose planes held in memory pass through
  // (`planes_pass_through_block`): writes them into the frame's YUV where
  // they do, and draws and converts the rest of the area and the part the
  // other quads reach over the still layers. False, doing nothing, for
  // any other first quad.
  bool draw_over_inset_planes(std::span<const Quad> rest, const FrameArea& area);
  // Converts `still` into `still_yuv` (made for the size as needed), which
  // then holds its YUV. Clears nothing; leaves the target bound to draw.
  Result<void> keep_still_yuv();
};

Compositor::Compositor(std::unique_ptr<State> state) : state_(std::move(state)) {}
Compositor::Compositor(Compositor&&) noexcept = default;
Compositor& Compositor::operator=(Compositor&&) noexcept = default;
Compositor::~Compositor() = default;

const Gpu& Compositor::gpu() const { return state_->gpu; }
std::uint32_t Compositor::block_stride() const { return state_->stride; }
const GpuImage& Compositor::target() const { return state_->target; }
const GpuImage& Compositor::held_image() const { return state_->held; }
const GpuImage& Compositor::yuv420_image() const { return state_->yuv; }
std::uint64_t Compositor::still_copies() const { return state_->still_copies; }

Result<Compositor> compositor_new(const Gpu& gpu) {
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu.device()));
  auto s = std::make_unique<Compositor::State>();
  s->gpu = gpu;
  s->stride = block_stride(gpu.uniform_offset_alignment());
  KR_TRY_ASSIGN(const GLuint vertex, compile_stage(GL_VERTEX_SHADER, kCompositeVertexShader));
  for (std::size_t v = 0; v < kShaderVariantCount; ++v) {
    const std::string fragment = composite_fragment_shader(static_cast<ShaderVariant>(v));
    auto program = build_program(vertex, fragment.c_str(), "composite");
    if (!program) {
      glDeleteShader(vertex);
      s->vertex_shader = 0;
      return fail(program.error());
    }
    s->programs[v] = *program;
  }
  s->vertex_shader = vertex;
  KR_TRY_ASSIGN(const GLuint yuv_vertex, compile_stage(GL_VERTEX_SHADER, kYuv420VertexShader));
  auto luma = build_program(yuv_vertex, kYuv420LumaShader, "yuv420-luma");
  auto chroma = build_program(yuv_vertex, kYuv420ChromaShader, "yuv420-chroma");
  glDeleteShader(yuv_vertex);
  if (luma) s->yuv_luma_program = *luma;
  if (chroma) s->yuv_chroma_program = *chroma;
  if (!luma) return fail(luma.error());
  if (!chroma) return fail(chroma.error());
  glCreateFramebuffers(1, &s->yuv_framebuffer);
  glCreateVertexArrays(1, &s->vertex_array);
  glCreateBuffers(1, &s->uniforms);
  glNamedBufferData(s->uniforms, static_cast<GLsizeiptr>(kBatchQuads * s->stride), nullptr, GL_STREAM_DRAW);
  detail::label_object(GL_BUFFER, s->uniforms, "composite-uniforms");
  glCreateSamplers(1, &s->sampler);
  glSamplerParameteri(s->sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(s->sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
    glSamplerParameteri(s->sampler, axis, GL_CLAMP_TO_EDGE);
  glSamplerParameterf(s->sampler, GL_TEXTURE_MIN_LOD, 0);
  glSamplerParameterf(s->sampler, GL_TEXTURE_MAX_LOD, 32);
  detail::label_object(GL_SAMPLER, s->sampler, "linear-clamp");
  glCreateFramebuffers(1, &s->framebuffer);
  glCreateFramebuffers(1, &s->other_framebuffer);
  glCreateFramebuffers(1, &s->other_yuv_framebuffer);
  KR_TRY(detail::take_gl_errors("The compositor could not be created"));

  const std::uint8_t white[4] = {255, 255, 255, 255};
  KR_TRY_ASSIGN(s->white, create_rgba_texture(gpu, 1, 1, white, "white"));
  KR_TRY_ASSIGN(s->identity_lut, upload_lut_texture(gpu, new_identity_lut(2), "lut-identity"));
  return Compositor(std::move(s));
}

Result<void> Compositor::State::ensure_target(std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (target && target.width() == width && target.height() == height) return {};
  KR_TRY_ASSIGN(GpuImage created, create_frame_texture(gpu, width, height, "composite-target"));
  target = std::move(created);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target.gl_name(), 0);
  if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    target = {};
    return fail_with("The GPU cannot draw into a " + std::to_string(width) + " × " + std::to_string(height) +
                     " frame.");
  }
  return {};
}

void Compositor::State::clear(bool erase) {
  const auto width = static_cast<GLsizei>(target.width()), height = static_cast<GLsizei>(target.height());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  for (GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_FRAMEBUFFER_SRGB})
    glDisable(cap);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (!erase) return;
  const GLfloat transparent[4] = {0, 0, 0, 0};
  glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, transparent);
}

void Compositor::State::draw(std::span<const Quad> quads, bool copies) {
  if (quads.empty()) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);

  // Premultiplied colour: source × 1 + destination × (1 - source alpha).
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(vertex_array);
  glBindSampler(1, sampler);
  glBindSampler(3, sampler);
  GLuint current = 0;
  // More quads than one uniform buffer holds are drawn in further batches.
  for (std::size_t start = 0; start < quads.size(); start += kBatchQuads) {
    const std::size_t count = std::min(kBatchQuads, quads.size() - start);
    upload.assign(count * stride, 0);
    for (std::size_t i = 0; i < count; ++i)
      std::memcpy(upload.data() + i * stride, &quads[start + i].params, kParamsSize);
    // Fresh storage for each batch, so that the driver need not wait for
    // the draws of the previous one.
    glNamedBufferData(uniforms, static_cast<GLsizeiptr>(kBatchQuads * stride), nullptr, GL_STREAM_DRAW);
    glNamedBufferSubData(uniforms, 0, static_cast<GLsizeiptr>(upload.size()), upload.data());
    for (std::size_t i = 0; i < count; ++i) {
      const Quad& quad = quads[start + i];
      const auto shade = [&] {
        const GLuint program = program_for(quad);
        if (program == 0) return;
        if (program != current) glUseProgram(current = program);
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, uniforms, static_cast<GLintptr>(i * stride), kParamsSize);
        glBindTextureUnit(1, quad.texture ? quad.texture.gl_name() : white.gl_name());
        glBindTextureUnit(3, quad.lut ? quad.lut->gl_name() : identity_lut->gl_name());
        glDrawArrays(GL_TRIANGLES, 0, 6);
      };
      if (copies && copies_inside_pixel_for_pixel(quad, target.width(), target.height()) && copy_picture(quad, shade))
        continue;
      shade();
    }
  }
  glBindVertexArray(0);
  glUseProgram(0);
  if (quads.size() > kBatchQuads && !overflow_logged) {
    overflow_logged = true;
    core::logger("kr_render::compositor")
        ->info("a frame of {} quads is drawn in batches of {}", quads.size(), kBatchQuads);
  }
}

namespace {

std::optional<FrameArea> intersection(const FrameArea& a, const FrameArea& b) {
  const FrameArea both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
  if (both.left >= both.right || both.top >= both.bottom) return std::nullopt;
  return both;
}

// The pixels of `rect` (whole pixels inside the frame), as an area.
FrameArea area_of_rect(const Rect& rect) {
  const auto at = [](double v) { return static_cast<std::uint32_t>(std::max(v, 0.0)); };
  return {at(rect.x), at(rect.y), at(rect.x + rect.w), at(rect.y + rect.h)};
}

}  // namespace

bool Compositor::State::copy_picture(const Quad& quad, const std::function<void()>& shade) {
  const auto [across, down] = overwritten_bands(quad);
  if (across.w <= 0 || across.h <= 0 || down.w <= 0 || down.h <= 0) return false;
  const FrameArea whole = area_of_rect({quad.params.dst.x, quad.params.dst.y, quad.params.dst.z, quad.params.dst.w});
  const FrameArea a = area_of_rect(across), d = area_of_rect(down);
  const FrameArea frame{0, 0, target.width(), target.height()};
  const FrameArea limit = clip ? *clip : frame;
  // The texture's pixels where the shader writes them unchanged: the band
  // between the top and bottom corners, and the rest of the band between
  // the left and right ones, above and below it.
  for (const FrameArea& part : {d, FrameArea{a.left, whole.top, a.right, d.top},
                                FrameArea{a.left, d.bottom, a.right, whole.bottom}}) {
    const auto copied = intersection(part, limit);
    if (!copied) continue;
    glCopyImageSubData(quad.texture.gl_name(), GL_TEXTURE_2D, 0, static_cast<GLint>(copied->left - whole.left),
                       static_cast<GLint>(copied->top - whole.top), 0, target.gl_name(), GL_TEXTURE_2D, 0,
                       static_cast<GLint>(copied->left), static_cast<GLint>(copied->top), 0,
                       static_cast<GLsizei>(copied->right - copied->left),
                       static_cast<GLsizei>(copied->bottom - copied->top), 1);
  }
  // The corners, whose edges the shader feathers, drawn by it alone.
  const FrameArea corners[4] = {{whole.left, whole.top, a.left, d.top},
                                {a.right, whole.top, whole.right, d.top},
                                {whole.left, d.bottom, a.left, whole.bottom},
                                {a.right, d.bottom, whole.right, whole.bottom}};
  bool scissored = false;
  for (const FrameArea& corner : corners) {
    const auto drawn = intersection(corner, limit);
    if (!drawn) continue;
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(drawn->left), static_cast<GLint>(drawn->top),
              static_cast<GLsizei>(drawn->right - drawn->left), static_cast<GLsizei>(drawn->bottom - drawn->top));
    scissored = true;
    shade();
  }
  if (scissored) {
    if (clip)
      glScissor(static_cast<GLint>(clip->left), static_cast<GLint>(clip->top),
                static_cast<GLsizei>(clip->right - clip->left), static_cast<GLsizei>(clip->bottom - clip->top));
    else
      glDisable(GL_SCISSOR_TEST);
  }
  return true;
}

GLuint Compositor::State::program_for(const Quad& quad) {
  const auto variant = static_cast<std::size_t>(shader_variant(quad.params));
  const PictureFormat format = quad.texture ? quad.texture.format() : PictureFormat::Rgba;
  if (format == PictureFormat::Rgba) return programs[variant];
  GLuint& program = planar_programs[static_cast<std::size_t>(format) - 1][variant];
  if (program == 0) {
    const std::string fragment = composite_fragment_shader(static_cast<ShaderVariant>(variant), format);
    auto built = build_program(vertex_shader, fragment.c_str(), "composite-planar");
    if (!built) {
      core::logger("kr_render::compositor")->error("{}", built.error().text());
      return 0;
    }
    program = *built;
  }
  return program;
}

Result<void> Compositor::State::hold(std::uint64_t id) {
  if (!held || held.width() != target.width() || held.height() != target.height()) {
    KR_TRY_ASSIGN(held, create_frame_texture(gpu, target.width(), target.height(), "held-frame"));
  }
  glCopyImageSubData(target.gl_name(), GL_TEXTURE_2D, 0, 0, 0, 0, held.gl_name(), GL_TEXTURE_2D, 0, 0, 0, 0,
                     static_cast<GLsizei>(target.width()), static_cast<GLsizei>(target.height()), 1);
  held_id = id;
  return {};
}

Result<void> Compositor::State::draw_with_still(const std::vector<Quad>& quads, const GpuImage& background,
                                                 bool yuv_alone) {
  const std::size_t prefix = still_prefix_length(quads, background);
  const std::span<const Quad> first(quads.data(), prefix), rest(quads.data() + prefix, quads.size() - prefix);
  const bool held_still = still && still.width() == target.width() && still.height() == target.height();
  const auto copy = [&](const GpuImage& from, const GpuImage& to) {
    glCopyImageSubData(from.gl_name(), GL_TEXTURE_2D, 0, 0, 0, 0, to.gl_name(), GL_TEXTURE_2D, 0, 0, 0, 0,
                       static_cast<GLsizei>(from.width()), static_cast<GLsizei>(from.height()), 1);
  };
  if (prefix > 0 && held_still && same_quads(first, still_quads)) {
    // Kept while frames were wanted whole: its YUV is made now.
    if (yuv_alone && !still_yuv_fresh) KR_TRY(keep_still_yuv());
    if (yuv_alone && still_yuv_fresh) {
      clear(false);
      KR_TRY(ensure_yuv());
      return draw_over_still_yuv(rest);
    }
    clear();
    copy(still, target);
    ++still_copies;
  } else {
    clear();
    draw(first, true);
    // Kept once a second frame repeats the prefix: a prefix that changes
    // from frame to frame (a zoom) costs no copy.
    if (prefix > 0 && same_quads(first, last_prefix)) {
      if (!held_still) {
        // What the GPU reported so far belongs to the frame, not to the
        // texture made for it.
        KR_TRY(detail::take_gl_errors("The frame could not be drawn"));
        KR_TRY_ASSIGN(still, create_frame_texture(gpu, target.width(), target.height(), "still-layers"));
      }
      copy(target, still);
      still_quads.assign(first.begin(), first.end());
      still_yuv_fresh = false;
      if (yuv_alone) KR_TRY(keep_still_yuv());  // its YUV too, for the frames after this one
    }
    last_prefix.assign(first.begin(), first.end());
  }
  draw(rest, true);
  return {};
}

Result<void> Compositor::State::keep_still_yuv() {
  // Converted through the frame's own YUV texture, which the frame converts
  // again.
  KR_TRY(ensure_yuv());
  convert_area(still, std::nullopt);
  if (!still_yuv || still_yuv.width() != yuv.width() || still_yuv.height() != yuv.height()) {
    KR_TRY(detail::take_gl_errors("The frame could not be drawn"));
    KR_TRY_ASSIGN(still_yuv, create_frame_texture(gpu, yuv.width(), yuv.height(), "still-layers-yuv420"));
  }
  glCopyImageSubData(yuv.gl_name(), GL_TEXTURE_2D, 0, 0, 0, 0, still_yuv.gl_name(), GL_TEXTURE_2D, 0, 0, 0, 0,
                     static_cast<GLsizei>(yuv.width()), static_cast<GLsizei>(yuv.height()), 1);
  still_yuv_fresh = true;
  clear(false);  // back to drawing into the target
  return {};
}

Result<void> composite_frame(Compositor& compositor, const FrameScene& scene, FrameDrawing drawing) {
  Compositor::State& s = *compositor.state_;
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*s.gpu.device()));
  if (s.yuv_only) {
    std::swap(s.target, s.other_target);
    std::swap(s.framebuffer, s.other_framebuffer);
    std::swap(s.yuv, s.other_yuv);
    std::swap(s.yuv_framebuffer, s.other_yuv_framebuffer);
  }
  KR_TRY(s.ensure_target(scene.width, scene.height));
  const bool usable =
      scene.transition && scene.transition->held_id && held_frame_usable(compositor, *scene.transition->held_id);
  std::vector<Quad> quads = frame_quads(scene, usable ? s.held : GpuImage{});
  const bool shortcuts = drawing == FrameDrawing::Shortcuts;
  s.yuv_current = false;
  s.memory_planes.reset();
  s.memory_area.reset();
  // Planes kept in memory are written where they are drawn: whole, but
  // for a picture whose planes pass through (the rows drawn over alone).
  const auto write_held = [](std::span<const Quad> drawn) -> Result<void> {
    for (const Quad& quad : drawn)
      if (quad.texture && quad.texture.format() != PictureFormat::Rgba) KR_TRY(write_held_yuv420_pixels(quad.texture));
    return {};
  };
  if (shortcuts) {
    drop_covered_quads(quads, s.target.width(), s.target.height());
    const std::uint32_t width = s.target.width(), height = s.target.height();
    const bool yuv_alone = s.yuv_only && !scene.hold_id && yuv420_convertible(width, height);
    // Planes in memory pass through at any size whose band steps fit (an
    // even width, a height a multiple of 4): the band is then converted on
    // the processor where the packed layout does not fit the width.
    const bool through =
        s.yuv_only && !scene.hold_id && !quads.empty() && passes_planes_through(quads.front(), width, height);
    const bool in_memory = through && held_yuv420_pixels(quads.front().texture) != nullptr;
    if (through && (yuv_alone || (in_memory && width % 2 == 0 && height % 4 == 0))) {
      KR_TRY(write_held(std::span(quads).subspan(in_memory ? 1 : 0)));
      // The opaque picture covers everything drawn: nothing to clear.
      s.clear(false);
      KR_TRY(s.draw_over_planes(quads, in_memory));
      glFlush();
      return detail::take_gl_errors("The frame could not be drawn");
    }
    KR_TRY(write_held(quads));
    const auto* image = std::get_if<FrameBackground::Image>(&scene.background.kind);
    KR_TRY(s.draw_with_still(quads, image ? image->image : GpuImage{}, yuv_alone));
  } else {
    KR_TRY(write_held(quads));
    s.clear();
    s.draw(quads, false);
  }
  if (scene.hold_id) KR_TRY(s.hold(*scene.hold_id));
  glFlush();  // start the GPU on the frame; nothing waits for it
  return detail::take_gl_errors("The frame could not be drawn");
}

bool held_frame_usable(const Compositor& compositor, std::uint64_t held_id) {
  const Compositor::State& s = *compositor.state_;
  return s.held && s.held_id == held_id && s.target && s.held.width() == s.target.width() &&
         s.held.height() == s.target.height();
}

Result<void> Compositor::State::ensure_yuv() {
  const std::uint32_t width = target.width(), height = target.height();
  const std::uint32_t packed_width = width / 4, packed_height = height / 2 * 3;
  if (!yuv || yuv.width() != packed_width || yuv.height() != packed_height) {
    KR_TRY_ASSIGN(yuv, create_frame_texture(gpu, packed_width, packed_height, "yuv420-frame"));
    glNamedFramebufferTexture(yuv_framebuffer, GL_COLOR_ATTACHMENT0, yuv.gl_name(), 0);
  }
  return {};
}

void Compositor::State::convert_area(const GpuImage& source, std::optional<FrameArea> area) {
  const std::uint32_t width = target.width(), height = target.height();
  const std::uint32_t packed_width = width / 4, packed_height = height / 2 * 3;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, yuv_framebuffer);
  glDisable(GL_BLEND);
  glBindTextureUnit(1, source.gl_name());
  glBindSampler(1, sampler);
  glBindVertexArray(vertex_array);
  if (area) glEnable(GL_SCISSOR_TEST);
  struct Cut {
    std::uint32_t x0, y0, x1, y1;  // packed texels
  };
  // Packed rows [first, first + rows) of one stage, cut to `cuts` when
  // only an area is converted.
  const auto stage = [&](GLuint program, std::uint32_t first_row, std::uint32_t rows, std::initializer_list<Cut> cuts) {
    glViewport(0, static_cast<GLint>(first_row), static_cast<GLsizei>(packed_width), static_cast<GLsizei>(rows));
    glUseProgram(program);
    glUniform2i(0, static_cast<GLint>(width), static_cast<GLint>(height));
    if (!area) {
      glDrawArrays(GL_TRIANGLES, 0, 3);
      return;
    }
    for (const Cut& cut : cuts) {
      glScissor(static_cast<GLint>(cut.x0), static_cast<GLint>(cut.y0), static_cast<GLsizei>(cut.x1 - cut.x0),
                static_cast<GLsizei>(cut.y1 - cut.y0));
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
  };
  // Pixels [left, right) × [top, bottom) are luma texels [left / 4, right /
  // 4) of rows [top, bottom), and chroma samples [left / 2, right / 2) of
  // chroma rows [top / 2, bottom / 2): the packed texture holds two chroma
  // rows to a row, the first in its left half, four samples to a texel.
  const FrameArea a = area.value_or(FrameArea{0, 0, width, height});
  const std::uint32_t quarter = height / 4, half = packed_width / 2;
  stage(yuv_luma_program, 0, height, {{a.left / 4, a.top, a.right / 4, a.bottom}});
  const auto chroma_cuts = [&](std::uint32_t plane) {
    return std::array<Cut, 2>{Cut{a.left / 8, plane + a.top / 4, a.right / 8, plane + a.bottom / 4},
                              Cut{half + a.left / 8, plane + a.top / 4, half + a.right / 8, plane + a.bottom / 4}};
  };
  const auto u = chroma_cuts(height), v = chroma_cuts(height + quarter);
  stage(yuv_chroma_program, height, packed_height - height, {u[0], u[1], v[0], v[1]});
  if (area) glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

std::optional<FrameArea> Compositor::State::area_of(std::span<const Quad> quads) const {
  const double width = target.width(), height = target.height();
  double left = width, top = height, right = 0, bottom = 0;
  for (const Quad& quad : quads) {
    const Rect bounds = quad_bounds(quad);
    left = std::min(left, bounds.x);
    top = std::min(top, bounds.y);
    right = std::max(right, bounds.x + bounds.w);
    bottom = std::max(bottom, bounds.y + bounds.h);
  }
  // Widened to whole chroma samples and packed texels: steps of 8 columns
  // and 4 rows.
  const auto step = [](double v, double by, bool up, double most) {
    return static_cast<std::uint32_t>(std::clamp(up ? std::ceil(v / by) * by : std::floor(v / by) * by, 0.0, most));
  };
  const FrameArea area{step(left, 8, false, width), step(top, 4, false, height), step(right, 8, true, width),
                       step(bottom, 4, true, height)};
  if (area.left >= area.right || area.top >= area.bottom) return std::nullopt;
  return area;
}

void Compositor::State::draw_area(std::span<const Quad> quads, const FrameArea& area, bool copies) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(area.left), static_cast<GLint>(area.top), static_cast<GLsizei>(area.right - area.left),
            static_cast<GLsizei>(area.bottom - area.top));
  clip = area;
  draw(quads, copies);
  clip.reset();
  glDisable(GL_SCISSOR_TEST);
}

Result<void> Compositor::State::draw_over_planes(const std::vector<Quad>& quads, bool in_memory) {
  const std::uint32_t width = target.width(), height = target.height();
  const bool packed = yuv420_convertible(width, height);
  if (packed) KR_TRY(ensure_yuv());
  if (in_memory) {
    // The planes stay where they are; only the rows under the part drawn
    // reach the GPU, with two chroma rows more on each side for the
    // chroma filter's taps. Where the packed layout does not fit the
    // width, the part drawn stays RGBA and the processor converts it.
    const GpuImage& planes = quads.front().texture;
    const auto area = area_of(std::span(quads).subspan(1));
    if (area) {
      KR_TRY(write_held_yuv420_rows(planes, std::max(area->top, 4u) - 4, std::min(area->bottom + 4, height)));
      draw_area(quads, *area, false);
      if (packed) convert_area(target, area);
    }
    memory_planes = held_yuv420_pixels(planes);
    memory_area = area;
    ++planes_passed;
    yuv_current = true;
    return {};
  }
  // The picture's planes into the frame's: Y, U and V one after the other,
  // through a buffer on the GPU.
  const GpuImage& planes = quads.front().texture;
  const std::size_t luma = std::size_t{width} * height, chroma = luma / 4, bytes = luma + 2 * chroma;
  if (!planes_buffer) glCreateBuffers(1, &planes_buffer);
  if (planes_buffer_bytes != bytes) {
    glNamedBufferData(planes_buffer, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_COPY);
    planes_buffer_bytes = bytes;
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, planes_buffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  const auto w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
  const auto read = [&](GLint x, GLint y, GLsizei pw, GLsizei ph, std::size_t at) {
    glGetTextureSubImage(planes.gl_name(), 0, x, y, 0, pw, ph, 1, GL_RED, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(bytes - at), reinterpret_cast<void*>(at));
  };
  read(0, 0, w, h, 0);
  read(0, h, w / 2, h / 2, luma);
  read(w / 2, h, w / 2, h / 2, luma + chroma);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, planes_buffer);
  glTextureSubImage2D(yuv.gl_name(), 0, 0, 0, static_cast<GLsizei>(yuv.width()), static_cast<GLsizei>(yuv.height()),
                      GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

  // The part the other quads reach is drawn, the picture under them too,
  // and converted.
  if (const auto area = area_of(std::span(quads).subspan(1))) {
    draw_area(quads, *area, false);
    convert_area(target, area);
  }
  ++planes_passed;
  yuv_current = true;
  return {};
}

Result<void> Compositor::State::draw_over_still_yuv(std::span<const Quad> rest) {
  // Copies the part [left, right) × [top, bottom) of `from` into `to`, at
  // the same place.
  const auto copy = [](const GpuImage& from, const GpuImage& to, std::uint32_t left, std::uint32_t top,
                       std::uint32_t right, std::uint32_t bottom) {
    if (left >= right || top >= bottom) return;
    glCopyImageSubData(from.gl_name(), GL_TEXTURE_2D, 0, static_cast<GLint>(left), static_cast<GLint>(top), 0,
                       to.gl_name(), GL_TEXTURE_2D, 0, static_cast<GLint>(left), static_cast<GLint>(top), 0,
                       static_cast<GLsizei>(right - left), static_cast<GLsizei>(bottom - top), 1);
  };
  const std::uint32_t packed_width = yuv.width();
  const auto area = area_of(rest);
  if (!area) {
    copy(still_yuv, yuv, 0, 0, packed_width, yuv.height());
  } else {
    // The still layers' YUV where nothing is drawn: the luma texels around
    // the area (the conversion writes those in it) and the chroma rows.
    const std::uint32_t l = area->left / 4, r = area->right / 4;
    copy(still_yuv, yuv, 0, 0, packed_width, area->top);
    copy(still_yuv, yuv, 0, area->top, l, area->bottom);
    copy(still_yuv, yuv, r, area->top, packed_width, area->bottom);
    copy(still_yuv, yuv, 0, area->bottom, packed_width, yuv.height());
    if (draw_over_inset_planes(rest, *area)) {
      ++still_copies;
      ++still_yuv_copies;
      yuv_current = true;
      return {};
    }
    // The still layers under the part drawn, but where the first quad drawn
    // overwrites every pixel whole (the inside of an opaque inset), then
    // what lies over them.
    const Rect block = rest.empty() ? Rect{0, 0, 0, 0} : overwritten_block(rest.front());
    const auto within = [](double v, std::uint32_t lo, std::uint32_t hi) {
      return static_cast<std::uint32_t>(std::clamp(v, double(lo), double(hi)));
    };
    std::uint32_t bl = within(block.x, area->left, area->right), bt = within(block.y, area->top, area->bottom);
    std::uint32_t br = within(block.x + block.w, bl, area->right), bb = within(block.y + block.h, bt, area->bottom);
    if (bl >= br || bt >= bb) bl = br = area->left, bt = bb = area->top;  // nothing overwritten
    copy(still, target, area->left, area->top, area->right, bt);
    copy(still, target, area->left, bt, bl, bb);
    copy(still, target, br, bt, area->right, bb);
    copy(still, target, area->left, bb, area->right, area->bottom);
    draw_area(rest, *area, true);
    convert_area(target, area);
  }
  ++still_copies;
  ++still_yuv_copies;
  yuv_current = true;
  return {};
}

bool Compositor::State::draw_over_inset_planes(std::span<const Quad> rest, const FrameArea& area) {
  if (rest.empty()) return false;
  const Quad& inset = rest.front();
  const std::shared_ptr<const std::uint8_t[]> planes = held_yuv420_pixels(inset.texture);
  if (!planes) return false;
  const std::optional<Rect> through = planes_pass_through_block(inset, target.width(), target.height());
  if (!through) return false;
  const FrameArea block = area_of_rect(*through);
  // The picture's planes into the frame's where they pass through: its luma
  // rows, and its chroma rows in pairs, the first of each pair into the
  // left half of a packed row, the second into the right half.
  const std::uint32_t pw = inset.texture.width(), ph = inset.texture.height();
  const auto x = static_cast<std::uint32_t>(inset.params.dst.x), y = static_cast<std::uint32_t>(inset.params.dst.y);
  const std::uint32_t height = target.height(), half = yuv.width() / 2;
  const std::uint8_t* luma = planes.get();
  const std::uint8_t* u = luma + std::size_t{pw} * ph;
  const std::uint8_t* v = u + std::size_t{pw / 2} * (ph / 2);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pw / 4));  // a picture row of luma, or two of chroma
  const auto put = [&](std::uint32_t texel_x, std::uint32_t texel_y, std::uint32_t texels, std::uint32_t rows,
                       const std::uint8_t* from) {
    glTextureSubImage2D(yuv.gl_name(), 0, static_cast<GLint>(texel_x), static_cast<GLint>(texel_y),
                        static_cast<GLsizei>(texels), static_cast<GLsizei>(rows), GL_RGBA, GL_UNSIGNED_BYTE, from);
  };
  const std::uint32_t cols = block.right - block.left, rows = block.bottom - block.top;
  put(block.left / 4, block.top, cols / 4, rows, luma + std::size_t{block.top - y} * pw + (block.left - x));
  const std::size_t chroma_at = std::size_t{(block.top - y) / 2} * (pw / 2) + (block.left - x) / 2;
  for (std::uint32_t plane = 0; plane < 2; ++plane) {
    const std::uint8_t* from = (plane == 0 ? u : v) + chroma_at;
    const std::uint32_t packed_row = height + plane * (height / 4) + block.top / 4;
    put(block.left / 8, packed_row, cols / 8, rows / 4, from);
    put(half + block.left / 8, packed_row, cols / 8, rows / 4, from + pw / 2);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Around that block (the rounded corners and any edge it leaves out) and
  // where the other quads reach, the still layers, the picture and what
  // lies over it are drawn and converted.
  std::vector<FrameArea> drawn = {{area.left, area.top, area.right, block.top},
                                  {area.left, block.bottom, area.right, area.bottom},
                                  {area.left, block.top, block.left, block.bottom},
                                  {block.right, block.top, area.right, block.bottom}};
  if (const auto over = area_of(rest.subspan(1))) drawn.push_back(*over);
  for (const FrameArea& part : drawn) {
    if (part.left >= part.right || part.top >= part.bottom) continue;
    glCopyImageSubData(still.gl_name(), GL_TEXTURE_2D, 0, static_cast<GLint>(part.left), static_cast<GLint>(part.top),
                       0, target.gl_name(), GL_TEXTURE_2D, 0, static_cast<GLint>(part.left),
                       static_cast<GLint>(part.top), 0, static_cast<GLsizei>(part.right - part.left),
                       static_cast<GLsizei>(part.bottom - part.top), 1);
    clear(false);  // back to drawing into the target after a conversion
    draw_area(rest, part, true);
    convert_area(target, part);
  }
  ++planes_passed;
  return true;
}

void set_yuv420_frames(Compositor& compositor, bool yuv420_only) { compositor.state_->yuv_only = yuv420_only; }

std::optional<PendingYuv420MemoryFrame> start_yuv420_memory_frame(Compositor& compositor) {
  Compositor::State& s = *compositor.state_;
  if (!s.memory_planes) return std::nullopt;
  PendingYuv420MemoryFrame pending;
  pending.frame.planes = std::move(s.memory_planes);
  pending.frame.width = s.target.width();
  pending.frame.height = s.target.height();
  if (const std::optional<FrameArea> area = std::exchange(s.memory_area, std::nullopt)) {
    pending.frame.top = area->top;
    pending.frame.bottom = area->bottom;
    pending.left = area->left;
    pending.right = area->right;
    if (yuv420_convertible(pending.frame.width, pending.frame.height)) pending.yuv = s.yuv;
    else pending.rgba = s.target;
  }
  return pending;
}

Result<std::optional<Yuv420MemoryFrame>> take_yuv420_memory_frame(Compositor& compositor) {
  std::optional<PendingYuv420MemoryFrame> pending = start_yuv420_memory_frame(compositor);
  if (!pending) return std::optional<Yuv420MemoryFrame>{};
  KR_TRY_ASSIGN(Yuv420MemoryFrame frame, finish_yuv420_memory_frame(compositor.gpu(), std::move(*pending)));
  return std::optional(std::move(frame));
}

Result<Yuv420MemoryFrame> finish_yuv420_memory_frame(const Gpu& gpu, PendingYuv420MemoryFrame pending) {
  Yuv420MemoryFrame frame = std::move(pending.frame);
  if (frame.top == frame.bottom) return frame;
  const FrameArea area{pending.left, frame.top, pending.right, frame.bottom};
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu.device()));
  const std::size_t w = frame.width, h = frame.height, luma = w * h;
  const std::size_t band = area.bottom - area.top, cols = area.right - area.left;
  // The band's rows as the planes have them, then the part drawn over them
  // as converted: its Y texels, and the packed rows that hold its chroma
  // rows whole (each packed row is two chroma rows of a plane).
  frame.rows.resize(band * w * 3 / 2);
  std::uint8_t* y = frame.rows.data();
  std::uint8_t* u = y + band * w;
  std::uint8_t* v = u + band * w / 4;
  const std::uint8_t* planes = frame.planes.get();
  std::memcpy(y, planes + area.top * w, band * w);
  std::memcpy(u, planes + luma + area.top / 2 * (w / 2), band * w / 4);
  std::memcpy(v, planes + luma * 5 / 4 + area.top / 2 * (w / 2), band * w / 4);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (!pending.yuv) {
    // No packed YUV (the width does not fit its layout): the part drawn,
    // read back as RGBA and converted here as the GPU converts it.
    std::vector<std::uint8_t> rgba(band * cols * 4);
    glGetTextureSubImage(pending.rgba.gl_name(), 0, static_cast<GLint>(area.left), static_cast<GLint>(area.top), 0,
                         static_cast<GLsizei>(cols), static_cast<GLsizei>(band), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(rgba.size()), rgba.data());
    KR_TRY(detail::take_gl_errors("The frame's drawn part could not be read back"));
    const std::vector<std::uint8_t> part = rgba_to_yuv420(rgba, static_cast<std::uint32_t>(cols),
                                                          static_cast<std::uint32_t>(band));
    const std::uint8_t* part_u = part.data() + band * cols;
    const std::uint8_t* part_v = part_u + band * cols / 4;
    for (std::size_t row = 0; row < band; ++row) std::memcpy(y + row * w + area.left, part.data() + row * cols, cols);
    for (std::size_t row = 0; row < band / 2; ++row) {
      std::memcpy(u + row * (w / 2) + area.left / 2, part_u + row * (cols / 2), cols / 2);
      std::memcpy(v + row * (w / 2) + area.left / 2, part_v + row * (cols / 2), cols / 2);
    }
    return frame;
  }
  std::vector<std::uint8_t> drawn(band * cols);
  std::vector<std::uint8_t> chroma(band * w / 2);  // U rows, then V rows
  const GLuint yuv = pending.yuv.gl_name();
  const auto packed_width = static_cast<GLsizei>(w / 4);
  glGetTextureSubImage(yuv, 0, static_cast<GLint>(area.left / 4), static_cast<GLint>(area.top), 0,
                       static_cast<GLsizei>(cols / 4), static_cast<GLsizei>(band), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                       static_cast<GLsizei>(drawn.size()), drawn.data());
  const std::size_t half = chroma.size() / 2;
  for (std::size_t plane = 0; plane < 2; ++plane)
    glGetTextureSubImage(yuv, 0, 0, static_cast<GLint>(h + plane * h / 4 + area.top / 4), 0, packed_width,
                         static_cast<GLsizei>(band / 4), 1, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(half),
                         chroma.data() + plane * half);
  KR_TRY(detail::take_gl_errors("The frame's drawn part could not be read back"));
  for (std::size_t row = 0; row < band; ++row)
    std::memcpy(y + row * w + area.left, drawn.data() + row * cols, cols);
  for (std::size_t row = 0; row < band / 2; ++row)
    for (std::size_t plane = 0; plane < 2; ++plane)
      std::memcpy((plane ? v : u) + row * (w / 2) + area.left / 2,
                  chroma.data() + plane * half + row * (w / 2) + area.left / 2, cols / 2);
  return frame;
}

std::uint64_t planes_passed_through(const Compositor& compositor) { return compositor.state_->planes_passed; }

std::uint64_t still_yuv_copies(const Compositor& compositor) { return compositor.state_->still_yuv_copies; }

Result<void> convert_frame_to_yuv420(Compositor& compositor) {
  Compositor::State& s = *compositor.state_;
  if (!s.target) return fail_with("nothing rendered");
  const std::uint32_t width = s.target.width(), height = s.target.height();
  if (!yuv420_convertible(width, height))
    return fail_with("A " + std::to_string(width) + " × " + std::to_string(height) +
                     " frame cannot be converted to planar YUV: its width must be a multiple of 8 and its height "
                     "of 4.");
  if (s.yuv_current) return {};
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*s.gpu.device()));
  KR_TRY(s.ensure_yuv());
  s.convert_area(s.target, std::nullopt);
  glFlush();
  return detail::take_gl_errors("The frame could not be converted to planar YUV");
}

Result<std::vector<std::uint8_t>> read_back_frame(Compositor& compositor) {
  Compositor::State& s = *compositor.state_;
  if (!s.target) return fail_with("nothing rendered");
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*s.gpu.device()));
  std::vector<std::uint8_t> pixels(4ull * s.target.width() * s.target.height());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Framebuffer row 0 is the top of the frame (see the vertex stage), so
  // the rows come out top to bottom.
  glReadnPixels(0, 0, static_cast<GLsizei>(s.target.width()), static_cast<GLsizei>(s.target.height()), GL_RGBA,
                GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()), pixels.data());
  KR_TRY(detail::take_gl_errors("The frame could not be read back"));
  return pixels;
}

}  // namespace kr::render
