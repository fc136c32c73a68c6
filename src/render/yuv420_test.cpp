#include "render/yuv420.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "render/compositor.hpp"
#include "render/quads.hpp"
#include "render/readback.hpp"
#include "render/testing/test_frames.hpp"

namespace kr::render {
namespace {

using namespace testing;

TEST(Yuv420, ReferenceGivesTheBt709LimitedRangeLevels) {
  struct Case {
    std::array<std::uint8_t, 4> rgba;
    std::array<int, 3> yuv;
  };
  const Case cases[] = {
      {{0, 0, 0, 255}, {16, 128, 128}},       {{255, 255, 255, 255}, {235, 128, 128}},
      {{255, 0, 0, 255}, {63, 102, 240}},     {{0, 255, 0, 255}, {173, 42, 26}},
      {{0, 0, 255, 255}, {32, 240, 118}},     {{128, 128, 128, 255}, {126, 128, 128}},
      {{128, 0, 0, 128}, {39, 115, 184}},  // premultiplied colour is taken as stored
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 8 * 4; ++i) rgba.insert(rgba.end(), c.rgba.begin(), c.rgba.end());
    const std::vector<std::uint8_t> yuv = rgba_to_yuv420(rgba, 8, 4);
    ASSERT_EQ(yuv.size(), 48u);
    EXPECT_EQ(yuv[0], c.yuv[0]) << int(c.rgba[0]) << "," << int(c.rgba[1]) << "," << int(c.rgba[2]);
    EXPECT_EQ(yuv[32], c.yuv[1]);
    EXPECT_EQ(yuv[40], c.yuv[2]);
  }
}

TEST(Yuv420, OnlySizesOfTheLayoutConvert) {
  EXPECT_TRUE(yuv420_convertible(1920, 1080));
  EXPECT_TRUE(yuv420_convertible(8, 4));
  EXPECT_FALSE(yuv420_convertible(1918, 1080));
  EXPECT_FALSE(yuv420_convertible(1920, 1078));
  EXPECT_FALSE(yuv420_convertible(0, 4));
  EXPECT_EQ(yuv420_frame_bytes(1920, 1080), 3110400u);
}

// A frame with ramps, hard edges, a translucent solid and rounded corners,
// so that every plane and both chroma rows of a packed row show.
FrameScene busy_scene(std::uint32_t width, std::uint32_t height) {
  FrameScene scene = scene_of(width, height);
  FrameBackground::LinearGradient gradient;
  gradient.stops = {{{0.1f, 0.1f, 0.3f, 1}, 0}, {{0.9f, 0.3f, 0.2f, 1}, 0.6f}, {{1, 0.9f, 0.4f, 1}, 1}};
  scene.background = gradient;
  Layer::Textured screen;
  screen.texture = pattern(width / 2, height / 2);
  screen.rect = {width / 8.0, height / 8.0, width * 0.75, height * 0.75};
  screen.radius = 5;
  scene.layers.push_back(screen);
  scene.layers.push_back(Layer::Solid{std::nullopt, {width / 3.0, height / 3.0, width / 2.0, height / 2.0},
                                      {0.2f, 0.6f, 1, 0.5f}, 4});
  return scene;
}

TEST(Yuv420, TheGpuConversionEqualsTheReferenceAndReadsBackThroughTheRing) {
  Compositor compositor = new_compositor();
  EXPECT_EQ(convert_frame_to_yuv420(compositor).error().text(), "nothing rendered");
  ReadBackRing ring(test_gpu(), 2, ReadBackMode::Queued);
  // Sizes whose chroma planes end inside a packed row and on its end; the
  // size changes on the way.
  for (const auto& [width, height] : {std::pair{64u, 36u}, {320u, 180u}, {24u, 8u}, {320u, 180u}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const Bytes rgba = draw(compositor, busy_scene(width, height));
    ASSERT_TRUE(convert_frame_to_yuv420(compositor));
    ASSERT_EQ(compositor.yuv420_image().width(), width / 4);
    ASSERT_EQ(compositor.yuv420_image().height(), height * 3 / 2);
    ASSERT_TRUE(ring.start(compositor.yuv420_image()));
    auto frame = ring.finish();
    ASSERT_TRUE(frame) << frame.error().text();
    const std::vector<std::uint8_t> want = rgba_to_yuv420(rgba, width, height);
    ASSERT_EQ(frame->pixels.size(), want.size());
    int worst = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const int d = std::abs(int(frame->pixels[i]) - int(want[i]));
      worst = std::max(worst, d);
      differing += d > 0;
    }
    EXPECT_LE(worst, 1) << "the GPU's levels are the reference's, up to rounding";
    EXPECT_LT(differing, want.size() / 100);
  }
  // A frame of a size outside the layout is refused with a sentence.
  (void)draw(compositor, busy_scene(30, 8));
  const auto refused = convert_frame_to_yuv420(compositor);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "A 30 × 8 frame cannot be converted to planar YUV: its width must be a multiple of 8 and its height of 4.");
}

