// What the shader draws for shadows, masks, click rings, blurs and the camera
// grade, against the CPU reference and against values worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/composite_shader.hpp"
#include "render/lut.hpp"
#include "render/testing/test_frames.hpp"

namespace kr::render {
namespace {

using namespace testing;

// The pixels of `frame` (width wide) for which `pick(x, y)` holds, as
// "x,y" texts of those whose alpha is not 0; empty when all are clear.
std::vector<std::string> lit_pixels(const Bytes& frame, std::uint32_t width,
                                    const std::function<bool(double, double)>& pick) {
  std::vector<std::string> lit;
  const std::uint32_t height = static_cast<std::uint32_t>(frame.size() / 4 / width);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      if (pick(x + 0.5, y + 0.5) && pixel(frame, width, x, y)[3] != 0)
        lit.push_back(std::to_string(x) + "," + std::to_string(y));
  return lit;
}

TEST(CompositeShader, ShadowsMatchTheReferenceAndTheirFeatherStaysInsideTheQuad) {
  const Rect caster = {90, 80, 80, 60};
  const struct {
    const char* name;
    float radius;
    LayerShadow shadow;
  } cases[] = {
      {"directional with falloff", 12, {{0, 0, 0, 1}, {14, 18}, 10, 0.6f, 16}},
      {"sharp and uniform", 0, {{0.2f, 0.1f, 0.4f, 1}, {0, 24}, 0, 0.8f, 0}},
      {"capsule with a wide feather", 100, {{0, 0, 0, 1}, {-8, 4}, 20, 0.5f, -3}},
  };
  Compositor compositor = new_compositor();
  for (const auto& test : cases) {
    // The caster itself is transparent: only its shadow shows.
    FrameScene scene = scene_of(260, 220);
    scene.layers.push_back(Layer::Solid{test.shadow, caster, {1, 1, 1, 0}, test.radius});
    EXPECT_TRUE(matches_reference(compositor, scene)) << test.name;
    const Bytes frame = draw(compositor, scene);

    // The quad reaches three feathers plus the larger offset plus a pixel
    // beyond the caster; its outermost pixels are already clear.
    const double m = std::max(test.shadow.blur, 0.5f) * 3 +
                     std::max(std::abs(test.shadow.offset.x), std::abs(test.shadow.offset.y)) + 1;
    const double x0 = caster.x - m, y0 = caster.y - m, x1 = caster.x + caster.w + m, y1 = caster.y + caster.h + m;
    EXPECT_EQ(lit_pixels(frame, 260, [&](double x, double y) {
                return x < x0 + 1 || x > x1 - 1 || y < y0 + 1 || y > y1 - 1;
              }),
              std::vector<std::string>{})
        << test.name;
    // Under the middle of the caster the shadow has its full opacity.
    EXPECT_NEAR(pixel(frame, 260, 130, 110)[3], test.shadow.opacity * 255, 1) << test.name;

    // With a falloff nothing is left that far from the caster's edge.
    const auto caster_distance = [&](double x, double y) {
      return reference::sd_round_box({x - 130, y - 110}, {40, 30}, test.radius);
    };
    if (test.shadow.falloff > 0) {
      const auto far_out = [&](double x, double y) { return caster_distance(x, y) >= test.shadow.falloff; };
      EXPECT_EQ(lit_pixels(frame, 260, far_out), std::vector<std::string>{})
          << test.name;
      EXPECT_GT(pixel(frame, 260, 140, 146)[3], 0) << test.name;  // 6.5 pixels out, toward the offset
    }
  }
  // Without a falloff the shifted shadow is uniform far from the caster:
  // 20.5 pixels below it, still inside the shadow moved down by 24.
  FrameScene uniform = scene_of(260, 220);
  uniform.layers.push_back(Layer::Solid{cases[1].shadow, caster, {1, 1, 1, 0}, 0});
  EXPECT_NEAR(pixel(draw(compositor, uniform), 260, 130, 160)[3], 0.8 * 255, 1);
}

TEST(CompositeShader, HighlightMasksDimAllButTheirHoles) {
  const auto scene_with = [](std::vector<Rect> holes) {
    FrameScene scene = scene_of(200, 120);
    scene.background = FrameBackground::Color{{1, 1, 1, 1}};
    scene.layers.push_back(MaskEffect{MaskEffect::Highlight{16, 0.6f, {10, 10, 180, 100}, std::move(holes)}});
    return scene;
  };
  const FrameScene two_holes = scene_with({{40, 30, 60, 40}, {80, 50, 60, 40}});
  const FrameScene no_holes = scene_with({});
  EXPECT_TRUE(matches_reference(two_holes));
  EXPECT_TRUE(matches_reference(no_holes));

  Compositor compositor = new_compositor();
  const Bytes frame = draw(compositor, two_holes);
  const std::array<int, 4> white = {255, 255, 255, 255}, dimmed = {102, 102, 102, 255};
  EXPECT_EQ(pixel(frame, 200, 90, 60), white);    // where the holes overlap
  EXPECT_EQ(pixel(frame, 200, 50, 40), white);    // in the first hole only
  EXPECT_EQ(pixel(frame, 200, 130, 85), white);   // in the second hole only
  EXPECT_EQ(pixel(frame, 200, 150, 30), dimmed);  // in no hole
  EXPECT_EQ(pixel(frame, 200, 11, 11), white);    // outside the rounded corner
  EXPECT_EQ(pixel(frame, 200, 2, 60), white);     // outside the area
  const Bytes plain = draw(compositor, no_holes);
  EXPECT_EQ(pixel(plain, 200, 90, 60), dimmed);
  EXPECT_EQ(pixel(plain, 200, 50, 40), dimmed);
}

TEST(CompositeShader, ClickRingsStraddleTheDiscsEdge) {
  const auto click = [](Rgba fill, float ring_width) {
    FrameScene scene = scene_of(96, 96);
    scene.background = FrameBackground::Color{{0, 0, 0, 1}};
    scene.layers.push_back(Layer::Click{fill, {1, 1, 1, 0.9f}, {48, 48}, 20, ring_width});
    return scene;
  };
  const Rgba blue = {0.2f, 0.6f, 1, 0.5f};
  using Expected = std::array<double, 4>;
  const struct {
    const char* name;
    FrameScene scene;
    Expected centre, on_edge, beyond;  // at distances 0.7, 19.5 and 24.5
  } cases[] = {
      {"disc and ring", click(blue, 3), {25.5, 76.5, 127.5, 255}, {231.85, 236.56, 241.26, 255}, {0, 0, 0, 255}},
      {"no ring", click(blue, 0), {25.5, 76.5, 127.5, 255}, {23.52, 70.56, 117.6, 255}, {0, 0, 0, 255}},
      {"ring only", click({0.2f, 0.6f, 1, 0}, 3), {0, 0, 0, 255}, {229.5, 229.5, 229.5, 255}, {0, 0, 0, 255}},
  };
  Compositor compositor = new_compositor();
  const auto expect_near = [](std::array<int, 4> got, Expected expected, const char* name, const char* where) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], 1) << name << " " << where << " channel " << c;
  };
  for (const auto& test : cases) {
    EXPECT_TRUE(matches_reference(compositor, test.scene)) << test.name;
    const Bytes frame = draw(compositor, test.scene);
    expect_near(pixel(frame, 96, 47, 48), test.centre, test.name, "centre");
    expect_near(pixel(frame, 96, 67, 48), test.on_edge, test.name, "edge");
    expect_near(pixel(frame, 96, 72, 48), test.beyond, test.name, "beyond");
  }
}

