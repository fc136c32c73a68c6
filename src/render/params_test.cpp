#include "render/params.hpp"

#include <string>

#include <gtest/gtest.h>

#include "render/composite_shader.hpp"
#include "render/gpu_device.hpp"
#include "render/testing/test_gpu.hpp"

namespace kr::render {
namespace {

GLuint link_composite_program() {
  const auto stage = [](GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
  };
  const GLuint program = glCreateProgram();
  const GLuint vs = stage(GL_VERTEX_SHADER, kCompositeVertexShader);
  const std::string graded = composite_fragment_shader(ShaderVariant::GradedTextured);
  const GLuint fs = stage(GL_FRAGMENT_SHADER, graded.c_str());
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  EXPECT_EQ(ok, GL_TRUE);
  return program;
}

TEST(Params, LayoutMatchesTheShadersUniformBlock) {
  testing::HoldCurrent current(testing::test_gpu());
  const GLuint program = link_composite_program();
  const GLuint block = glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, "Params");
  ASSERT_NE(block, GL_INVALID_INDEX);
  const GLenum size_property = GL_BUFFER_DATA_SIZE;
  GLint size = 0;
  glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 1, &size_property, 1, nullptr, &size);
  EXPECT_EQ(size, 384);

  const struct {
    const char* name;
    std::size_t offset;
  } fields[] = {
      {"out_size", offsetof(Params, out_size)},     {"pivot", offsetof(Params, pivot)},
      {"dst", offsetof(Params, dst)},               {"uv", offsetof(Params, uv)},
      {"radius", offsetof(Params, radius)},         {"mode", offsetof(Params, mode)},
      {"blur", offsetof(Params, blur)},             {"alpha", offsetof(Params, alpha)},
      {"color", offsetof(Params, color)},           {"grad_start", offsetof(Params, grad_start)},
      {"grad_end", offsetof(Params, grad_end)},     {"rotation", offsetof(Params, rotation)},
      {"mirror", offsetof(Params, mirror)},         {"stop_count", offsetof(Params, stop_count)},
      {"grade", offsetof(Params, grade)},           {"extra", offsetof(Params, extra)},
      {"stops[0]", offsetof(Params, stops)},        {"grade_lift", offsetof(Params, grade_lift)},
      {"grade_gamma", offsetof(Params, grade_gamma)}, {"grade_gain", offsetof(Params, grade_gain)},
      {"grade_offset", offsetof(Params, grade_offset)}, {"grade_a", offsetof(Params, grade_a)},
      {"grade_b", offsetof(Params, grade_b)},       {"grade_c", offsetof(Params, grade_c)},
      {"grade_d", offsetof(Params, grade_d)},
  };
  const std::size_t expected_offsets[] = {0,  8,  16, 32,  48,  52,  56,  60,  64,  80,  88,  96, 100,
                                          104, 108, 112, 128, 256, 272, 288, 304, 320, 336, 352, 368};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const std::string name = std::string("Params.") + fields[i].name;
    const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, name.c_str());
    ASSERT_NE(index, GL_INVALID_INDEX) << name;
    const GLenum offset_property = GL_OFFSET;
    GLint offset = -1;
    glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &offset_property, 1, nullptr, &offset);
    EXPECT_EQ(static_cast<std::size_t>(offset), fields[i].offset) << name;
    EXPECT_EQ(fields[i].offset, expected_offsets[i]) << name;
  }
  const GLuint stops = glGetProgramResourceIndex(program, GL_UNIFORM, "Params.stops[0]");
  const GLenum stride_property = GL_ARRAY_STRIDE;
  GLint stride = 0;
  glGetProgramResourceiv(program, GL_UNIFORM, stops, 1, &stride_property, 1, nullptr, &stride);
  EXPECT_EQ(stride, 16);
  glDeleteProgram(program);
}

TEST(Params, NeutralBlock) {
  const Params p = neutral_params(640, 360);
  EXPECT_EQ(p.out_size, (Vec2{640, 360}));
  EXPECT_EQ(p.pivot, Vec2{});
  EXPECT_EQ(p.dst, Vec4{});
  EXPECT_EQ(p.uv, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(p.radius, 0);
  EXPECT_EQ(p.mode, 0u);
  EXPECT_EQ(p.blur, 0);
  EXPECT_EQ(p.alpha, 1);
  EXPECT_EQ(p.color, (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(p.grad_start, Vec2{});
  EXPECT_EQ(p.grad_end, (Vec2{1, 1}));
  EXPECT_EQ(p.rotation, 0);
  EXPECT_EQ(p.mirror + p.stop_count + p.grade, 0u);
  EXPECT_EQ(p.extra, Vec4{});
  for (const Vec4& stop : p.stops) EXPECT_EQ(stop, Vec4{});
  EXPECT_EQ(p.grade_lift, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(p.grade_gamma, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(p.grade_gain, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(p.grade_offset, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(p.grade_a, (Vec4{0, 0, 1, 0.435f}));
  EXPECT_EQ(p.grade_b, (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(p.grade_c, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(p.grade_d, (Vec4{2, 0, 0, 0}));
}

TEST(Params, BlockStrideFollowsTheAlignment) {
  const struct {
    std::uint32_t alignment, stride;
  } cases[] = {{0, 384}, {1, 384}, {16, 384}, {64, 384}, {100, 400}, {256, 512}, {512, 512}};
  for (const auto& test : cases) EXPECT_EQ(block_stride(test.alignment), test.stride) << test.alignment;
  const std::uint32_t alignment = testing::test_gpu().uniform_offset_alignment();
  EXPECT_EQ(block_stride(alignment) % alignment, 0u);
  EXPECT_LT(block_stride(alignment) - 384, alignment);
}

}  // namespace
}  // namespace kr::render
