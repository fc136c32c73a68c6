#include "render/quads.hpp"

#include <gtest/gtest.h>

#include <string>

#include "render/compositor.hpp"
#include "render/testing/test_frames.hpp"
#include "render/testing/test_gpu.hpp"

namespace kr::render {
namespace {

constexpr std::uint32_t kW = 640, kH = 360;

GpuImage texture(std::uint32_t width, std::uint32_t height) {
  const std::vector<std::uint8_t> pixels(4ull * width * height, 200);
  return create_rgba_texture(testing::test_gpu(), width, height, pixels, "t").value();
}

std::vector<Quad> quads_of(const Layer& layer) {
  std::vector<Quad> quads;
  append_layer_quads(quads, layer, kW, kH);
  return quads;
}

std::vector<std::uint32_t> modes(const std::vector<Quad>& quads) {
  std::vector<std::uint32_t> out;
  for (const Quad& q : quads) out.push_back(q.params.mode);
  return out;
}

LayerShadow shadow() {
  LayerShadow s;
  s.color = {0.1f, 0.2f, 0.3f, 0.9f};
  s.offset = {4, -6};
  s.blur = 0;
  s.opacity = 0.5f;
  s.falloff = -3;
  return s;
}

TEST(LayerQuads, BorderedTexturedLayerIsShadowBodyBorderAndInsetBody) {
  Layer::Textured layer;
  layer.shadow = shadow();
  layer.border_width = 6;
  layer.border_color = {1, 0, 0, 1};
  layer.texture = texture(4, 4);
  layer.uv = {0.25, 0, 0.5, 1};
  layer.rect = {10, 20, 200, 100};
  layer.radius = 4;
  const auto quads = quads_of(layer);
  ASSERT_EQ(modes(quads), (std::vector<std::uint32_t>{3, 1, 0, 1}));

  const Params& s = quads[0].params;
  EXPECT_EQ(s.dst, (Vec4{10, 20, 200, 100}));
  EXPECT_EQ(s.blur, 0.5f);  // raised to half a pixel
  EXPECT_EQ(s.alpha, 0.5f);
  EXPECT_EQ(s.color, (Vec4{0.1f, 0.2f, 0.3f, 0.9f}));
  EXPECT_EQ(s.grad_start, (Vec2{4, -6}));
  EXPECT_EQ(s.extra.x, 0);  // falloff at or below 0: uniform
  EXPECT_FALSE(quads[0].texture);

  EXPECT_EQ(quads[1].params.uv, (Vec4{0.25f, 0, 0.75f, 1}));
  EXPECT_EQ(quads[1].texture, layer.texture);
  EXPECT_EQ(quads[2].params.color, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(quads[2].params.radius, 4);
  EXPECT_FALSE(quads[2].texture);
  EXPECT_EQ(quads[3].params.dst, (Vec4{16, 26, 188, 88}));
  EXPECT_EQ(quads[3].params.radius, 0);  // max(4 - 6, 0)
  EXPECT_EQ(quads[3].params.uv, quads[1].params.uv);

  layer.border_width = 0;
  layer.shadow.reset();
  EXPECT_EQ(modes(quads_of(layer)), (std::vector<std::uint32_t>{1}));
}

TEST(LayerQuads, CameraGradesOnlyWhenTheGradeIsNotNeutral) {
  auto lut = upload_lut_texture(testing::test_gpu(), new_identity_lut(5), "five").value();
  Layer::Camera camera;
  camera.texture = texture(8, 4);
  camera.rect = {0, 0, 100, 50};
  camera.lut = lut;
  camera.mirror = true;
  camera.grade = CameraGrade{};
  camera.grade->grain_seed = 9;  // the seed alone does not count
  auto neutral = quads_of(camera);
  ASSERT_EQ(neutral.size(), 1u);
  EXPECT_EQ(neutral[0].params.grade, 0u);
  EXPECT_EQ(neutral[0].params.mirror, 1u);
  EXPECT_EQ(neutral[0].lut, nullptr);  // the identity table is bound
  EXPECT_EQ(neutral[0].params.grade_d, (Vec4{2, 0, 0, 0}));

  camera.grade->saturation = 1.5f;
  auto graded = quads_of(camera);
  EXPECT_EQ(graded[0].params.grade, 1u);
  EXPECT_EQ(graded[0].lut, lut);
  EXPECT_EQ(graded[0].params.grade_b.w, 1.5f);
  EXPECT_EQ(graded[0].params.grade_d, (Vec4{5, 1.0f / 8, 1.0f / 4, 9}));
  EXPECT_EQ(graded[0].params.stops[0], (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(graded[0].params.stops[1], (Vec4{1, 1, 1, 0}));

  camera.lut = nullptr;
  EXPECT_EQ(quads_of(camera)[0].params.grade_d.x, 2);
}

TEST(LayerQuads, OtherKinds) {
  Layer::Cursor cursor{texture(2, 2), {5, 6, 7, 8}, {9, 10}, 0.5f, 0.25f};
  const Params c = quads_of(cursor)[0].params;
  EXPECT_EQ(c.mode, 4u);
  EXPECT_EQ(c.dst, (Vec4{5, 6, 7, 8}));
  EXPECT_EQ(c.pivot, (Vec2{9, 10}));
  EXPECT_EQ(c.rotation, 0.5f);
  EXPECT_EQ(c.alpha, 0.25f);

  Layer::Click click{{1, 1, 1, 0.5f}, {0, 0, 1, 1}, {100, 50}, 10, 3};
  const Params k = quads_of(click)[0].params;
  EXPECT_EQ(k.mode, 7u);
  EXPECT_EQ(k.dst, (Vec4{85, 35, 30, 30}));  // half-size 10 + 3 + 2
  EXPECT_EQ(k.stops[0], (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(k.extra, (Vec4{10, 3, 0, 0}));

  MaskEffect::Highlight highlight{2, 0.6f, {0, 0, 50, 50}, std::vector<Rect>(9, Rect{1, 2, 3, 4})};
  const Params h = quads_of(Layer(MaskEffect(highlight)))[0].params;
  EXPECT_EQ(h.mode, 6u);
  EXPECT_EQ(h.stop_count, 8u);
  EXPECT_EQ(h.color, (Vec4{0, 0, 0, 0.6f}));
  EXPECT_EQ(h.stops[7], (Vec4{1, 2, 3, 4}));

  MaskEffect::Blur blur{3, 20, 1.5f, {0.1, 0.1, 0.5, 0.5}, {0, 0, 0.75, 1}, {0, 0, 10, 10}, {}, texture(40, 10)};
  const Params b = quads_of(Layer(MaskEffect(blur)))[0].params;
  EXPECT_EQ(b.mode, 5u);
  EXPECT_EQ(b.grad_start, (Vec2{0, 0}));
  EXPECT_EQ(b.grad_end, (Vec2{0.75f, 1}));
  EXPECT_EQ(b.extra, (Vec4{0.5f, 2, 1, 0}));  // 20 / 40, 20 / 10, tint clamped

  Layer::Solid solid{shadow(), {1, 2, 3, 4}, {0, 1, 0, 0.5f}, 7};
  const auto solids = quads_of(solid);
  EXPECT_EQ(modes(solids), (std::vector<std::uint32_t>{3, 0}));
  EXPECT_EQ(solids[1].params.color, (Vec4{0, 1, 0, 0.5f}));
  EXPECT_EQ(solids[1].params.radius, 7);
}

TEST(LayerQuads, OverlayBlurThresholdAndShadowOpacity) {
  Layer::Overlay overlay;
  overlay.shadow = shadow();
  overlay.texture = texture(2, 2);
  overlay.rect = {0, 0, 200, 50};
  overlay.alpha = 0.5f;
  overlay.blur = 0.25f;
  auto quads = quads_of(overlay);
  ASSERT_EQ(modes(quads), (std::vector<std::uint32_t>{3, 8}));
  EXPECT_EQ(quads[0].params.alpha, 0.25f);  // shadow opacity × layer alpha
  EXPECT_EQ(quads[1].params.alpha, 0.5f);
  EXPECT_EQ(quads[1].params.extra, Vec4{});
  overlay.blur = 0.3f;
  EXPECT_EQ(quads_of(overlay)[1].params.extra, (Vec4{0.3f / 200, 0.3f / 50, 0, 0}));
}

TEST(BackgroundQuads, EveryKind) {
  std::vector<Quad> quads;
  append_background_quads(quads, FrameBackground::None{}, kW, kH);
  EXPECT_TRUE(quads.empty());

  append_background_quads(quads, FrameBackground::Color{{1, 0.5f, 0, 1}}, kW, kH);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].params.mode, 0u);
  EXPECT_EQ(quads[0].params.dst, (Vec4{0, 0, kW, kH}));
  EXPECT_EQ(quads[0].params.color, (Vec4{1, 0.5f, 0, 1}));

  FrameBackground::LinearGradient gradient;
  for (int i = 0; i < 10; ++i) gradient.stops.push_back({{0.1f * i, 0, 0, 0.5f}, i / 10.0f});
  gradient.start = {0, 0.5f};
  gradient.end = {1, 0.5f};
  quads.clear();
  append_background_quads(quads, gradient, kW, kH);
  EXPECT_EQ(quads[0].params.mode, 2u);
  EXPECT_EQ(quads[0].params.stop_count, 8u);
  EXPECT_EQ(quads[0].params.stops[7], (Vec4{0.7f, 0, 0, 0.7f}));
  EXPECT_EQ(quads[0].params.grad_start, (Vec2{0, 0.5f}));

  // A wider picture is cropped left and right, a taller one top and bottom.
  const struct {
    std::uint32_t iw, ih;
    Vec4 uv;
  } images[] = {{1280, 360, {0.25f, 0, 0.75f, 1}}, {640, 720, {0, 0.25f, 1, 0.75f}}, {320, 180, {0, 0, 1, 1}}};
  for (const auto& test : images) {
    quads.clear();
    append_background_quads(quads, FrameBackground::Image{texture(test.iw, test.ih)}, kW, kH);
    EXPECT_EQ(quads[0].params.mode, 1u);
    EXPECT_EQ(quads[0].params.uv, test.uv) << test.iw << "x" << test.ih;
  }
}

// What a transition quad draws: its mode, its alpha and whether it shows
// the held frame.
struct Drawn {
  std::uint32_t mode;
  float alpha;
  bool held;
  friend bool operator==(const Drawn&, const Drawn&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << "{mode " << d.mode << ", alpha " << d.alpha << (d.held ? ", held}" : "}");
  }
};

TEST(TransitionQuads, Table) {
  const GpuImage held = texture(kW, kH);
  const Drawn B1{0, 1, false};
  const auto black = [](float a) { return Drawn{0, a, false}; };
  const auto from_held = [](float a) { return Drawn{8, a, true}; };
  const struct {
    std::uint8_t kind;
    bool held_id;
    bool usable;
    float progress;
    std::vector<Drawn> drawn;
  } cases[] = {
      {1, true, true, 0.25f, {from_held(1), black(0.5f)}},
      {1, true, true, 0.5f, {B1}},  // the held picture is no longer drawn
      {1, true, true, 0.75f, {black(0.5f)}},
      {1, true, false, 0.25f, {B1}},
      {1, true, false, 0.75f, {black(0.5f)}},
      {1, false, false, 0.25f, {black(0.75f)}},
      {0, true, true, 0.25f, {from_held(0.75f)}},
      {0, true, false, 0.25f, {black(0.75f)}},
      {2, true, true, 0.5f, {from_held(0.5f)}},
      {9, true, false, 0.5f, {black(0.5f)}},
      {0, true, true, 7.0f, {from_held(0)}},  // progress clamped
      {0, true, true, -1.0f, {from_held(1)}},
  };
  for (const auto& test : cases) {
    FrameScene scene;
    scene.width = kW;
    scene.height = kH;
    scene.transition = FrameTransition{test.held_id ? std::optional<std::uint64_t>(3) : std::nullopt, test.progress,
                                       test.kind};
    std::vector<Drawn> drawn;
    for (const Quad& q : frame_quads(scene, test.usable ? held : GpuImage{})) {
      EXPECT_EQ(q.params.dst, (Vec4{0, 0, kW, kH}));
      drawn.push_back({q.params.mode, q.params.alpha, q.texture == held});
    }
    EXPECT_EQ(drawn, test.drawn) << "kind " << int(test.kind) << " progress " << test.progress;
  }

  // The blur kind blurs the held picture by 4% of the height at full progress.
  FrameScene scene;
  scene.width = kW;
  scene.height = kH;
  scene.transition = FrameTransition{3, 0.5f, 2};
  const auto quads = frame_quads(scene, held);
  const float r = 0.04f * 0.5f * kH;
  EXPECT_EQ(quads[0].params.extra, (Vec4{r / kW, r / kH, 0, 0}));
}

// The modes of the quads of `scene` that `drop_covered_quads` keeps.
std::vector<std::uint32_t> kept_modes(const FrameScene& scene) {
  std::vector<Quad> quads = frame_quads(scene, GpuImage{});
  drop_covered_quads(quads, scene.width, scene.height);
  return modes(quads);
}

Layer::Textured screen_at(Rect rect, float radius, bool with_shadow) {
  Layer::Textured screen;
  if (with_shadow) screen.shadow = LayerShadow{{0, 0, 0, 1}, {12, 12}, 20, 0.3f, 0};
  screen.texture = testing::pattern(64, 36);
  screen.rect = rect;
  screen.radius = radius;
  return screen;
}

TEST(DropCoveredQuads, LeavesOutWhatOpaqueQuadsOverwriteAndNothingElse) {
  const GpuImage wallpaper = testing::pattern(32, 32);
  const Rect frame{0, 0, kW, kH};
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::optional<FrameTransition> transition;
    std::vector<std::uint32_t> kept;
  };
  const Case cases[] = {
      {"a square screen filling the frame hides the wallpaper and its own shadow",
       {screen_at(frame, 0, true)}, std::nullopt, {1}},
      {"a zoomed screen reaching past the frame hides them too",
       {screen_at({-100.3, -57.7, 900.6, 506.2}, 16, true)}, std::nullopt, {1}},
      {"rounded corners show the wallpaper and the shadow in them",
       {screen_at(frame, 16, true)}, std::nullopt, {1, 3, 1}},
      {"a screen 0.4 pixels off the edge leaves a part-covered column",
       {screen_at({0.4, 0, kW, kH}, 0, false)}, std::nullopt, {1, 1}},
      {"a layer under the middle of a rounded screen is hidden",
       {Layer::Solid{std::nullopt, {100, 100, 50, 50}, {1, 0, 0, 1}, 0}, screen_at(frame, 16, false)},
       std::nullopt, {1, 1}},
      {"translucent solids and pictures with alpha hide nothing",
       {Layer::Solid{std::nullopt, frame, {1, 0, 0, 0.5f}, 0},
        Layer::Overlay{std::nullopt, testing::pattern(16, 16), kFullTexture, frame, 0, 1, 0}},
       std::nullopt, {1, 0, 8}},
      {"an opaque solid hides what lies under it",
       {screen_at({10, 10, 100, 100}, 0, true), Layer::Solid{std::nullopt, {-20, -20, 700, 400}, {0, 0, 1, 1}, 8}},
       std::nullopt, {0}},
      {"layers outside the frame are left out",
       {Layer::Solid{std::nullopt, {-50, 10, 20, 20}, {1, 0, 0, 1}, 0},
        Layer::Click{{1, 1, 1, 1}, {1, 1, 1, 1}, {700, 20}, 10, 2}},
       std::nullopt, {1}},
      {"the black of a fade through black at its middle hides the frame under it",
       {screen_at({10, 10, 100, 100}, 0, true)}, FrameTransition{7, 0.3f, 1}, {0}},
      {"a cross-fade from black hides nothing",
       {screen_at(frame, 0, false)}, FrameTransition{std::nullopt, 0.3f, 0}, {1, 0}},
  };
  Compositor compositor = testing::new_compositor();
  for (const Case& test : cases) {
    FrameScene scene = testing::scene_of(kW, kH);
    scene.background = FrameBackground::Image{wallpaper};
    scene.layers = test.layers;
    scene.transition = test.transition;
    EXPECT_EQ(kept_modes(scene), test.kept) << test.what;
    // The frame drawn without them is the frame drawn with them, byte for byte.
    ASSERT_TRUE(composite_frame(compositor, scene, FrameDrawing::EveryQuad));
    const auto every = read_back_frame(compositor);
    ASSERT_TRUE(composite_frame(compositor, scene, FrameDrawing::Shortcuts));
    const auto visible = read_back_frame(compositor);
    ASSERT_TRUE(every && visible);
    EXPECT_TRUE(*every == *visible) << test.what;
  }
}

// The block an opaque quad overwrites whole: its rectangle, or with
// rounded corners the larger of its bands between them; none for a
// picture drawn with alpha or a shadow.
TEST(OverwrittenBlock, TheLargerBandAnOpaqueQuadWritesWhole) {
  struct Case {
    const char* what;
    ShaderMode mode;
    float alpha;
    float radius;
    Rect want;
  };
  const Case cases[] = {
      {"a square picture", ShaderMode::Textured, 1, 0, {10, 20, 100, 50}},
      {"a rounded picture: between its left and right corners", ShaderMode::Textured, 1, 8, {18, 20, 84, 50}},
      {"a picture with alpha", ShaderMode::Textured, 0.5f, 0, {0, 0, 0, 0}},
      {"a shadow", ShaderMode::Shadow, 1, 8, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Quad quad;
    quad.params.mode = std::uint32_t(c.mode);
    quad.params.alpha = c.alpha;
    quad.params.radius = c.radius;
    quad.params.dst = {10, 20, 100, 50};
    const Rect got = overwritten_block(quad);
    EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.w == c.want.w && got.h == c.want.h)
        << c.what << ": " << got.x << "," << got.y << " " << got.w << "x" << got.h;
  }
}

// A picture of random opaque pixels (or with random alpha), so that a copy
// shifted or filtered by any amount would show.
GpuImage noise(std::uint32_t width, std::uint32_t height, bool opaque = true) {
  std::vector<std::uint8_t> pixels(4ull * width * height);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    pixels[i] = static_cast<std::uint8_t>(state >> 24);
    if (i % 4 == 3 && opaque) pixels[i] = 255;
  }
  return create_rgba_texture(testing::test_gpu(), width, height, pixels, "noise").value();
}

TEST(CopiesPixelForPixel, OnlyOpaquePicturesLandingOnWholePixelsAtTheirOwnSize) {
  const GpuImage picture = noise(100, 50);
  EXPECT_TRUE(picture.opaque());
  EXPECT_FALSE(noise(100, 50, false).opaque());
  EXPECT_FALSE(create_frame_texture(testing::test_gpu(), 4, 4, "undefined").value().opaque());
  const auto quad_of = [&](Layer::Textured layer) { return quads_of(layer).back(); };
  Layer::Textured plain;
  plain.texture = picture;
  plain.rect = {13, 7, 100, 50};
  EXPECT_TRUE(copies_pixel_for_pixel(quad_of(plain), kW, kH));
  struct Case {
    const char* what;
    void (*change)(Layer::Textured&);
  };
  const Case refused[] = {
      {"a fraction of a pixel off", [](Layer::Textured& l) { l.rect.x += 0.25; }},
      {"scaled", [](Layer::Textured& l) { l.rect.w = 101; }},
      {"a part of the texture", [](Layer::Textured& l) { l.uv = {0, 0, 0.5, 1}; }},
      {"rounded corners", [](Layer::Textured& l) { l.radius = 4; }},
      {"past the frame's edge", [](Layer::Textured& l) { l.rect.x = kW - 50; }},
      {"before the frame's edge", [](Layer::Textured& l) { l.rect.y = -1; }},
      {"a texture with alpha", [](Layer::Textured& l) { l.texture = noise(100, 50, false); }},
  };
  for (const Case& test : refused) {
    Layer::Textured changed = plain;
    test.change(changed);
    EXPECT_FALSE(copies_pixel_for_pixel(quad_of(changed), kW, kH)) << test.what;
    // Rounded corners alone leave the inside to copy.
    EXPECT_EQ(copies_inside_pixel_for_pixel(quad_of(changed), kW, kH), std::string(test.what) == "rounded corners")
        << test.what;
  }
  EXPECT_TRUE(copies_inside_pixel_for_pixel(quad_of(plain), kW, kH));
  Layer::Camera camera;
  camera.texture = picture;
  camera.rect = plain.rect;
  camera.mirror = true;
  EXPECT_FALSE(copies_pixel_for_pixel(quads_of(camera).back(), kW, kH)) << "mirrored";

  // Copied, the frame is the one the shader draws, byte for byte: a picture
  // filling the frame under a translucent solid, and a small one at an odd
  // place over a gradient between other layers.
  Compositor compositor = testing::new_compositor();
  FrameScene full = testing::scene_of(kW, kH);
  Layer::Textured whole;
  whole.texture = noise(kW, kH);
  whole.rect = {0, 0, kW, kH};
  full.layers = {whole, Layer::Solid{std::nullopt, {40, 30, 200, 100}, {0.2f, 0.5f, 1, 0.5f}, 12}};
  FrameScene small = testing::scene_of(kW, kH);
  FrameBackground::LinearGradient gradient;
  gradient.stops = {{{0.1f, 0.1f, 0.3f, 1}, 0}, {{1, 0.9f, 0.4f, 1}, 1}};
  small.background = gradient;
  small.layers = {Layer::Solid{std::nullopt, {0, 0, 60, 60}, {1, 0, 0, 1}, 0}, plain,
                  Layer::Solid{std::nullopt, {100, 40, 30, 30}, {0, 1, 0, 0.5f}, 6}};
  // Rounded pictures: copied inside and drawn in their corners, also where
  // the corners meet (a pill) and over the frame's corner.
  FrameScene rounded = small;
  Layer::Textured round = plain;
  round.radius = 9;
  Layer::Textured pill = plain;
  pill.rect = {60, 70, 100, 50};
  pill.radius = 40;
  Layer::Textured corner;
  corner.texture = noise(40, 30);
  corner.rect = {0, 0, 40, 30};
  corner.radius = 6;
  rounded.layers = {Layer::Solid{std::nullopt, {0, 0, 60, 60}, {1, 0, 0, 1}, 0}, round, pill, corner,
                    Layer::Solid{std::nullopt, {100, 40, 30, 30}, {0, 1, 0, 0.5f}, 6}};
  for (const FrameScene* scene : {&full, &small, &rounded}) {
    ASSERT_TRUE(composite_frame(compositor, *scene, FrameDrawing::EveryQuad));
    const auto drawn = read_back_frame(compositor);
    ASSERT_TRUE(composite_frame(compositor, *scene));
    const auto copied = read_back_frame(compositor);
    ASSERT_TRUE(drawn && copied);
    EXPECT_TRUE(*drawn == *copied);
  }
}

TEST(FrameQuads, BackgroundThenLayersThenTransition) {
  FrameScene scene;
  scene.width = kW;
  scene.height = kH;
  scene.background = FrameBackground::Color{{1, 1, 1, 1}};
  scene.layers.push_back(Layer::Solid{std::nullopt, {0, 0, 1, 1}, {}, 0});
  scene.layers.push_back(Layer::Cursor{texture(1, 1), {0, 0, 1, 1}, {}, 0, 1});
  scene.transition = FrameTransition{std::nullopt, 0.5f, 0};
  EXPECT_EQ(modes(frame_quads(scene, GpuImage{})), (std::vector<std::uint32_t>{0, 0, 4, 0}));
}

}  // namespace
}  // namespace kr::render