// Frames wanted as YUV alone: one over the kept still layers (a wallpaper,
// a shadow) is drawn and converted only where its other layers reach, byte
// for byte the whole frame converted; one over a planar picture of its
// size takes the picture's planes, but where the cursor is drawn, which is
// the whole frame converted.
TEST(Yuv420, FramesWantedAsYuvAloneAreTheWholeFrameConverted) {
  constexpr std::uint32_t kW = 96, kH = 56;
  Bytes planes(std::size_t{kW} * kH * 3 / 2);
  for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = std::uint8_t(40 + (i * 29 + i / kW * 3) % 170);
  auto picture = create_yuv420_texture(test_gpu(), kW, kH, PictureFormat::Yuv420Bt709, "planes");
  ASSERT_TRUE(picture && write_yuv420_pixels(*picture, planes));
  const GpuImage wallpaper = pattern(kW, kH);
  const GpuImage sprite = pattern(10, 10, true);
  // The padded look (the cursor moving on), and the screen filling the
  // frame (a cursor, a rotated one, none).
  struct Case {
    const char* name;
    bool padded;
    std::optional<Rect> cursor;
    float rotation = 0;
  };
  const Case cases[] = {{"padded", true, Rect{30, 20, 10, 10}},
                        {"padded, moved", true, Rect{33, 27, 10, 10}},
                        {"padded, off the inset", true, Rect{1, 1, 10, 10}},
                        {"planes", false, Rect{41, 13, 10, 10}},
                        {"planes, turned", false, Rect{60, 30, 10, 10}, 0.7f},
                        {"planes alone", false, std::nullopt}};
  Compositor whole = new_compositor();
  Compositor alone = new_compositor();
  set_yuv420_frames(alone, true);
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      FrameScene scene = scene_of(kW, kH);
      Layer::Textured screen;
      if (c.padded) {
        scene.background = FrameBackground::Image{wallpaper};
        screen.shadow = LayerShadow{{0, 0, 0, 1}, {0, 3}, 4, 0.5f, 0};
        screen.texture = pattern(48, 28);
        screen.rect = {24, 14, 48, 28};
        screen.radius = 4;
      } else {
        screen.texture = *picture;
        screen.rect = {0, 0, double(kW), double(kH)};
      }
      scene.layers.push_back(screen);
      if (c.cursor) {
        const Vec2 pivot{float(c.cursor->x), float(c.cursor->y)};
        scene.layers.push_back(Layer::Cursor{sprite, *c.cursor, pivot, c.rotation, 1});
      }
      (void)draw(whole, scene);
      ASSERT_TRUE(convert_frame_to_yuv420(whole));
      ASSERT_TRUE(composite_frame(alone, scene));
      ASSERT_TRUE(convert_frame_to_yuv420(alone));
      auto want = read_rgba_pixels(whole.yuv420_image());
      auto got = read_rgba_pixels(alone.yuv420_image());
      ASSERT_TRUE(want && got);
      std::size_t differing = 0, drawn = 0;
      for (std::size_t i = 0; i < want->size(); ++i) {
        const bool planar = (*got)[i] == planes[i] && !c.padded;
        drawn += !planar;
        differing += (*got)[i] != (*want)[i] && !planar;
      }
      EXPECT_EQ(differing, 0u) << "round " << round;
      if (!c.padded) {
        // The cursor's part alone is drawn: a few packed texels around it.
        EXPECT_EQ(drawn > 0, c.cursor.has_value()) << drawn;
        EXPECT_LT(drawn, want->size() / 4);
      }
    }
  // The planar frames passed their planes each time; the padded ones took
  // the still layers' YUV from the second on (the first two draw them).
  EXPECT_EQ(planes_passed_through(alone), 6u);
  EXPECT_EQ(still_yuv_copies(alone), 4u);
  EXPECT_EQ(planes_passed_through(whole) + still_yuv_copies(whole), 0u);
}

