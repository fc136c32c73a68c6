#include "session/track_layers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "core/testing/temp_folder.hpp"
#include "render/testing/test_gpu.hpp"
#include "render/texture.hpp"
#include "session/layer_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using project::MediaKind;
using project::TimelineTrackKind;
using render::testing::test_gpu;
using namespace testing;

constexpr std::uint32_t kW = 1920;
constexpr std::uint32_t kH = 1080;

const render::Layer::Overlay& overlay_of(const render::Layer& layer) {
  return std::get<render::Layer::Overlay>(layer.kind);
}

TEST(OverlayPlacement, PlacesPicturesByTheirPlacementText) {
  struct Case {
    const char* placement;  // null: none
    double aspect;
    render::Rect rect;
  };
  // The pip box is 614.4 x 345.6 with a margin of 43.2 (4 % of the height).
  const Case cases[] = {
      {nullptr, 16.0 / 9, {288, 162, 1344, 756}},
      {"center", 2000.0 / 500, {288, 372, 1344, 336}},
      {"center", 0.5, {771, 162, 378, 756}},
      {"pip-br", 16.0 / 9, {1262.4, 691.2, 614.4, 345.6}},
      {"pip-", 16.0 / 9, {1262.4, 691.2, 614.4, 345.6}},
      {"pip-tr", 16.0 / 9, {1262.4, 43.2, 614.4, 345.6}},
      {"pip-t", 16.0 / 9, {1262.4, 43.2, 614.4, 345.6}},
      {"pip-tl", 1.0, {43.2, 43.2, 345.6, 345.6}},
      {"pip-bl", 1.0, {43.2, 691.2, 345.6, 345.6}},
      {"PIP-TL", 16.0 / 9, {288, 162, 1344, 756}},
      {"custom", 16.0 / 9, {288, 162, 1344, 756}},  // without rect01: the centred box
      {"sideways", 2000.0 / 500, {288, 372, 1344, 336}},
  };
  for (const Case& c : cases) {
    project::Clip clip;
    if (c.placement) clip.placement = c.placement;
    const OverlayPlacement placed = overlay_placement(clip, c.aspect, kW, kH);
    SCOPED_TRACE(c.placement ? c.placement : "(none)");
    EXPECT_FALSE(placed.full);
    expect_rect_near(placed.rect, c.rect, 1e-9);
    EXPECT_EQ(placed.uv, render::kFullTexture);
  }

  project::Clip custom;
  custom.placement = "custom";
  custom.rect01 = project::Rect{0.5, 0.5, 0.25, 0.25};
  expect_rect_near(overlay_placement(custom, 1, kW, kH).rect, {1065, 540, 270, 270});
}

TEST(OverlayPlacement, FullCoversTheFrameCroppingThePicture) {
  project::Clip clip;
  clip.placement = "full";
  const OverlayPlacement square = overlay_placement(clip, 1, kW, kH);
  EXPECT_TRUE(square.full);
  EXPECT_EQ(square.rect, (render::Rect{0, 0, kW, kH}));
  expect_rect_near(square.uv, {0, 0.21875, 1, 0.5625});
  // A wider picture loses its sides.
  expect_rect_near(overlay_placement(clip, 32.0 / 9, kW, kH).uv, {0.25, 0, 0.5, 1});
  EXPECT_EQ(overlay_placement(clip, 0, kW, kH).uv, render::kFullTexture);
}

TEST(OverlayPlacement, AnimationMovesAndScalesAboutTheCentre) {
  engine::ClipAnimState anim;
  anim.offset_x = 0.1f;
  anim.offset_y = -0.25f;
  anim.scale = 0.5f;
  // The centre (300, 250) moves to (400, 50).
  expect_rect_near(animated_rect({100, 200, 400, 100}, anim, 1000, 800), {300, 25, 200, 50}, 1e-4);
}