// The blur turns its tap pattern per pixel, so GPU and CPU may differ a
// little pixel by pixel wherever the picture has detail; on average they
// agree closely (a blur profile changed from exp(-2r²) to exp(-r²) moves the
// mean by 0.25 or more). Translucent pictures round more on the GPU.
constexpr Tolerance kBlurTolerance = {12, 0.15};
constexpr Tolerance kTranslucentBlurTolerance = {12, 0.4};

TEST(CompositeShader, BlurMasksMatchTheReferenceOnAverage) {
  const GpuImage picture = pattern(128, 96);
  const struct {
    const char* name;
    MaskEffect::Blur mask;
  } cases[] = {
      {"clipped and tinted",
       {8, 6, 0.5f, {0.2, 0.1, 0.3, 0.4}, {0.25, 0.15, 0.15, 0.25}, {20, 10, 100, 80}, {0.9f, 0.2f, 0.1f, 1},
        picture}},
      {"the whole picture, heavily", {0, 24, 0, kFullTexture, kFullTexture, {0, 0, 160, 120}, {}, picture}},
      {"no blur", {30, 0, 0.25f, {0.5, 0.5, 0.5, 0.5}, kFullTexture, {40, 30, 80, 60}, {0, 0, 1, 1}, picture}},
  };
  Compositor compositor = new_compositor();
  for (const auto& test : cases) {
    FrameScene scene = scene_of(160, 120);
    scene.background = FrameBackground::Color{{0.1f, 0.1f, 0.1f, 1}};
    scene.layers.push_back(MaskEffect{test.mask});
    EXPECT_TRUE(matches_reference(compositor, scene, kBlurTolerance)) << test.name;
  }
}

