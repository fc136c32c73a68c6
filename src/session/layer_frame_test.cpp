// The track, caption and shortcut layers of whole frames drawn by the real
// compositor on the headless GPU: each lands where its builder says, and the
// frames are written as PNG files for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/testing/temp_folder.hpp"
#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/caption_layers.hpp"
#include "session/layer_test_support.hpp"
#include "session/shortcut_overlay.hpp"
#include "session/track_layers.hpp"

namespace kr::session {
namespace {

using project::MediaKind;
using project::TimelineTrackKind;
using render::testing::test_gpu;
using namespace testing;

constexpr std::uint32_t kW = 1280;
constexpr std::uint32_t kH = 720;
const render::Rgba kBackground{0.10f, 0.11f, 0.14f, 1};

struct Pixels {
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(double x, double y) const {
    return rgba.data() + (std::size_t(y) * kW + std::size_t(x)) * 4;
  }
};

Pixels composite(render::Compositor& compositor, std::vector<render::Layer> layers) {
  render::FrameScene scene;
  scene.layers = std::move(layers);
  scene.background = render::FrameBackground::Color{kBackground};
  scene.width = kW;
  scene.height = kH;
  auto drawn = render::composite_frame(compositor, scene);
  EXPECT_TRUE(drawn) << drawn.error().text();
  auto pixels = render::read_back_frame(compositor);
  EXPECT_TRUE(pixels) << pixels.error().text();
  return {pixels ? std::move(*pixels) : std::vector<std::uint8_t>(std::size_t{kW} * kH * 4)};
}

// The smallest rectangle holding every pixel that differs from the
// background by more than a trace.
render::Rect ink_box(const Pixels& pixels) {
  const std::uint8_t bg[3] = {std::uint8_t(kBackground.r * 255 + 0.5f), std::uint8_t(kBackground.g * 255 + 0.5f),
                              std::uint8_t(kBackground.b * 255 + 0.5f)};
  std::uint32_t left = kW, top = kH, right = 0, bottom = 0;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::uint8_t* p = pixels.at(x, y);
      if (std::max({std::abs(p[0] - bg[0]), std::abs(p[1] - bg[1]), std::abs(p[2] - bg[2])}) <= 3) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  if (right == 0) return {};
  return {double(left), double(top), double(right - left), double(bottom - top)};
}

void expect_inside(const render::Rect& inner, const render::Rect& outer, const char* what) {
  EXPECT_GT(inner.w, 0) << what << " drew nothing";
  EXPECT_GE(inner.x, std::floor(outer.x) - 1) << what;
  EXPECT_GE(inner.y, std::floor(outer.y) - 1) << what;
  EXPECT_LE(inner.x + inner.w, std::ceil(outer.x + outer.w) + 1) << what;
  EXPECT_LE(inner.y + inner.h, std::ceil(outer.y + outer.h) + 1) << what;
}

void expect_color(const std::uint8_t* p, int r, int g, int b, const char* what) {
  EXPECT_NEAR(p[0], r, 3) << what;
  EXPECT_NEAR(p[1], g, 3) << what;
  EXPECT_NEAR(p[2], b, 3) << what;
}

// A package with a 400 x 300 picture shown bottom right with a shadow, and
// a title entering word by word over the first 1200 ms.
struct FramePackage {
  kr::test::TempFolder folder;
  project::Project project;
  engine::SegmentList segments;
  TrackStore store;
  SessionCaptions captions;
  SessionShortcuts shortcuts;
  project::CaptionsConfig config = project::default_captions_config();

  FramePackage() {
    write_quarters_png(folder.path() / "media" / "photo.png", 400, 300);
    project::Clip photo = media_clip("photo-clip", "photo", 0, 10000, "pip-br");
    photo.shadow = 0.8;
    photo.cornerRatio = 0.04;
    project::Clip title = title_clip("title", "Meet the *new* editor", 0, 10000);
    title.text->subtitle = "Recorded in one take";
    title.text->position01 = {0.06, 0.22};
    title.text->sizeRatio = 0.08;
    title.animIn = project::ClipAnim{"words", 1200};
    project = project_with({video_slice("s", 0, 20000)},
                           {track("titles", TimelineTrackKind::Text, {title}), overlay_track("overlays", {photo})},
                           {media_item("photo", "media/photo.png", MediaKind::Image)});
    segments = segments_of(project);
    store = index_session_tracks(project, segments);

    double start = 200;
    for (const char* word : {"Captions", "follow", "the", "voice"}) {
      captions.words.push_back({word, start, start + 250});
      start += 300;
    }
    config.krStyle = "highlight";
    config.wordsReveal = "word-by-word";
    config.position01 = {0.5, 1};
    config.enableShortcuts = true;
    config.shortcutsSizeRatio = 0.06;
    set_caption_compact(captions, true, true);
    shortcuts.labels = {{{"⌘", "K"}, 600}};
  }