TEST(TitleRequest, WordsAppearOneAfterTheOtherAndTheSubtitleLast) {
  project::TextStyle style = project::default_text_style("One");
  style.subtitle = "Sub\r\n  \nline two";
  engine::ClipAnimState anim;
  anim.words = true;
  const double font_px = 0.06 * kH;
  struct Case {
    double progress;
    double alpha;
    double subtitle;
  };
  // One word: revealed over the first 45 %; the subtitle from 55 % to 100 %.
  for (const Case& c : {Case{0, 0, 0}, Case{0.225, 0.875, 0}, Case{0.45, 1, 0}, Case{0.775, 1, 0.875}, Case{1, 1, 1}}) {
    anim.words_progress = float(c.progress);
    const render::TitleRequest request = title_request(style, anim, kW, kH);
    ASSERT_EQ(request.words.size(), 1u);
    EXPECT_NEAR(request.words[0].alpha, c.alpha, 1e-6) << c.progress;
    EXPECT_NEAR(request.words[0].blur, (1 - c.alpha) * font_px * 0.35, 1e-4) << c.progress;
    EXPECT_NEAR(request.subtitle_alpha, c.subtitle, 1e-6) << c.progress;
  }
  // Blank subtitle lines are left out; the others keep their spaces.
  EXPECT_EQ(title_request(style, anim, kW, kH).subtitle_lines, (std::vector<std::string>{"Sub", "line two"}));

  // Three words start at 0, 27.5 % and 55 %.
  style.content = "Meet the *new*";
  anim.words_progress = 0.5f;
  const render::TitleRequest three = title_request(style, anim, kW, kH);
  ASSERT_EQ(three.words.size(), 3u);
  EXPECT_EQ(three.words[0].alpha, 1);
  EXPECT_NEAR(three.words[1].alpha, 0.875, 1e-6);
  EXPECT_EQ(three.words[2].alpha, 0);
  EXPECT_TRUE(three.words[2].accent);

  // Outside an entrance everything is whole.
  const render::TitleRequest still = title_request(style, engine::ClipAnimState{}, kW, kH);
  for (const render::TitleWord& word : still.words) EXPECT_EQ(word.alpha, 1);
  EXPECT_EQ(still.subtitle_alpha, 1);
}

TEST(TitleRequest, StyleFieldsBecomeTheRequest) {
  project::TextStyle style = project::default_text_style("Hi");
  struct Case {
    double size_ratio;
    double font_px;
  };
  for (const Case& c : {Case{0.5, 0.3 * kH}, Case{0, 0.01 * kH}, Case{0.06, 0.06 * kH}}) {
    style.sizeRatio = c.size_ratio;
    const render::TitleRequest request = title_request(style, {}, kW, kH);
    EXPECT_FLOAT_EQ(request.font_px, float(c.font_px)) << c.size_ratio;
    EXPECT_FLOAT_EQ(request.margin, float(0.6 * c.font_px)) << c.size_ratio;
  }
  style.color = "nonsense";
  style.accentColor = "#ff0000";
  style.align = "centre";
  style.font = "monospace";
  const render::TitleRequest request = title_request(style, {}, kW, kH);
  EXPECT_EQ(request.color, (render::Rgba{1, 1, 1, 1}));
  EXPECT_EQ(request.accent_color, (render::Rgba{1, 0, 0, 1}));
  EXPECT_EQ(request.align, 1);
  EXPECT_EQ(request.font, render::FontChoice::Mono);
  EXPECT_FLOAT_EQ(request.max_width, 0.88f * kW);
  style.align = "right";
  EXPECT_EQ(title_request(style, {}, kW, kH).align, 2);
  style.align = "Right";
  EXPECT_EQ(title_request(style, {}, kW, kH).align, 0);
}

TEST(TitleCacheKey, ChangesWithEveryStyleFieldAndTheFrameSize) {
  const project::TextStyle base = project::default_text_style("Hello");
  const auto key = [](const project::TextStyle& style, std::uint32_t w = kW) {
    return title_cache_key(style, title_request(style, {}, w, kH), w, kH);
  };
  const std::string reference = key(base);
  std::vector<project::TextStyle> changed(11, base);
  changed[0].content = "Hello!";
  changed[1].subtitle = "sub";
  changed[2].font = "serif";
  changed[3].sizeRatio = 0.07;
  changed[4].color = "#fffffe";
  changed[5].accentColor = "#000000";
  changed[6].subtitleColor = "#000000";
  changed[7].align = "center";
  changed[8].position01.x = 0.5;
  changed[9].position01.y = 0.5;
  changed[10].shadow = true;
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(key(changed[i]), reference) << "field " << i;
  EXPECT_NE(key(base, 1280), reference);
  // Texts cannot shift into each other.
  project::TextStyle a = base, b = base;
  a.content = "ab";
  a.subtitle = "c";
  b.content = "a";
  b.subtitle = "bc";
  EXPECT_NE(key(a), key(b));
  EXPECT_EQ(key(base), reference);
}