TEST(CompositeShader, ABlurNeverReadsOutsideItsClipWindow) {
  // Red on the left half of the picture, blue on the right; the window is
  // the right half, the mask shows the whole picture.
  Bytes pixels;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      pixels.insert(pixels.end(), {std::uint8_t(x < 32 ? 255 : 0), 0, std::uint8_t(x < 32 ? 0 : 255), 255});
  const GpuImage halves = create_rgba_texture(test_gpu(), 64, 32, pixels, "halves").value();
  FrameScene scene = scene_of(160, 80);
  scene.layers.push_back(
      MaskEffect{MaskEffect::Blur{0, 16, 0, kFullTexture, {0.5, 0, 0.5, 1}, {16, 8, 128, 64}, {}, halves}});
  Compositor compositor = new_compositor();
  EXPECT_TRUE(matches_reference(compositor, scene, kBlurTolerance));
  const Bytes frame = draw(compositor, scene);
  for (std::uint32_t y = 0; y < 80; ++y)
    for (std::uint32_t x = 0; x < 160; ++x) {
      const auto p = pixel(frame, 160, x, y);
      ASSERT_EQ(p[0], 0) << "red at x " << x << " y " << y;
      const bool inside = x >= 16 && x < 144 && y >= 8 && y < 72;
      ASSERT_EQ(p, inside ? (std::array<int, 4>{0, 0, 255, 255}) : (std::array<int, 4>{0, 0, 0, 0}))
          << "x " << x << " y " << y;
    }
}

TEST(CompositeShader, BlurredOverlaysAndBlurTransitionsMatchTheReferenceOnAverage) {
  FrameScene overlay = scene_of(160, 120);
  overlay.background = FrameBackground::Color{{0.2f, 0.3f, 0.2f, 1}};
  Layer::Overlay title;
  title.texture = pattern(64, 48, true);
  title.rect = {20, 20, 120, 80};
  title.radius = 10;
  title.alpha = 0.9f;
  title.blur = 5;
  overlay.layers.push_back(title);
  EXPECT_TRUE(matches_reference(overlay, kTranslucentBlurTolerance));

  Compositor compositor = new_compositor();
  FrameScene before = scene_of(160, 120);
  before.background = FrameBackground::Image{pattern(80, 60)};
  before.hold_id = 3;
  draw(compositor, before);
  FrameScene after = scene_of(160, 120);
  after.background = FrameBackground::Color{{0.8f, 0.7f, 0.1f, 1}};
  after.transition = FrameTransition{3, 0.6f, 2};
  ASSERT_TRUE(held_frame_usable(compositor, 3));
  EXPECT_TRUE(matches_reference(compositor, after, kTranslucentBlurTolerance));
}

// A camera picture of one colour, graded; the colour at its middle.
std::array<int, 4> graded_flat(Compositor& compositor, const CameraGrade& grade, const LutTextureRef& lut) {
  FrameScene scene = scene_of(16, 16);
  Layer::Camera camera;
  camera.texture = flat({102, 153, 204, 255});  // 0.4, 0.6, 0.8
  camera.rect = {0, 0, 16, 16};
  camera.grade = grade;
  camera.lut = lut;
  scene.layers.push_back(camera);
  return pixel(draw(compositor, scene), 16, 8, 8);
}

FrameScene graded_pattern(const CameraGrade& grade, const LutTextureRef& lut) {
  FrameScene scene = scene_of(96, 72);
  Layer::Camera camera;
  camera.texture = pattern(64, 48);
  camera.rect = {4, 4, 88, 64};
  camera.radius = 12;
  camera.grade = grade;
  camera.lut = lut;
  scene.layers.push_back(camera);
  return scene;
}

LutTextureRef upload(const Lut3d& lut) { return upload_lut_texture(test_gpu(), lut, "test-lut").value(); }