// Planes held in memory (a decoder's, as the export holds them): a frame
// they fill is those planes with the band of rows drawn over them, the same
// bytes as the frame made from the planes written to the GPU, whether the
// cursor is inside, half outside at the top or bottom, or absent. Drawn any
// other way (scaled), the planes are written whole first, also after new
// planes replaced those of a band.
TEST(Yuv420, PlanesHeldInMemoryMakeTheSameFrames) {
  constexpr std::uint32_t kW = 96, kH = 64;
  const auto planes_of = [](int seed) {
    std::shared_ptr<std::uint8_t[]> planes(new std::uint8_t[kW * kH * 3 / 2]);
    for (std::size_t i = 0; i < kW * kH * 3 / 2; ++i)
      planes[i] = std::uint8_t(40 + (i * (29 + seed) + i / kW * 3) % 170);
    return std::shared_ptr<const std::uint8_t[]>(planes);
  };
  const auto as_span = [](const std::shared_ptr<const std::uint8_t[]>& planes) {
    return std::span<const std::uint8_t>(planes.get(), kW * kH * 3 / 2);
  };
  std::shared_ptr<const std::uint8_t[]> planes = planes_of(0);
  auto written = create_yuv420_texture(test_gpu(), kW, kH, PictureFormat::Yuv420Bt709, "written");
  auto held = create_yuv420_texture(test_gpu(), kW, kH, PictureFormat::Yuv420Bt709, "held");
  ASSERT_TRUE(written && held);
  ASSERT_TRUE(write_yuv420_pixels(*written, as_span(planes)));
  ASSERT_TRUE(hold_yuv420_pixels(*held, planes));
  EXPECT_EQ(held_yuv420_pixels(*held), planes);
  EXPECT_EQ(held_yuv420_pixels(*written), nullptr);
  const GpuImage sprite = pattern(10, 10, true);
  const auto scene_with = [&](const GpuImage& screen_texture, std::uint32_t scale, std::optional<Rect> cursor,
                              float rotation) {
    FrameScene scene = scene_of(kW * scale, kH * scale);
    Layer::Textured screen;
    screen.texture = screen_texture;
    screen.rect = {0, 0, double(kW * scale), double(kH * scale)};
    scene.layers.push_back(screen);
    if (cursor)
      scene.layers.push_back(Layer::Cursor{sprite, *cursor, {float(cursor->x), float(cursor->y)}, rotation, 1});
    return scene;
  };
  struct Case {
    const char* name;
    std::optional<Rect> cursor;
    float rotation = 0;
  };
  const Case cases[] = {{"cursor", Rect{41, 13, 10, 10}},
                        {"turned", Rect{60, 30, 10, 10}, 0.7f},
                        {"half above the top", Rect{20, -5, 10, 10}},
                        {"at the bottom", Rect{70, 58, 10, 10}},
                        {"none", std::nullopt}};
  Compositor on_gpu = new_compositor();
  Compositor in_memory = new_compositor();
  set_yuv420_frames(on_gpu, true);
  set_yuv420_frames(in_memory, true);
  std::vector<Bytes> wanted;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(composite_frame(on_gpu, scene_with(*written, 1, c.cursor, c.rotation)));
    ASSERT_TRUE(convert_frame_to_yuv420(on_gpu));
    auto want = read_rgba_pixels(on_gpu.yuv420_image());
    ASSERT_TRUE(want);
    wanted.push_back(*want);
    auto none = take_yuv420_memory_frame(on_gpu);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none) << "planes written to the GPU stay there";

    ASSERT_TRUE(composite_frame(in_memory, scene_with(*held, 1, c.cursor, c.rotation)));
    auto frame = take_yuv420_memory_frame(in_memory);
    ASSERT_TRUE(frame && *frame);
    EXPECT_EQ((*frame)->planes, planes);
    Bytes got;
    for (const auto piece : yuv420_pieces(**frame)) got.insert(got.end(), piece.begin(), piece.end());
    EXPECT_TRUE(got == *want);
    const std::uint32_t band = (*frame)->bottom - (*frame)->top;
    if (c.cursor) EXPECT_TRUE(band > 0 && band < kH / 2) << band;
    else EXPECT_EQ(band, 0u);
    auto again = take_yuv420_memory_frame(in_memory);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
  }
  EXPECT_EQ(planes_passed_through(in_memory), std::size(cases));

  // Each band read back only once the next frame is drawn (the cursor
  // elsewhere in it): the same bytes.
  Compositor deferred = new_compositor();
  set_yuv420_frames(deferred, true);
  std::optional<PendingYuv420MemoryFrame> pending;
  const auto finish_pending = [&](std::size_t index) {
    SCOPED_TRACE(cases[index].name);
    auto frame = finish_yuv420_memory_frame(test_gpu(), std::move(*pending));
    ASSERT_TRUE(frame) << frame.error().text();
    Bytes got;
    for (const auto piece : yuv420_pieces(*frame)) got.insert(got.end(), piece.begin(), piece.end());
    EXPECT_TRUE(got == wanted[index]);
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    ASSERT_TRUE(hold_yuv420_pixels(*held, planes));
    ASSERT_TRUE(composite_frame(deferred, scene_with(*held, 1, cases[k].cursor, cases[k].rotation)));
    std::optional<PendingYuv420MemoryFrame> next = start_yuv420_memory_frame(deferred);
    ASSERT_TRUE(next);
    EXPECT_FALSE(start_yuv420_memory_frame(deferred));
    if (pending) finish_pending(k - 1);
    pending = std::move(next);
  }
  finish_pending(std::size(cases) - 1);

  // Scaled, with the planes of the bands alone on the GPU, and with new ones.
  Compositor whole = new_compositor();
  for (int seed : {0, 5}) {
    SCOPED_TRACE(seed);
    if (seed != 0) {
      planes = planes_of(seed);
      ASSERT_TRUE(write_yuv420_pixels(*written, as_span(planes)));
      ASSERT_TRUE(hold_yuv420_pixels(*held, planes));
    }
    const Bytes want = draw(whole, scene_with(*written, 2, Rect{41, 13, 10, 10}, 0));
    const Bytes got = draw(whole, scene_with(*held, 2, Rect{41, 13, 10, 10}, 0));
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(got == want);
  }
}