  std::vector<render::Layer> track_layers(double t) {
    std::vector<render::Layer> layers;
    track_item_layers(store, test_gpu(), folder.path(), track_items_at(store, segments, t), t, kW, kH, kW, layers);
    return layers;
  }
  std::vector<render::Layer> caption_layer(double s) {
    std::vector<render::Layer> layers;
    caption_layers(captions, config, test_gpu(), s, kW, kH, layers);
    return layers;
  }
  std::vector<render::Layer> shortcut_layer(double s) {
    std::vector<render::Layer> layers;
    shortcut_layers(shortcuts, config, test_gpu(), s, kW, kH, layers);
    return layers;
  }
};

TEST(LayerFrame, EachGroupLandsAtItsRectangle) {
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  FramePackage package;
  const double t = 900;

  // The picture: the pip box is 409.6 x 230.4 at 28.8 from the edges; a 4:3
  // picture fills its height.
  std::vector<render::Layer> tracks = package.track_layers(t);
  ASSERT_EQ(tracks.size(), 2u);
  const auto& photo = std::get<render::Layer::Overlay>(tracks[0].kind);
  expect_rect_near(photo.rect, {944, 460.8, 307.2, 230.4}, 1e-9);
  expect_rect_near(package.store.item_rects.at("photo-clip"), photo.rect);
  ASSERT_TRUE(photo.shadow);
  const Pixels photo_pixels = composite(*compositor, {tracks[0]});
  const render::Rect& r = photo.rect;
  expect_color(photo_pixels.at(r.x + r.w * 0.25, r.y + r.h * 0.25), 230, 40, 40, "top-left quarter");
  expect_color(photo_pixels.at(r.x + r.w * 0.75, r.y + r.h * 0.25), 40, 200, 60, "top-right quarter");
  expect_color(photo_pixels.at(r.x + r.w * 0.25, r.y + r.h * 0.75), 40, 80, 230, "bottom-left quarter");
  expect_color(photo_pixels.at(r.x + r.w * 0.75, r.y + r.h * 0.75), 240, 210, 40, "bottom-right quarter");
  expect_color(photo_pixels.at(r.x + r.w / 2, r.y + 1), 255, 255, 255, "the picture's top edge");
  const std::uint8_t* below = photo_pixels.at(r.x + r.w / 2, r.y + r.h + 8);
  EXPECT_LT(below[0], std::uint8_t(kBackground.r * 255)) << "the shadow darkens below the picture";

  // The title, halfway through its words entrance.
  const auto& title = std::get<render::Layer::Overlay>(tracks[1].kind);
  expect_inside(ink_box(composite(*compositor, {tracks[1]})), title.rect, "the title");
  const render::Rect& inner = package.store.item_rects.at("title");
  EXPECT_GT(inner.x, title.rect.x);
  EXPECT_LT(inner.w, title.rect.w);

  std::vector<render::Layer> caption = package.caption_layer(t);
  ASSERT_EQ(caption.size(), 1u);
  const auto& caption_layer = std::get<render::Layer::Cursor>(caption[0].kind);
  expect_inside(ink_box(composite(*compositor, caption)), caption_layer.rect, "the caption");
  EXPECT_EQ(caption_layer.rect, caption_rect(caption_layer.rect.w, caption_layer.rect.h, kW, kH, {0.5, 1}));

  std::vector<render::Layer> caps = package.shortcut_layer(t);
  ASSERT_EQ(caps.size(), 1u);
  const auto& caps_layer = std::get<render::Layer::Cursor>(caps[0].kind);
  expect_inside(ink_box(composite(*compositor, caps)), caps_layer.rect, "the key caps");
  // Above the caption in the lower half: 0.955 H less 1.9 caption sizes.
  EXPECT_EQ(caps_layer.rect.y, std::round(0.955 * kH - 1.9 * 0.05 * kH - caps_layer.rect.h));
  EXPECT_LT(caps_layer.rect.y + caps_layer.rect.h, caption_layer.rect.y + caption_layer.rect.h / 2);
}

TEST(LayerFrame, WritesFramesForAPersonToLookAt) {
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  FramePackage package;
  for (double t : {450.0, 900.0, 1500.0}) {
    std::vector<render::Layer> layers = package.track_layers(t);
    for (render::Layer& layer : package.caption_layer(t)) layers.push_back(std::move(layer));
    for (render::Layer& layer : package.shortcut_layer(t)) layers.push_back(std::move(layer));
    const Pixels pixels = composite(*compositor, std::move(layers));
    const auto path = picture_folder() / ("layers-" + std::to_string(int(t)) + "ms.png");
    auto written = kr::test::write_rgba_png(path, pixels.rgba, kW, kH);
    ASSERT_TRUE(written) << written.error().text();
    std::printf("frame at %.0f ms: %s\n", t, path.c_str());
  }
}

}  // namespace
}  // namespace kr::session