// A table of `size` entries per axis whose entry (r, g, b) is f(r, g, b),
// each in 0..1.
Lut3d table_of(std::uint32_t size, const std::function<std::array<float, 3>(float, float, float)>& f) {
  Lut3d lut;
  lut.size = size;
  const float last = static_cast<float>(size - 1);
  for (std::uint32_t b = 0; b < size; ++b)
    for (std::uint32_t g = 0; g < size; ++g)
      for (std::uint32_t r = 0; r < size; ++r) {
        const auto v = f(r / last, g / last, b / last);
        lut.data.insert(lut.data.end(), v.begin(), v.end());
      }
  return lut;
}

TEST(CompositeShader, EachGradeStepWorksAlone) {
  const auto with = [](std::function<void(CameraGrade&)> change) {
    CameraGrade grade;
    change(grade);
    return grade;
  };
  // Every entry 0.5 per axis of a 3-entry table squared: (i / 2)².
  Lut3d squares = table_of(3, [](float r, float g, float b) { return std::array<float, 3>{r * r, g * g, b * b}; });
  Lut3d constant = table_of(2, [](float, float, float) { return std::array<float, 3>{1, 0.5f, 0}; });
  Lut3d halving = new_identity_lut(2);
  halving.domain_max = {2, 2, 2};
  const struct {
    const char* name;
    CameraGrade grade;
    std::optional<Lut3d> lut;
    std::array<double, 3> expected;  // from 0.4, 0.6, 0.8
  } cases[] = {
      {"temperature", with([](auto& g) { g.temperature = 0.4f; }), {}, {0.44, 0.6, 0.72}},
      {"tint", with([](auto& g) { g.tint = 0.5f; }), {}, {0.424, 0.54, 0.848}},
      {"lift", with([](auto& g) { g.lift = {0.25f, 0.25f, 0.25f}; }), {}, {0.55, 0.7, 0.85}},
      {"gamma", with([](auto& g) { g.gamma = {2, 2, 2}; }), {}, {0.16, 0.36, 0.64}},
      {"gain", with([](auto& g) { g.gain = {0.5f, 1, 1.25f}; }), {}, {0.2, 0.6, 1}},
      {"offset", with([](auto& g) { g.offset = {0.1f, 0.1f, 0.1f}; }), {}, {0.5, 0.7, 0.9}},
      {"contrast about the pivot", with([](auto& g) { g.contrast = 2, g.pivot = 0.5f; }), {}, {0.3, 0.7, 1}},
      {"shadows", with([](auto& g) { g.shadows = 1; }), {}, {0.455, 0.655, 0.855}},
      {"highlights", with([](auto& g) { g.highlights = 1; }), {}, {0.498, 0.698, 0.898}},
      {"colour boost", with([](auto& g) { g.color_boost = 1; }), {}, {0.2968, 0.6168, 0.9368}},
      {"no saturation", with([](auto& g) { g.saturation = 0; }), {}, {0.5719, 0.5719, 0.5719}},
      {"double saturation", with([](auto& g) { g.saturation = 2; }), {}, {0.2281, 0.6281, 1}},
      {"a quarter turn of hue", with([](auto& g) { g.hue_turns = 0.25f; }), {}, {0.4297, 0.6873, 0.2727}},
      {"sharpen leaves a flat picture", with([](auto& g) { g.sharpen = 1; }), {}, {0.4, 0.6, 0.8}},
      {"table half mixed", with([](auto& g) { g.lut_mix = 0.5f; }), constant, {0.7, 0.55, 0.4}},
      {"table sampled at texel centres", with([](auto& g) { g.lut_mix = 1; }), squares, {0.2, 0.4, 0.7}},
      {"table over its own domain", with([](auto& g) { g.lut_mix = 1; }), halving, {0.2, 0.3, 0.4}},
  };
  Compositor compositor = new_compositor();
  for (const auto& test : cases) {
    const LutTextureRef lut = test.lut ? upload(*test.lut) : nullptr;
    const auto got = graded_flat(compositor, test.grade, lut);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], test.expected[c] * 255, 1.0) << test.name << " channel " << c;
    EXPECT_EQ(got[3], 255) << test.name;
    EXPECT_TRUE(matches_reference(compositor, graded_pattern(test.grade, lut))) << test.name;
  }
}