// At a width the packed layout does not fit (even, not a multiple of 8:
// the GIF's 852 at 480p), planes held in memory still pass through: the
// frame is the planes but for the band drawn over, which is the whole
// frame drawn as RGBA and converted on the processor there, byte for byte,
// whether the cursor is inside, at the right edge (a last step of 4
// columns) or absent.
TEST(Yuv420, PlanesHeldInMemoryPassThroughAtWidthsThePackedLayoutDoesNotFit) {
  constexpr std::uint32_t kW = 92, kH = 64;
  ASSERT_FALSE(yuv420_convertible(kW, kH));
  std::shared_ptr<std::uint8_t[]> made(new std::uint8_t[kW * kH * 3 / 2]);
  for (std::size_t i = 0; i < kW * kH * 3 / 2; ++i) made[i] = std::uint8_t(40 + (i * 29 + i / kW * 3) % 170);
  const std::shared_ptr<const std::uint8_t[]> planes(made);
  auto written = create_yuv420_texture(test_gpu(), kW, kH, PictureFormat::Yuv420Bt709, "written");
  auto held = create_yuv420_texture(test_gpu(), kW, kH, PictureFormat::Yuv420Bt709, "held");
  ASSERT_TRUE(written && held);
  ASSERT_TRUE(write_yuv420_pixels(*written, std::span<const std::uint8_t>(planes.get(), kW * kH * 3 / 2)));
  const GpuImage sprite = pattern(10, 10, true);
  const auto scene_with = [&](const GpuImage& screen_texture, std::optional<Rect> cursor) {
    FrameScene scene = scene_of(kW, kH);
    Layer::Textured screen;
    screen.texture = screen_texture;
    screen.rect = {0, 0, double(kW), double(kH)};
    scene.layers.push_back(screen);
    if (cursor) scene.layers.push_back(Layer::Cursor{sprite, *cursor, {float(cursor->x), float(cursor->y)}, 0, 1});
    return scene;
  };
  struct Case {
    const char* name;
    std::optional<Rect> cursor;
  };
  const Case cases[] = {{"inside", Rect{41, 13, 10, 10}}, {"at the right edge", Rect{85, 30, 10, 10}},
                        {"none", std::nullopt}};
  Compositor rgba = new_compositor();
  Compositor in_memory = new_compositor();
  set_yuv420_frames(in_memory, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes drawn = draw(rgba, scene_with(*written, c.cursor));
    ASSERT_EQ(drawn.size(), std::size_t{kW} * kH * 4);
    const Bytes converted = rgba_to_yuv420(drawn, kW, kH);
    ASSERT_TRUE(hold_yuv420_pixels(*held, planes));
    ASSERT_TRUE(composite_frame(in_memory, scene_with(*held, c.cursor)));
    std::optional<PendingYuv420MemoryFrame> pending = start_yuv420_memory_frame(in_memory);
    ASSERT_TRUE(pending) << "the planes pass through";
    const std::uint32_t top = pending->frame.top, bottom = pending->frame.bottom;
    const std::uint32_t left = pending->left, right = pending->right;
    if (c.cursor) EXPECT_TRUE(bottom > top && right > left && right <= kW) << top << " " << bottom;
    else EXPECT_EQ(top, bottom);
    if (c.cursor && c.cursor->x > kW - 10) {
      EXPECT_EQ(right, kW);
    }
    auto frame = finish_yuv420_memory_frame(test_gpu(), std::move(*pending));
    ASSERT_TRUE(frame) << frame.error().text();
    Bytes got;
    for (const auto piece : yuv420_pieces(*frame)) got.insert(got.end(), piece.begin(), piece.end());
    ASSERT_EQ(got.size(), converted.size());
    Bytes want(planes.get(), planes.get() + kW * kH * 3 / 2);
    for (std::uint32_t row = top; row < bottom; ++row)
      for (std::uint32_t col = left; col < right; ++col) want[row * kW + col] = converted[row * kW + col];
    for (std::size_t plane = 0; plane < 2; ++plane)
      for (std::uint32_t row = top / 2; row < bottom / 2; ++row)
        for (std::uint32_t col = left / 2; col < right / 2; ++col) {
          const std::size_t at = kW * kH + plane * kW * kH / 4 + row * (kW / 2) + col;
          want[at] = converted[at];
        }
    EXPECT_TRUE(got == want);
  }
  EXPECT_EQ(planes_passed_through(in_memory), std::size(cases));
}

