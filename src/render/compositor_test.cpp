#include "render/compositor.hpp"

#include <gtest/gtest.h>

#include "render/gpu_device.hpp"
#include "render/testing/test_frames.hpp"

namespace kr::render {
namespace {

using namespace testing;

TEST(Compositor, ThreeLayerSceneMatchesTheReference) {
  FrameScene scene = scene_of(640, 360);
  FrameBackground::LinearGradient gradient;
  gradient.stops = {{{0.1f, 0.1f, 0.3f, 1}, 0}, {{0.9f, 0.3f, 0.2f, 1}, 0.6f}, {{1, 0.9f, 0.4f, 1}, 1}};
  gradient.start = {0, 0};
  gradient.end = {1, 1};
  scene.background = gradient;

  Layer::Textured screen;
  screen.texture = pattern(160, 90);
  screen.rect = {80, 40, 480, 270};
  screen.radius = 18;
  screen.border_width = 6;
  screen.border_color = {0.95f, 0.95f, 1, 1};
  scene.layers.push_back(screen);
  scene.layers.push_back(Layer::Solid{std::nullopt, {300, 200, 250, 120}, {0.2f, 0.6f, 1, 0.5f}, 30});
  EXPECT_TRUE(matches_reference(scene));

  // Spot checks of what the picture must show.
  Compositor compositor = new_compositor();
  const Bytes frame = draw(compositor, scene);
  EXPECT_EQ(pixel(frame, 640, 0, 0)[3], 255);  // the background is opaque
  EXPECT_EQ(pixel(frame, 640, 83, 200), (std::array<int, 4>{242, 242, 255, 255}));  // border plate
  const auto over = pixel(frame, 640, 540, 300);  // the translucent solid over the screen
  EXPECT_EQ(over[3], 255);
}

TEST(Compositor, SolidCornersAndGradientsMatchTheReference) {
  // A radius beyond half the shorter side gives a capsule; radius 0 sharp
  // corners with anti-aliased edges at fractional positions.
  FrameScene shapes = scene_of(200, 120);
  shapes.background = FrameBackground::Color{{0, 0, 0, 1}};
  shapes.layers.push_back(Layer::Solid{std::nullopt, {10, 10, 120, 40}, {1, 0.5f, 0, 1}, 500});
  shapes.layers.push_back(Layer::Solid{std::nullopt, {20.3, 70.6, 100.4, 30.2}, {0, 1, 0.5f, 0.7f}, 0});
  EXPECT_TRUE(matches_reference(shapes));
  Compositor compositor = new_compositor();
  const Bytes frame = draw(compositor, shapes);
  EXPECT_EQ(pixel(frame, 200, 11, 11), (std::array<int, 4>{0, 0, 0, 255}));   // outside the round end
  EXPECT_EQ(pixel(frame, 200, 70, 11), (std::array<int, 4>{255, 128, 0, 255}));  // the straight top edge

  const auto gradient = [](std::vector<ColorStop> stops, Vec2 start, Vec2 end) {
    FrameScene scene = scene_of(160, 90);
    FrameBackground::LinearGradient g;
    g.stops = std::move(stops);
    g.start = start;
    g.end = end;
    scene.background = g;
    return scene;
  };
  const Rgba red = {1, 0, 0, 1}, blue = {0, 0, 1, 1}, green = {0, 1, 0, 1};
  const struct {
    const char* name;
    FrameScene scene;
    std::array<int, 4> left, right;  // at x 2 and x 157 on the middle row
  } cases[] = {
      {"one stop", gradient({{green, 0.7f}}, {0, 0}, {1, 0}), {0, 255, 0, 255}, {0, 255, 0, 255}},
      {"hard switch", gradient({{red, 0}, {red, 0.5f}, {blue, 0.5f}, {blue, 1}}, {0, 0}, {1, 0}),
       {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"before the first stop", gradient({{red, 0.5f}, {blue, 1}}, {0, 0}, {1, 0}), {255, 0, 0, 255},
       {8, 0, 247, 255}},
      {"start equals end", gradient({{green, 0}, {blue, 1}}, {0.5f, 0.5f}, {0.5f, 0.5f}), {0, 255, 0, 255},
       {0, 255, 0, 255}},
      {"no stops", gradient({}, {0, 0}, {1, 0}), {0, 0, 0, 255}, {0, 0, 0, 255}},
  };
  for (const auto& test : cases) {
    EXPECT_TRUE(matches_reference(test.scene)) << test.name;
    const Bytes g = draw(compositor, test.scene);
    EXPECT_EQ(pixel(g, 160, 2, 45), test.left) << test.name;
    EXPECT_EQ(pixel(g, 160, 157, 45), test.right) << test.name;
  }
}

TEST(Compositor, SpritesRotateAboutTheirPivotAndNeverSmear) {
  FrameScene scene = scene_of(160, 160);
  scene.background = FrameBackground::Color{{0.1f, 0.1f, 0.1f, 1}};
  Layer::Cursor cursor{pattern(24, 32, true), {60, 50, 48, 64}, {60, 50}, 0.6f, 0.9f};
  scene.layers.push_back(cursor);
  EXPECT_TRUE(matches_reference(scene));

  Compositor compositor = new_compositor();
  const Bytes frame = draw(compositor, scene);
  // Clockwise on screen about the top-left corner: the quad's right edge
  // swings down, so the unrotated top-right corner is bare background...
  EXPECT_EQ(pixel(frame, 160, 104, 53), (std::array<int, 4>{26, 26, 26, 255}));
  // ...and the pivot corner stays where it was.
  EXPECT_NE(pixel(frame, 160, 61, 52), (std::array<int, 4>{26, 26, 26, 255}));
}

TEST(Compositor, MirroringFlipsInsideTheUvWindow) {
  FrameScene scene = scene_of(128, 64);
  Layer::Camera camera;
  camera.texture = pattern(64, 32);
  camera.uv = {0.25, 0, 0.5, 1};
  camera.rect = {0, 0, 128, 64};
  camera.mirror = true;
  scene.layers.push_back(camera);
  EXPECT_TRUE(matches_reference(scene));

  // The left edge shows the window's right edge (x 0.75 of the texture, red
  // ramp ≈ 0.75), not the texture's right edge.
  Compositor compositor = new_compositor();
  const Bytes frame = draw(compositor, scene);
  EXPECT_NEAR(pixel(frame, 128, 0, 32)[0], 0.75 * 255, 6);
  EXPECT_NEAR(pixel(frame, 128, 127, 32)[0], 0.25 * 255, 6);

  // Mode values above 8 draw as textured quads.
  std::vector<Quad> quads = frame_quads(scene, GpuImage{});
  quads[0].params.mode = 12;
  auto twelve = reference::render_reference(quads, 128, 64);
  ASSERT_TRUE(twelve);
  EXPECT_EQ(pixel(twelve->pixels, 128, 0, 32), pixel(frame, 128, 0, 32));
}

TEST(Compositor, OverlaysAndBackgroundPicturesMatchTheReference) {
  FrameScene scene = scene_of(320, 180);
  scene.background = FrameBackground::Image{pattern(100, 100)};
  Layer::Overlay overlay;
  overlay.texture = pattern(64, 16, true);
  overlay.rect = {40, 100, 256, 64};
  overlay.radius = 12;
  overlay.alpha = 0.8f;
  scene.layers.push_back(overlay);
  EXPECT_TRUE(matches_reference(scene));
}

// The padded look: a background picture, the screen's shadow under it and
// a screen whose video texture is written anew for every frame. The still
// prefix is kept once a second frame repeats it and copied while it holds;
// a zoom (the shadow moves), a size change or another background draws it
// again. Every frame equals the one drawn quad by quad.
TEST(Compositor, StillLayersAreDrawnOnceWhileTheyHold) {
  const GpuImage wallpaper = pattern(100, 100);
  const GpuImage other_wallpaper = pattern(50, 60);
  const GpuImage video = pattern(160, 90);
  const auto scene_at = [&](std::uint32_t width, bool zoomed, const GpuImage& background, int content) {
    FrameScene scene = scene_of(width, width * 9 / 16);
    scene.background = FrameBackground::Image{background};
    Bytes pixels(160 * 90 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 3 ? 255 : std::uint8_t(i * 7 + content * 40);
    EXPECT_TRUE(write_rgba_pixels(video, pixels));
    Layer::Textured screen;
    screen.texture = video;
    const double w = width;
    screen.rect = zoomed ? Rect{w * 0.05, w * 0.03, w * 0.9, w * 0.5} : Rect{w * 0.1, w * 0.05, w * 0.8, w * 0.45};
    screen.radius = 8;
    screen.shadow = LayerShadow{{0, 0, 0, 1}, {6, 6}, 10, 0.4f, 26};
    scene.layers.push_back(screen);
    scene.layers.push_back(Layer::Cursor{pattern(8, 8, true), {w * 0.5, w * 0.2, 8, 8}, {float(w * 0.5), float(w * 0.2)}, 0, 1});
    return scene;
  };
  struct Step {
    std::uint32_t width;
    bool zoomed;
    bool other_background;
    std::uint64_t copies;  // frames copied from the kept prefix so far
  };
  const Step steps[] = {
      {320, false, false, 0}, {320, false, false, 0},  // the second frame keeps the prefix
      {320, false, false, 1}, {320, false, false, 2},  // then it is copied
      {320, true, false, 2},  {320, true, false, 2},   // a zoom draws its own, and keeps it
      {320, true, false, 3},  {320, false, false, 3},  // back from the zoom: drawn again
      {320, false, false, 3}, {320, false, false, 4},  {256, false, false, 4},
      {256, false, false, 4}, {256, false, false, 5},  {256, false, true, 5}, {256, false, true, 5},
  };
  Compositor cached = new_compositor();
  Compositor every = new_compositor();
  int content = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("frame " + std::to_string(content));
    const FrameScene scene = scene_at(step.width, step.zoomed, step.other_background ? other_wallpaper : wallpaper,
                                      content++);
    const Bytes drawn = draw(cached, scene);
    ASSERT_TRUE(composite_frame(every, scene, FrameDrawing::EveryQuad));
    EXPECT_EQ(drawn, read_back_frame(every).value()) << "the same frame, byte for byte";
    EXPECT_EQ(cached.still_copies(), step.copies);
  }
}

TEST(ReadBack, RowsAreTopDownAndTightlyPacked) {
  Compositor compositor = new_compositor();
  auto nothing = read_back_frame(compositor);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().text(), "nothing rendered");

  FrameScene scene = scene_of(65, 3);
  scene.layers.push_back(Layer::Solid{std::nullopt, {0, 0, 65, 1}, {1, 0, 0, 1}, 0});
  scene.layers.push_back(Layer::Solid{std::nullopt, {64, 2, 1, 1}, {0, 0, 1, 1}, 0});
  const Bytes frame = draw(compositor, scene);
  ASSERT_EQ(frame.size(), 65u * 4 * 3);  // 260-byte rows
  for (std::uint32_t x = 0; x < 65; ++x) EXPECT_EQ(pixel(frame, 65, x, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(frame, 65, 0, 1), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(frame, 65, 64, 2), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(read_back_frame(compositor).value(), frame);  // twice without composing

  // A new size makes a new target; an empty scene clears it.
  const Bytes small = draw(compositor, scene_of(64, 2));
  EXPECT_EQ(small, Bytes(64 * 2 * 4, 0));
  EXPECT_EQ(compositor.target().width(), 64u);
  const Bytes zero = draw(compositor, scene_of(0, 0));
  EXPECT_EQ(zero, Bytes(4, 0));
}

FrameScene filled(Rgba color, std::uint32_t width = 32, std::uint32_t height = 16) {
  FrameScene scene = scene_of(width, height);
  scene.background = FrameBackground::Color{color};
  return scene;
}

TEST(Compositor, HeldFramesAndTransitions) {
  Compositor compositor = new_compositor();
  FrameScene red = filled({1, 0, 0, 1});
  red.hold_id = 7;
  draw(compositor, red);
  EXPECT_TRUE(held_frame_usable(compositor, 7));
  EXPECT_FALSE(held_frame_usable(compositor, 8));

  // Cross-fade: the held red lies over the new blue and fades out; in the
  // same call the new picture is held.
  FrameScene blue = filled({0, 0, 1, 1});
  blue.transition = FrameTransition{7, 0.25f, 0};
  blue.hold_id = 9;
  EXPECT_EQ(pixel(draw(compositor, blue), 32, 5, 5), (std::array<int, 4>{191, 0, 64, 255}));
  EXPECT_TRUE(held_frame_usable(compositor, 9));
  EXPECT_EQ(pixel(read_rgba_pixels(compositor.held_image()).value(), 32, 5, 5),
            (std::array<int, 4>{191, 0, 64, 255}));

  // Fade through black at exactly half way: all black.
  FrameScene green = filled({0, 1, 0, 1});
  green.transition = FrameTransition{9, 0.5f, 1};
  EXPECT_EQ(pixel(draw(compositor, green), 32, 5, 5), (std::array<int, 4>{0, 0, 0, 255}));

  // A size change leaves the held frame unusable: a fade from black.
  FrameScene larger = filled({0, 1, 0, 1}, 40, 16);
  larger.transition = FrameTransition{9, 0.25f, 0};
  EXPECT_EQ(pixel(draw(compositor, larger), 40, 5, 5), (std::array<int, 4>{0, 64, 0, 255}));
  EXPECT_FALSE(held_frame_usable(compositor, 9));
  // The next hold replaces it at the new size.
  larger.transition.reset();
  larger.hold_id = 10;
  draw(compositor, larger);
  EXPECT_TRUE(held_frame_usable(compositor, 10));
  EXPECT_EQ(compositor.held_image().width(), 40u);
}

TEST(Compositor, BusyFramesAreDrawnInBatches) {
  FrameScene scene = filled({0, 0, 0, 1}, 16, 16);
  for (int i = 0; i < 299; ++i)
    scene.layers.push_back(Layer::Solid{std::nullopt, {double(i % 16), 0, 1, 1}, {1, 1, 1, 1}, 0});
  scene.layers.push_back(Layer::Solid{std::nullopt, {0, 8, 16, 8}, {0, 1, 0, 1}, 0});  // the 301st quad
  scene.transition = FrameTransition{std::nullopt, 0.5f, 0};                            // and the 302nd
  Compositor compositor = new_compositor();
  const Bytes frame = draw(compositor, scene);
  EXPECT_NEAR(pixel(frame, 16, 4, 12)[1], 128, 1);  // the top layer, half faded from black
  EXPECT_NEAR(pixel(frame, 16, 4, 0)[0], 128, 1);   // the first layers
  EXPECT_EQ(pixel(frame, 16, 4, 12)[0], 0);
}

TEST(Compositor, AFrameDuringWhichTheGpuFailedIsReported) {
  Compositor compositor = new_compositor();
  ASSERT_TRUE(composite_frame(compositor, filled({1, 0, 0, 1})));
  {
    testing::HoldCurrent current(compositor.gpu());
    glBindTexture(GL_TEXTURE_2D, 987654);  // not a texture name: GL_INVALID_OPERATION
  }
  auto drawn = composite_frame(compositor, filled({1, 0, 0, 1}));
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error().text(), "The frame could not be drawn: the GPU reported GL_INVALID_OPERATION.");
  EXPECT_TRUE(composite_frame(compositor, filled({1, 0, 0, 1})));  // the next frame is clean
}

TEST(Compositor, RefusesFramesLargerThanTheGpuAllows) {
  Compositor compositor = new_compositor();
  auto drawn = composite_frame(compositor, scene_of(testing::test_gpu().max_texture_size() + 1, 4));
  ASSERT_FALSE(drawn);
  EXPECT_NE(drawn.error().text().find("larger than the GPU allows"), std::string::npos);
  EXPECT_FALSE(read_back_frame(compositor));
  EXPECT_TRUE(testing::test_gpu().check_errors());
}

}  // namespace
}  // namespace kr::render