// A package folder with a picture of `width` x `height` at media/photo.png.
struct PhotoPackage {
  kr::test::TempFolder folder;
  PhotoPackage(std::uint32_t width = 200, std::uint32_t height = 100) {
    write_quarters_png(folder.path() / "media" / "photo.png", width, height);
  }
};

TEST(TrackItemLayers, AnImageOverlayGetsCornersShadowAndItsRectangle) {
  PhotoPackage package(10, 6);
  project::Clip clip = media_clip("c", "photo", 0, 1000, "custom");
  clip.rect01 = project::Rect{0.1, 0.1, 0.1, 0.1};  // 100 x 60 in a 1000 x 600 frame
  clip.cornerRatio = 0.9;
  clip.shadow = 2;
  project::Clip plain = clip;
  plain.id = "plain";
  plain.cornerRatio = 0.2;
  plain.shadow = 0;
  const auto project = project_with({video_slice("s", 0, 5000)}, {overlay_track("o", {clip, plain})},
                                    {media_item("photo", "media/photo.png", MediaKind::Image)});
  const auto segments = segments_of(project);
  TrackStore store = index_session_tracks(project, segments);

  std::vector<render::Layer> layers;
  track_item_layers(store, test_gpu(), package.folder.path(), track_items_at(store, segments, 500), 500, 1000, 600,
                    0, layers);
  ASSERT_EQ(layers.size(), 2u);
  const auto& shadowed = overlay_of(layers[0]);
  expect_rect_near(shadowed.rect, {100, 60, 100, 60});
  EXPECT_FLOAT_EQ(shadowed.radius, 30);  // the ratio is held at 0.5
  ASSERT_TRUE(shadowed.shadow);
  EXPECT_EQ(shadowed.shadow->opacity, 1);
  EXPECT_EQ(shadowed.shadow->color, (render::Rgba{0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(shadowed.shadow->offset.y, 0.012f * 600);
  EXPECT_FLOAT_EQ(shadowed.shadow->blur, 0.035f * 600);
  EXPECT_EQ(shadowed.texture.width(), 10u);
  EXPECT_FALSE(overlay_of(layers[1]).shadow);
  EXPECT_FLOAT_EQ(overlay_of(layers[1]).radius, 12);
  expect_rect_near(store.item_rects.at("c"), {100, 60, 100, 60});
  ASSERT_EQ(store.images.size(), 1u);  // one picture for both clips

  // The next frame starts its rectangles afresh.
  layers.clear();
  track_item_layers(store, test_gpu(), package.folder.path(), track_items_at(store, segments, 2000), 2000, 1000, 600,
                    0, layers);
  EXPECT_TRUE(layers.empty());
  EXPECT_TRUE(store.item_rects.empty());
}

TEST(TrackItemLayers, AStillTitleRendersOnceAndAnEntranceStaysWithinItsQuantisation) {
  project::Clip still = title_clip("still", "Still *title*", 0, 10000);
  project::Clip entering = title_clip("entering", "Enter", 0, 10000);
  entering.animIn = project::ClipAnim{"words", 4000};
  const auto project = project_with({video_slice("s", 0, 20000)},
                                    {track("t", TimelineTrackKind::Text, {still}), track("u", TimelineTrackKind::Text, {entering})});
  const auto segments = segments_of(project);
  TrackStore store = index_session_tracks(project, segments);
  constexpr std::uint32_t w = 640, h = 360;

  std::map<std::string, int> renders;
  std::map<std::string, render::GpuImage> last;
  for (double t = 0; t < 4000; t += 1000.0 / 60) {
    std::vector<render::Layer> layers;
    track_item_layers(store, test_gpu(), "/unused", track_items_at(store, segments, t), t, w, h, 0, layers);
    ASSERT_EQ(layers.size(), 2u) << t;
    for (const auto& [id, image] : store.title_images) {
      if (!(last[id] == image.texture.image)) ++renders[id];
      last[id] = image.texture.image;
    }
  }
  EXPECT_EQ(renders["still"], 1);
  // 240 frames; one word at 24 alpha steps and half-pixel blur steps
  // (0.35 of a 21.6 px font), the subtitle's steps, and the first picture.
  const double font_px = 0.06 * h;
  const int bound = 1 + 24 + int(std::ceil(font_px * 0.35 * 2)) + 24;
  EXPECT_GT(renders["entering"], 5);
  EXPECT_LE(renders["entering"], bound);

  // The rectangle leaves out the picture's margin on every side.
  std::vector<render::Layer> layers;
  track_item_layers(store, test_gpu(), "/unused", track_items_at(store, segments, 5000), 5000, w, h, 0, layers);
  const auto& title = overlay_of(layers.back());
  const double margin = 0.6 * font_px;
  EXPECT_NEAR(title.rect.x, 0.06 * w - margin, 1e-4);  // left-aligned at the anchor
  EXPECT_NEAR(title.rect.y + title.rect.h / 2, 0.8 * h, 1e-6);
  expect_rect_near(store.item_rects.at("still"),
                   {title.rect.x + margin, title.rect.y + margin, title.rect.w - 2 * margin, title.rect.h - 2 * margin},
                   1e-4);
}

// A title's words never run past the frame's edges, whatever its place: a
// wide centred title near the left edge, a long one near the right, one at
// the bottom move in; one with room keeps its place.
TEST(TrackItemLayers, ATitleStaysInsideTheFrame) {
  constexpr std::uint32_t w = 640, h = 360;
  struct Case {
    std::string name;
    std::string align;
    project::Point at;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"centred near the left", "center", {0.04, 0.8}, true},
      {"left-aligned near the right", "left", {0.8, 0.5}, true},
      {"right-aligned near the left", "right", {0.1, 0.5}, true},
      {"at the bottom", "left", {0.06, 0.995}, true},
      {"with room", "left", {0.06, 0.8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project::Clip clip = title_clip("t", "A title of several words", 0, 10000);
    clip.text->align = c.align;
    clip.text->position01 = c.at;
    const auto project = project_with({video_slice("s", 0, 20000)}, {track("t", TimelineTrackKind::Text, {clip})});
    const auto segments = segments_of(project);
    TrackStore store = index_session_tracks(project, segments);
    std::vector<render::Layer> layers;
    track_item_layers(store, test_gpu(), "/unused", track_items_at(store, segments, 5000), 5000, w, h, 0, layers);
    ASSERT_EQ(layers.size(), 1u);
    const auto& words = store.item_rects.at("t");
    EXPECT_GE(words.x, -1e-6);
    EXPECT_LE(words.x + words.w, w + 1e-6);
    EXPECT_GE(words.y, -1e-6);
    EXPECT_LE(words.y + words.h, h + 1e-6);
    if (!c.moves) {
      EXPECT_NEAR(words.x, 0.06 * w, 1e-4);
    }
  }
}

TEST(TrackItemLayers, BrokenAndHostileMediaPathsWarnOnceAndDrawNothing) {
  PhotoPackage package;
  kr::test::TempFolder outside;
  write_quarters_png(outside.path() / "secret.png", 8, 8);
  {
    std::ofstream broken(package.folder.path() / "media" / "broken.png");
    broken << "not a picture";
  }
  const std::vector<project::MediaItem> media = {
      media_item("broken", "media/broken.png", MediaKind::Image),
      media_item("missing", "media/missing.png", MediaKind::Image),
      media_item("absolute", (outside.path() / "secret.png").string(), MediaKind::Image),
      media_item("escaping", "../" + outside.path().filename().string() + "/secret.png", MediaKind::Image),
      media_item("absolute-video", "/dev/zero", MediaKind::Video),
      media_item("escaping-video", "media/../../clip.mp4", MediaKind::Video),
      media_item("sound", "media/sound.m4a", MediaKind::Audio),
      media_item("photo", "media/photo.png", MediaKind::Image),
  };
  std::vector<project::Clip> clips;
  for (const project::MediaItem& item : media) clips.push_back(media_clip("clip-" + item.id, item.id, 0, 5000));
  clips.push_back(media_clip("unknown-id", "nothing", 0, 5000));
  const auto project = project_with({video_slice("s", 0, 5000)}, {overlay_track("o", clips)}, media);
  const auto segments = segments_of(project);
  TrackStore store = index_session_tracks(project, segments);

  CapturedLog captured("kr_session::tracks");
  for (int frame = 0; frame < 5; ++frame) {
    std::vector<render::Layer> layers;
    const double t = frame * 1000.0 / 60;
    track_item_layers(store, test_gpu(), package.folder.path(), track_items_at(store, segments, t), t, 640, 360, 0,
                      layers);
    ASSERT_EQ(layers.size(), 1u) << "only the good picture";
    EXPECT_EQ(store.item_rects.size(), 1u);
    EXPECT_TRUE(store.item_rects.contains("clip-photo"));
  }
  for (const char* path : {"media/broken.png", "media/missing.png", "secret.png", "/dev/zero", "media/../../clip.mp4"})
    EXPECT_EQ(captured.count(path), path == std::string("secret.png") ? 2 : 1) << path;
  EXPECT_EQ(captured.lines().size(), 6u);
  EXPECT_TRUE(store.videos.empty()) << "no decoder for a refused path";
  EXPECT_FALSE(store.images.at("absolute"));
}

// The shared recording's screen video as an overlay: its frames carry their
// index, so the overlay shows which frame it decoded.
TEST(TrackItemLayers, AnOverlayVideoPlaysFromItsSourceStart) {
  const kr::test::RecordingSpec spec{.session_ms = {4000}, .microphone = false, .input_events = false};
  auto recording = kr::test::shared_recording_folder(spec);
  ASSERT_TRUE(recording) << recording.error().text();
  const fs::path package_folder = recording->parent_path();

  project::Clip clip = media_clip("video", "screen", 1000, 2000, "full");
  clip.sourceStartMs = 500;
  clip.sourceEndMs = 2500;
  const auto project =
      project_with({video_slice("s", 0, 10000)}, {overlay_track("o", {clip})},
                   {media_item("screen", "recording/" + kr::test::display_playlist_name(0), MediaKind::Video)});
  const auto segments = segments_of(project);
  TrackStore store = index_session_tracks(project, segments);

  for (double t : {1000.0, 1500.0, 1500.0 + 1000.0 / 60, 2900.0}) {
    std::vector<render::Layer> layers;
    track_item_layers(store, test_gpu(), package_folder, track_items_at(store, segments, t), t, 320, 180, 160, layers);
    ASSERT_EQ(layers.size(), 1u) << t;
    const auto& layer = overlay_of(layers[0]);
    EXPECT_EQ(layer.texture.width(), 160u) << "decoded at the decode width";
    auto pixels = render::read_rgba_pixels(layer.texture);
    ASSERT_TRUE(pixels) << pixels.error().text();
    EXPECT_EQ(kr::test::coded_frame_index(*pixels, layer.texture.width(), layer.texture.height()),
              kr::test::display_index_at(spec, t - 1000 + 500))
        << t;
  }
  ASSERT_EQ(store.videos.size(), 1u);
  EXPECT_EQ(store.videos.at("screen").label, "overlay");
}

TEST(TrackItemLayers, ABrokenOverlayVideoIsRetriedOnlyAfterABackOff) {
  kr::test::TempFolder package;
  fs::create_directories(package.path() / "media");
  std::ofstream(package.path() / "media" / "broken.mp4") << "not a video";
  const auto project = project_with({video_slice("s", 0, 10000)}, {overlay_track("o", {media_clip("c", "v", 0, 5000)})},
                                    {media_item("v", "media/broken.mp4", MediaKind::Video)});
  const auto segments = segments_of(project);
  TrackStore store = index_session_tracks(project, segments);

  CapturedLog captured("kr_session::tracks");
  for (int frame = 0; frame < 10; ++frame) {
    std::vector<render::Layer> layers;
    const double t = frame * 1000.0 / 60;
    track_item_layers(store, test_gpu(), package.path(), track_items_at(store, segments, t), t, 320, 180, 0, layers);
    EXPECT_TRUE(layers.empty());
  }
  EXPECT_EQ(captured.count("overlay video media/broken.mp4 at 0 ms: "), 1);
  EXPECT_EQ(captured.lines().size(), 1u);
  EXPECT_EQ(store.videos.at("v").failed_attempts, 1u);
}

}  // namespace
}  // namespace kr::session