// The padded look with the screen's planes held in memory at the inset's
// own size (the export's way where they fit): the frame's YUV is the
// picture's planes where they cover whole chroma samples and packed texels
// between its rounded corners, and elsewhere, the corners and the
// cursor's part included, the whole frame converted, byte for byte. At a
// place where they do not fit, the frame is the whole frame converted.
TEST(Yuv420, AnInsetsPlanesPassThroughBetweenItsCorners) {
  constexpr std::uint32_t kW = 96, kH = 64, kPw = 48, kPh = 28;
  std::shared_ptr<std::uint8_t[]> bytes(new std::uint8_t[kPw * kPh * 3 / 2]);
  for (std::size_t i = 0; i < kPw * kPh * 3 / 2; ++i) bytes[i] = std::uint8_t(30 + (i * 37 + i / kPw * 5) % 190);
  const std::shared_ptr<const std::uint8_t[]> planes(bytes);
  auto picture = create_yuv420_texture(test_gpu(), kPw, kPh, PictureFormat::Yuv420Bt709, "inset-planes");
  ASSERT_TRUE(picture && hold_yuv420_pixels(*picture, planes));
  const GpuImage wallpaper = pattern(kW, kH);
  const GpuImage sprite = pattern(10, 10, true);
  struct Case {
    const char* name;
    Vec2 at;  // the inset's place
    std::optional<Rect> cursor;
    bool passes;
  };
  const Case cases[] = {{"cursor inside", {24, 14}, Rect{40, 24, 10, 10}, true},
                        {"cursor on the corner", {24, 14}, Rect{20, 10, 10, 10}, true},
                        {"no cursor", {24, 14}, std::nullopt, true},
                        {"at an odd place", {25, 14}, Rect{40, 24, 10, 10}, false}};
  Compositor whole = new_compositor();
  Compositor alone = new_compositor();
  set_yuv420_frames(alone, true);
  for (const Case& c : cases)
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(c.name);
      FrameScene scene = scene_of(kW, kH);
      scene.background = FrameBackground::Image{wallpaper};
      Layer::Textured screen;
      screen.shadow = LayerShadow{{0, 0, 0, 1}, {0, 3}, 4, 0.5f, 0};
      screen.texture = *picture;
      screen.rect = {c.at.x, c.at.y, kPw, kPh};
      screen.radius = 4;
      scene.layers.push_back(screen);
      if (c.cursor) scene.layers.push_back(Layer::Cursor{sprite, *c.cursor, {0, 0}, 0, 1});
      const std::vector<Quad> quads = frame_quads(scene, {});
      EXPECT_EQ(planes_pass_through_block(quads[2], kW, kH).has_value(), c.passes);
      (void)draw(whole, scene);
      ASSERT_TRUE(convert_frame_to_yuv420(whole));
      const std::uint64_t passed = planes_passed_through(alone);
      ASSERT_TRUE(composite_frame(alone, scene));
      ASSERT_TRUE(convert_frame_to_yuv420(alone));
      auto want = read_rgba_pixels(whole.yuv420_image());
      auto got = read_rgba_pixels(alone.yuv420_image());
      ASSERT_TRUE(want && got);
      // Once the still layers are kept (from the third frame on), the
      // planes pass through where they fit.
      const bool through = planes_passed_through(alone) > passed;
      EXPECT_EQ(through, c.passes && (round > 1 || &c != &cases[0])) << round;
      if (through) {
        const Rect block = *planes_pass_through_block(quads[2], kW, kH);
        EXPECT_EQ(block, (Rect{24, 20, 48, 16}));
        const auto x = std::size_t(c.at.x), y = std::size_t(c.at.y);
        const std::size_t l = std::size_t(block.x), t = std::size_t(block.y);
        const std::size_t r = l + std::size_t(block.w), b = t + std::size_t(block.h);
        // The cursor's part, widened to whole packed texels, is drawn.
        const auto drawn = [&](std::size_t row, std::size_t col) {
          if (!c.cursor) return false;
          const double cl = std::floor(c.cursor->x / 8) * 8, cr = std::ceil((c.cursor->x + c.cursor->w) / 8) * 8;
          const double ct = std::floor(c.cursor->y / 4) * 4, cb = std::ceil((c.cursor->y + c.cursor->h) / 4) * 4;
          return double(col) >= cl && double(col) < cr && double(row) >= ct && double(row) < cb;
        };
        for (std::size_t row = t; row < b; ++row)
          for (std::size_t col = l; col < r; ++col)
            if (!drawn(row, col)) (*want)[row * kW + col] = planes[(row - y) * kPw + col - x];
        for (std::size_t plane = 0; plane < 2; ++plane)
          for (std::size_t row = t / 2; row < b / 2; ++row)
            for (std::size_t col = l / 2; col < r / 2; ++col)
              if (!drawn(row * 2, col * 2))
                (*want)[kW * kH + plane * kW * kH / 4 + row * kW / 2 + col] =
                    planes[kPw * kPh + plane * kPw * kPh / 4 + (row - y / 2) * kPw / 2 + col - x / 2];
      }
      std::size_t differing = 0;
      for (std::size_t i = 0; i < want->size(); ++i) differing += (*got)[i] != (*want)[i];
      EXPECT_EQ(differing, 0u) << "round " << round;
    }
}