TEST(CompositeShader, AWarmTableWithAFullGradeMatchesTheReference) {
  const LutTextureRef warm = upload(table_of(17, [](float r, float g, float b) {
    return std::array<float, 3>{std::pow(r, 0.8f), 0.95f * g + 0.03f * r, 0.85f * b * b};
  }));
  CameraGrade grade;
  grade.temperature = 0.2f;
  grade.lift = {0.02f, 0, -0.02f};
  grade.gamma = {0.9f, 1, 1.1f};
  grade.contrast = 1.2f;
  grade.shadows = 0.2f;
  grade.color_boost = 0.3f;
  grade.saturation = 1.1f;
  grade.hue_turns = -0.05f;
  grade.lut_mix = 0.8f;
  grade.sharpen = 0.4f;
  FrameScene scene = graded_pattern(grade, warm);
  std::get<Layer::Camera>(scene.layers[0].kind).mirror = true;
  EXPECT_TRUE(matches_reference(scene));
}

TEST(CompositeShader, AnIdentityTableAtFullMixChangesNothing) {
  Compositor compositor = new_compositor();
  const Bytes plain = draw(compositor, graded_pattern(CameraGrade{}, nullptr));
  CameraGrade grade;
  grade.lut_mix = 1;
  for (const LutTextureRef& lut : {LutTextureRef{}, upload(new_identity_lut(33))}) {
    const Bytes graded = draw(compositor, graded_pattern(grade, lut));
    ASSERT_EQ(graded.size(), plain.size());
    int worst = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, std::abs(int(graded[i]) - int(plain[i])));
    EXPECT_LE(worst, 1) << (lut ? "identity of 33" : "the compositor's identity");
  }
}

TEST(CompositeShader, GrainIsFixedPerSeed) {
  const auto grainy = [](float seed) {
    CameraGrade grade;
    grade.grain = 0.5f;
    grade.grain_seed = seed;
    FrameScene scene = scene_of(64, 64);
    Layer::Camera camera;
    camera.texture = flat({102, 153, 204, 255});
    camera.rect = {0, 0, 64, 64};
    camera.grade = grade;
    scene.layers.push_back(camera);
    return scene;
  };
  Compositor compositor = new_compositor();
  const Bytes first = draw(compositor, grainy(3));
  EXPECT_EQ(draw(compositor, grainy(3)), first);
  EXPECT_NE(draw(compositor, grainy(4)), first);
  EXPECT_TRUE(matches_reference(compositor, grainy(3)));

  // Noise of at most ±0.045 around the colour, averaging out.
  double sum = 0;
  int lowest = 255, highest = 0;
  for (std::size_t i = 0; i < first.size(); i += 4) {
    lowest = std::min<int>(lowest, first[i]);
    highest = std::max<int>(highest, first[i]);
    sum += first[i];
  }
  EXPECT_GE(lowest, 102 - 12);
  EXPECT_LE(highest, 102 + 12);
  EXPECT_GT(highest - lowest, 15);
  EXPECT_NEAR(sum / (first.size() / 4), 102, 1);
}

TEST(CompositeShader, EveryBlockFindsTheVariantOfItsMode) {
  const auto block = [](std::uint32_t mode, Vec4 extra = {}, std::uint32_t grade = 0) {
    Params p = neutral_params(8, 8);
    p.mode = mode;
    p.extra = extra;
    p.grade = grade;
    return p;
  };
  const struct {
    Params params;
    ShaderVariant variant;
  } cases[] = {
      {block(0), ShaderVariant::Solid},
      {block(1), ShaderVariant::Textured},
      {block(1, {}, 1), ShaderVariant::GradedTextured},
      {block(2), ShaderVariant::Gradient},
      {block(3, {4, 0, 0, 0}), ShaderVariant::Shadow},
      {block(4), ShaderVariant::Sprite},
      {block(5), ShaderVariant::MaskBlur},
      {block(6), ShaderVariant::Highlight},
      {block(7, {10, 2, 0, 0}), ShaderVariant::Click},
      {block(8), ShaderVariant::Premultiplied},
      {block(8, {0, 0.01f, 0, 0}), ShaderVariant::BlurredPremultiplied},
      {block(8, {0.01f, 0, 0, 0}), ShaderVariant::BlurredPremultiplied},
      {block(9), ShaderVariant::Textured},
      {block(12, {}, 1), ShaderVariant::GradedTextured},
  };
  for (const auto& test : cases)
    EXPECT_EQ(shader_variant(test.params), test.variant) << "mode " << test.params.mode;
}

}  // namespace
}  // namespace kr::render