// Planar YUV pictures (a decoder's frames) are converted where the shader
// samples them: at their own size each pixel is its luma with the chroma
// sample of its 2 x 2 block through the picture's matrix, as ffmpeg
// converts; scaled, the linear filter of those pixels.
TEST(Yuv420, PlanarPicturesAreConvertedWhereTheyAreSampled) {
  constexpr std::uint32_t kW = 32, kH = 18;
  struct Matrix {
    PictureFormat format;
    double kr, kb;  // the luma weights of red and blue
  };
  for (const Matrix& m : {Matrix{PictureFormat::Yuv420Bt709, 0.2126, 0.0722},
                          Matrix{PictureFormat::Yuv420Bt601, 0.299, 0.114}}) {
    SCOPED_TRACE(int(m.format));
    // Planes made from ramps and hard edges of colour, as a decoder gives
    // a screen's pictures: in the colours RGB can show.
    const double kg = 1 - m.kr - m.kb;
    const auto source = [](std::uint32_t x, std::uint32_t y) {
      return std::array<double, 3>{x * 255.0 / (kW - 1), y * 255.0 / (kH - 1), (x / 4 + y / 4) % 2 ? 220.0 : 30.0};
    };
    Bytes planes(std::size_t{kW} * kH * 3 / 2);
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) {
        const auto c = source(x, y);
        planes[y * kW + x] = std::uint8_t(std::lround(16 + 219 * (m.kr * c[0] + kg * c[1] + m.kb * c[2]) / 255));
      }
    for (std::uint32_t cy = 0; cy < kH / 2; ++cy)
      for (std::uint32_t cx = 0; cx < kW / 2; ++cx) {
        std::array<double, 3> c{};
        for (std::uint32_t d = 0; d < 4; ++d)
          for (int k = 0; k < 3; ++k) c[k] += source(2 * cx + d % 2, 2 * cy + d / 2)[k] / 4;
        const double l = m.kr * c[0] + kg * c[1] + m.kb * c[2];
        const std::size_t at = cy * (kW / 2) + cx;
        planes[kW * kH + at] = std::uint8_t(std::lround(128 + 224 * (c[2] - l) / (2 * (1 - m.kb)) / 255));
        planes[kW * kH * 5 / 4 + at] = std::uint8_t(std::lround(128 + 224 * (c[0] - l) / (2 * (1 - m.kr)) / 255));
      }
    auto picture = create_yuv420_texture(test_gpu(), kW, kH, m.format, "planes");
    ASSERT_TRUE(picture) << picture.error().text();
    EXPECT_EQ(picture->width(), kW);
    EXPECT_EQ(picture->height(), kH);
    EXPECT_TRUE(picture->opaque());
    ASSERT_TRUE(write_yuv420_pixels(*picture, planes));
    // The pixels as ffmpeg's conversion gives them, as straight floats.
    std::vector<std::array<double, 3>> rgb(std::size_t{kW} * kH);
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) {
        const std::size_t c = (y / 2) * (kW / 2) + x / 2;
        const double l = 255.0 / 219 * (planes[y * kW + x] - 16.0);
        const double cb = 255.0 / 224 * (planes[kW * kH + c] - 128.0);
        const double cr = 255.0 / 224 * (planes[kW * kH * 5 / 4 + c] - 128.0);
        const double r = l + 2 * (1 - m.kr) * cr, b = l + 2 * (1 - m.kb) * cb;
        const double g = (l - m.kr * r - m.kb * b) / kg;
        rgb[y * kW + x] = {std::clamp(r, 0.0, 255.0), std::clamp(g, 0.0, 255.0), std::clamp(b, 0.0, 255.0)};
      }
    Compositor compositor = new_compositor();
    for (const std::uint32_t scale : {1u, 2u}) {
      const std::uint32_t width = kW * scale, height = kH * scale;
      FrameScene scene = scene_of(width, height);
      Layer::Textured layer;
      layer.texture = *picture;
      layer.rect = {0, 0, double(width), double(height)};
      scene.layers.push_back(layer);
      const Bytes frame = draw(compositor, scene);
      ASSERT_EQ(frame.size(), std::size_t{width} * height * 4);
      int worst = 0;
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
          // The linear filter's taps, clamped to the edge.
          const double fx = std::clamp((x + 0.5) / scale - 0.5, 0.0, kW - 1.0);
          const double fy = std::clamp((y + 0.5) / scale - 0.5, 0.0, kH - 1.0);
          const auto x0 = std::uint32_t(fx), y0 = std::uint32_t(fy);
          const std::uint32_t x1 = std::min(x0 + 1, kW - 1), y1 = std::min(y0 + 1, kH - 1);
          const double ax = fx - x0, ay = fy - y0;
          for (int c = 0; c < 3; ++c) {
            const double want = (rgb[y0 * kW + x0][c] * (1 - ax) + rgb[y0 * kW + x1][c] * ax) * (1 - ay) +
                                (rgb[y1 * kW + x0][c] * (1 - ax) + rgb[y1 * kW + x1][c] * ax) * ay;
            worst = std::max(worst, int(std::lround(std::abs(frame[(y * width + x) * 4 + c] - want))));
          }
          EXPECT_EQ(frame[(y * width + x) * 4 + 3], 255);
        }
      // The GPU filters with weights of a few bits: a level more, scaled.
      EXPECT_LE(worst, scale == 1 ? 1 : 4) << "scaled " << scale;
    }
  }
  // Odd sides and planes of the wrong length are refused with a sentence.
  EXPECT_EQ(create_yuv420_texture(test_gpu(), 31, 18, PictureFormat::Yuv420Bt709, "odd").error().text(),
            "A planar YUV picture needs an even width and height, not 31 × 18.");
  auto picture = create_yuv420_texture(test_gpu(), kW, kH, PictureFormat::Yuv420Bt709, "planes");
  ASSERT_TRUE(picture);
  EXPECT_EQ(write_yuv420_pixels(*picture, Bytes(10)).error().text(),
            "The planes of a 32 × 18 picture must be 864 bytes of planar YUV, not 10.");
}

}  // namespace
}  // namespace kr::render
