// The showcase package (a cut with a cross-fade, a title card, a zoom, a
// title, a caption and the camera on a styled background) rendered frame
// by frame and through the overlapped export stages: the frames are
// written as PNG files for a person to look at, and the encoded video shows
// the same pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/reader.hpp"
#include "project/document/zoom.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "project/package/tree_copy.hpp"
#include "render/quads.hpp"
#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/frame_pipeline.hpp"
#include "session/frame_scene.hpp"
#include "session/package_create.hpp"
#include "session/package_test_support.hpp"
#include "session/testing/export_stages.hpp"
#include "session/testing/showcase_package.hpp"

namespace kr::session {
namespace {

using render::testing::test_gpu;
using namespace testing;

const kr::test::RecordingSpec kSpec{.session_ms = {3000}, .camera = true};
constexpr std::uint32_t kW = 640;
constexpr std::uint32_t kH = 360;
constexpr double kFps = 30;

// Mean absolute difference of the colour channels, 0..255.
double mean_abs_error(const std::vector<std::uint8_t>& a, const std::uint8_t* b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) sum += std::abs(int(a[i + c]) - int(b[i + c]));
  return sum / double(a.size() / 4 * 3);
}

std::optional<EditSession> open_showcase(const fs::path& folder) {
  auto written = write_showcase_package(folder, kSpec);
  EXPECT_TRUE(written) << (written ? "" : written.error().text());
  if (!written) return std::nullopt;
  auto opened = open_package(*written, test_gpu());
  EXPECT_TRUE(opened) << (opened ? "" : opened.error().chain());
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

// A 2 s whole-display recording tagged BT.709, as the recorder tags it.
const kr::test::RecordingSpec kWholeDisplay{.session_ms = {2000}, .bt709_tags = true};

// A package made of a copy of it in `folder`, as the recording screen makes
// one; empty when it cannot be made.
fs::path whole_display_package(const SessionFolder& folder) {
  auto recording = kr::test::shared_recording_folder(kWholeDisplay);
  EXPECT_TRUE(recording) << (recording ? "" : recording.error().text());
  if (!recording || !project::copy_dir_recursive(*recording, folder / "Display", project::ImportProgress{})) return {};
  auto made = create_package(folder / "Display", {.title = "Display", .projects_dir = folder / "projects"});
  EXPECT_TRUE(made) << (made ? "" : made.error().chain());
  return made ? made->path : fs::path{};
}

TEST(FrameExport, ShowcaseFramesRenderAndTheEncodedVideoMatchesThem) {
  SessionFolder folder;
  const ShowcaseTimeline timeline = showcase_timeline(kSpec);
  // Frames to look at: the title over the first slice, the middle of the
  // cross-fade, the zoomed slice after it, the card, the last slice.
  const std::map<int, std::string> chosen = {
      {int(std::round(600 / 1000.0 * kFps)), "title"},
      {int(std::round((timeline.crossfade_start_ms + 200) / 1000.0 * kFps)), "crossfade"},
      {int(std::round((timeline.crossfade_start_ms + 700) / 1000.0 * kFps)), "zoomed"},
      {int(std::round((timeline.card_start_ms + 400) / 1000.0 * kFps)), "card"},
      {int(std::round((timeline.card_end_ms + 500) / 1000.0 * kFps)), "after-card"},
  };

  // Frames 0..N one after the other, as an export renders them (frame i at
  // i frame lengths: the export's own times, to the last bit).
  std::map<int, std::vector<std::uint8_t>> rendered;
  {
    auto session = open_showcase(folder / "A.kestrova");
    ASSERT_TRUE(session);
    prepare_export_session(*session, kFps);
    auto compositor = render::compositor_new(test_gpu());
    ASSERT_TRUE(compositor) << compositor.error().text();
    for (int i = 0; i <= chosen.rbegin()->first; ++i) {
      auto drawn = render_session_frame(*session, *compositor, i * (1000.0 / kFps), kW, kH);
      ASSERT_TRUE(drawn) << i << ": " << drawn.error().chain();
      if (!chosen.contains(i)) continue;
      auto pixels = render::read_back_frame(*compositor);
      ASSERT_TRUE(pixels) << pixels.error().text();
      const fs::path png = picture_folder() / ("showcase-" + chosen.at(i) + ".png");
      ASSERT_TRUE(kr::test::write_rgba_png(png, *pixels, kW, kH));
      std::printf("frame %d (%s): %s\n", i, chosen.at(i).c_str(), png.c_str());
      rendered[i] = std::move(*pixels);
    }
  }
  // The card shows its own colour, #0f1220, where no title lies.
  for (const auto& [index, name] : chosen) {
    if (name != "card") continue;
    const std::uint8_t* corner = rendered.at(index).data() + (std::size_t{kH - 4} * kW + 4) * 4;
    EXPECT_NEAR(corner[0], 0x0f, 1);
    EXPECT_NEAR(corner[1], 0x12, 1);
    EXPECT_NEAR(corner[2], 0x20, 1);
  }

  // The same frames through the overlapped stages into a video.
  auto session = open_showcase(folder / "B.kestrova");
  ASSERT_TRUE(session);
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  ExportStageSettings settings;
  settings.width = kW;
  settings.height = kH;
  settings.fps = kFps;
  settings.duration_ms = (chosen.rbegin()->first + 1) * 1000.0 / kFps;
  settings.quality = 1;
  const fs::path video = folder / "showcase.mp4";
  auto run = run_export_stages(*session, *compositor, video, settings);
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_EQ(run->frames, std::uint64_t(chosen.rbegin()->first + 1));

  for (const auto& [index, name] : chosen) {
    media::ReaderOptions options;
    options.fps = kFps;
    options.start_ms = index * 1000.0 / kFps;
    auto reader = media::VideoReader::open(video, options);
    ASSERT_TRUE(reader) << reader.error().display();
    auto frame = reader->next_frame();
    ASSERT_TRUE(frame && *frame) << name;
    ASSERT_EQ((*frame)->width, kW);
    ASSERT_EQ((*frame)->height, kH);
    EXPECT_NEAR((*frame)->time_ms, options.start_ms, 1) << name;
    const double error = mean_abs_error(rendered.at(index), (*frame)->pixels().data());
    std::printf("%s: mean absolute error %.2f / 255\n", name.c_str(), error);
    EXPECT_LE(error, 3.0) << name;
  }
}

// A whole-display recording made into a package as the recording screen
// makes one (tagged BT.709, as the recorder tags it): the screen fills the
// frame, square-cornered, over the wallpaper with its shadow. What it
// covers is not drawn, and the frames are the same, byte for byte, as
// those drawn with everything. Wanted as planar YUV alone at the
// recording's own size, the frame is the decoded planes as they are but
// for the rows of the cursor, which are those of the whole frame converted.
TEST(FrameExport, DefaultLookFramesAreTheSameWithoutWhatTheScreenCovers) {
  SessionFolder folder;
  const kr::test::RecordingSpec spec = kWholeDisplay;
  const fs::path package = whole_display_package(folder);
  ASSERT_FALSE(package.empty());
  auto session = open_package(package, test_gpu());
  ASSERT_TRUE(session) << session.error().chain();
  prepare_export_session(*session, kFps);
  EXPECT_FALSE(screen_planes_pass_through(*session, kW, kH));
  ASSERT_TRUE(screen_planes_pass_through(*session, spec.width, spec.height));
  session->screen.yuv420p = true;  // as the export decodes it at the recording's size
  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  // At twice the recording's size, and at its own, where the screen's
  // planes pass through.
  for (const auto& [width, height] : {std::pair{kW, kH}, std::pair{spec.width, spec.height}}) {
    for (const double t : {0.0, 500.0, 1000.0 + 1000.0 / kFps, 1900.0}) {
      auto scene = build_frame_scene(*session, t, width, height);
      ASSERT_TRUE(scene) << scene.error().chain();
      std::vector<render::Quad> quads = render::frame_quads(*scene, {});
      const std::size_t all = quads.size();
      render::drop_covered_quads(quads, width, height);
      EXPECT_LE(quads.size() + 2, all) << "the wallpaper and the shadow are drawn at " << t;
      EXPECT_EQ(render::passes_planes_through(quads.front(), width, height), width == spec.width) << t;
      ASSERT_TRUE(render::composite_frame(*compositor, *scene, render::FrameDrawing::EveryQuad));
      auto every = render::read_back_frame(*compositor);
      ASSERT_TRUE(render::composite_frame(*compositor, *scene));
      auto visible = render::read_back_frame(*compositor);
      ASSERT_TRUE(every && visible);
      EXPECT_TRUE(*every == *visible) << "at " << t << " in " << width;
      if (t == 500.0 && width == kW) {
        const fs::path png = picture_folder() / "default-look.png";
        ASSERT_TRUE(kr::test::write_rgba_png(png, *visible, width, height));
        std::printf("default look at %.0f ms: %s\n", t, png.c_str());
      }
      if (width != spec.width) continue;

      ASSERT_TRUE(render::convert_frame_to_yuv420(*compositor));
      auto converted = render::read_rgba_pixels(compositor->yuv420_image());
      const std::uint64_t passed = render::planes_passed_through(*compositor);
      render::set_yuv420_frames(*compositor, true);
      ASSERT_TRUE(render::composite_frame(*compositor, *scene));
      // The planes stay in memory: the frame is them with the band of rows
      // drawn over them.
      auto in_memory = render::take_yuv420_memory_frame(*compositor);
      render::set_yuv420_frames(*compositor, false);
      ASSERT_TRUE(in_memory && *in_memory);
      EXPECT_EQ(render::planes_passed_through(*compositor), passed + 1) << t;
      std::optional<std::vector<std::uint8_t>> through(std::in_place);
      for (const auto piece : render::yuv420_pieces(**in_memory))
        through->insert(through->end(), piece.begin(), piece.end());
      ASSERT_TRUE(converted);
      ASSERT_TRUE(session->screen.held);
      const media::Frame& decoded = *session->screen.held;
      ASSERT_EQ(decoded.format, media::PixelFormat::Yuv420pBt709);
      ASSERT_EQ(through->size(), decoded.size_bytes());
      // Each byte is the decoder's, or, in the rows drawn over, the one the
      // whole frame's conversion gives.
      std::size_t kept = 0, neither = 0;
      for (std::size_t i = 0; i < through->size(); ++i) {
        kept += (*through)[i] == decoded.data[i];
        neither += (*through)[i] != decoded.data[i] && (*through)[i] != (*converted)[i];
      }
      EXPECT_EQ(neither, 0u) << t;
      EXPECT_LT(kept, through->size()) << "the cursor is drawn over the planes at " << t;
      EXPECT_GE(double(kept), 0.7 * double(through->size())) << t;
    }
  }
}

// The export starts the screen's decoder before its encoder, in the form
// its frames want: the first frames read on from it, none starts another.
TEST(FrameExport, TheScreensDecoderStartsBeforeTheFirstFrameAndServesIt) {
  SessionFolder folder;
  const kr::test::RecordingSpec spec = kWholeDisplay;
  const fs::path package = whole_display_package(folder);
  ASSERT_FALSE(package.empty());
  for (const auto& [width, height] : {std::pair{spec.width, spec.height}, std::pair{kW, kH}}) {
    SCOPED_TRACE(width);
    auto session = open_package(package, test_gpu());
    ASSERT_TRUE(session) << session.error().chain();
    prepare_export_session(*session, kFps);
    FramePipeline pipeline{width, height, 30, 1000.0 / kFps};
    pipeline.yuv420p = true;
    start_export_decoder(*session, pipeline);
    ASSERT_TRUE(session->screen.reader);
    EXPECT_EQ(session->screen.reader_starts, 1u);
    // Planar YUV only where the planes pass through.
    EXPECT_EQ(session->screen.yuv420p, width == spec.width);
    auto compositor = render::compositor_new(test_gpu());
    ASSERT_TRUE(compositor) << compositor.error().text();
    for (std::uint64_t i = 0; i < pipeline.frame_count; ++i)
      ASSERT_TRUE(render_session_frame(*session, *compositor, double(i) * pipeline.frame_ms, width, height)) << i;
    EXPECT_EQ(session->screen.reader_starts, 1u);
    ASSERT_TRUE(session->screen.held);
    EXPECT_EQ(session->screen.held->format,
              width == spec.width ? media::PixelFormat::Yuv420pBt709 : media::PixelFormat::Rgba);
  }
}

// Root mean square difference of the colour channels, 0..255.
double rms_error(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) sum += std::pow(double(a[i + c]) - double(b[i + c]), 2);
  return std::sqrt(sum / double(a.size() / 4 * 3));
}

// The width the screen is decoded at for where it is drawn: an even width
// whose decoded frame comes within a pixel and a half of the drawn size
// both ways, below the recording's own size; of two, the one that lies
// inside the frame, then the nearer, then the narrower.
TEST(FrameExport, TheDecodeWidthIsTheNearestTheDecoderGivesToTheDrawnSize) {
  struct Case {
    const char* name;
    std::uint32_t source_width, source_height;
    project::Rect drawn;
    std::uint32_t frame_width, frame_height;
    std::optional<std::uint32_t> width;
  };
  const Case cases[] = {
      {"whole pixels", 1920, 1080, {0, 0, 1280, 720}, 1280, 720, 1280},
      {"padded at 1080p", 1920, 1080, {192, 108, 1536, 864}, 1920, 1080, 1536},
      {"filling 480p: 854 is nearer but wider than the frame", 1920, 1080, {0, 0, 853.333, 480}, 852, 480, 852},
      {"inset a fraction of a pixel wide: the nearer", 1920, 1080, {100.2, 50.6, 853.333, 480}, 1280, 720, 854},
      {"neither inside the frame: the nearer", 1920, 1080, {0, 0, 853.333, 480}, 850, 480, 854},
      {"as near either way: the narrower", 1920, 1080, {0, 0, 853, 479.8}, 1280, 720, 852},
      {"filling 240p", 1280, 720, {0, 0, 426.667, 240}, 426, 240, 426},
      {"a 4K screen filling 480p", 3840, 2160, {0, 0, 853.333, 480}, 852, 480, 852},
      {"a screen not quite 16:9", 1366, 768, {0, 0, 853.333, 480}, 852, 480, 852},
      {"16:10 inside a 16:9 frame", 2560, 1600, {42.667, 0, 768, 480}, 852, 480, 768},
      {"the recording's own size", 1920, 1080, {0, 0, 1920, 1080}, 1920, 1080, std::nullopt},
      {"no smaller frame near it", 1920, 1080, {0, 0, 1919.5, 1079.7}, 1920, 1080, std::nullopt},
      {"above the recording's size", 1920, 1080, {0, 0, 2560, 1440}, 2560, 1440, std::nullopt},
      {"stretched: 852 wide decodes 532 high", 1920, 1200, {0, 0, 853.333, 480}, 852, 480, std::nullopt},
      {"nothing to decode", 1920, 1080, {0, 0, 1.5, 1}, 852, 480, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen_decode_width_for(c.source_width, c.source_height, c.drawn, c.frame_width, c.frame_height),
              c.width);
  }
}

// The export decodes the screen at the size it is drawn at where that size
// holds in every frame: the padded look and the screen filling a frame
// smaller than the recording, at the nearest size the decoder gives where
// the drawn size is a fraction of a pixel, but not a zoom, a crop or a size
// above the recording's. So decoded, the screen is drawn at its decoded
// size at a whole place and copied pixel for pixel but for its rounded
// corners, the frame the same byte for byte as the shader draws it, and
// close to the frame drawn from the screen at its own size.
TEST(FrameExport, TheScreenIsDecodedAtTheSizeItIsDrawnWhereThatHolds) {
  SessionFolder folder;
  const kr::test::RecordingSpec spec{.session_ms = {2000}, .width = 1280, .height = 720, .bt709_tags = true};
  auto recording = kr::test::shared_recording_folder(spec);
  ASSERT_TRUE(recording) << recording.error().text();
  struct Case {
    const char* name;
    double padding;
    bool zoomed;
    bool cropped;
    std::uint32_t height;
    std::optional<std::uint32_t> width;  // the screen decoded at
    bool fraction = false;               // the layout's size a fraction of a pixel
  };
  const Case cases[] = {
      {"padded", 0.1, false, false, 540, 800},
      {"padded, at even pixels", 0.1, false, false, 432, 640},
      {"filling a smaller frame", 0, false, false, 540, 960},
      {"padded, a fraction of a pixel", 0.1, false, false, 360, 534, true},
      {"filling a frame a fraction of a pixel narrower", 0, false, false, 480, 852, true},
      {"padded, above the recording's size", 0.1, false, false, 1080, std::nullopt},
      {"at the recording's size", 0, false, false, 720, std::nullopt},
      {"padded and zoomed", 0.1, true, false, 540, std::nullopt},
      {"padded and cropped", 0.1, false, true, 540, std::nullopt},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path display = folder / ("Display" + std::to_string(made++));
    ASSERT_TRUE(project::copy_dir_recursive(*recording, display, project::ImportProgress{}));
    auto package = create_package(display, {.title = "Display", .projects_dir = folder / "projects"});
    ASSERT_TRUE(package) << package.error().chain();
    auto files = project::read_package_files(package->path);
    ASSERT_TRUE(files);
    files->project.config.output.paddingRatio01 = c.padding;
    files->project.config.styles.screenBorderRadius = 16;
    if (c.cropped) files->project.config.crop.rect01 = {0.1, 0.1, 0.8, 0.8};
    if (c.zoomed) {
      files->project.scenes.front().zooms.push_back(project::new_manual_zoom(500, 1500, 2, 0.5, 0.5));
      // One the user turned off changes nothing.
      files->project.scenes.front().zooms.push_back(project::new_manual_zoom(0, 400, 2, 0.5, 0.5));
      files->project.scenes.front().zooms.back().isDisabled = true;
    }
    ASSERT_TRUE(project::save_package(*files));
    auto session = open_package(package->path, test_gpu());
    ASSERT_TRUE(session) << session.error().chain();
    const std::uint32_t width = (c.height * 16 / 9) & ~1u;  // as the export makes it even
    EXPECT_EQ(export_screen_width(*session, width, c.height), c.width);
    if (!c.width) continue;

    prepare_export_session(*session, kFps);
    auto compositor = render::compositor_new(test_gpu());
    ASSERT_TRUE(compositor) << compositor.error().text();
    for (const double t : {300.0, 1500.0}) {
      session->screen_decode_width.reset();
      session->screen.reader.reset();  // a new decode width takes a new decoder
      ASSERT_TRUE(render_session_frame(*session, *compositor, t, width, c.height));
      auto full = render::read_back_frame(*compositor);
      session->screen_decode_width = c.width;
      session->screen.reader.reset();
      auto scene = build_frame_scene(*session, t, width, c.height);
      ASSERT_TRUE(scene) << scene.error().chain();
      ASSERT_EQ(session->screen.texture.width(), *c.width);
      std::vector<render::Quad> quads = render::frame_quads(*scene, {});
      EXPECT_TRUE(std::any_of(quads.begin(), quads.end(), [&](const render::Quad& quad) {
        return render::copies_inside_pixel_for_pixel(quad, width, c.height);
      })) << "the screen lands pixel for pixel at " << t;
      ASSERT_TRUE(render::composite_frame(*compositor, *scene, render::FrameDrawing::EveryQuad));
      auto every = render::read_back_frame(*compositor);
      ASSERT_TRUE(render::composite_frame(*compositor, *scene));
      auto copied = render::read_back_frame(*compositor);
      ASSERT_TRUE(full && every && copied);
      EXPECT_TRUE(*every == *copied) << t;
      const double error = rms_error(*full, *copied);
      std::printf("%s at %.0f ms: %.2f levels from the screen drawn at its own size\n", c.name, t, error);
      // The decoder's scaler filters where the shader takes 2 × 2 texels:
      // apart by the shader's aliasing of the fine checks, no more; more
      // where the layout's size is a fraction of a pixel and the screen is
      // drawn up to a pixel and a half from it, moving those checks by as
      // much at its far edges (a picture gone wrong is 50 levels away).
      EXPECT_LT(error, c.fraction ? 16.0 : 8.0) << t;
      if (t == 300.0 && c.padding > 0 && !c.fraction) {
        const fs::path png = picture_folder() / "padded-decoded-at-inset-size.png";
        ASSERT_TRUE(kr::test::write_rgba_png(png, *copied, width, c.height));
        std::printf("%s\n", png.c_str());
      }
    }
  }
}

// Which exports' frames are the screen's planes with at most the cursor
// drawn over them, so that an encoder converting planar YUV can take the
// planes: the screen must fill the frame as decoded (at its own size, or
// at the smaller size it is decoded at), tagged BT.709, square-cornered,
// and nothing else may be drawn at any time.
TEST(FrameExport, TheFramesAreTheScreensPlanesWhereNothingElseIsDrawn) {
  SessionFolder folder;
  const kr::test::RecordingSpec tagged{.session_ms = {2000}, .width = 1280, .height = 720, .bt709_tags = true};
  const kr::test::RecordingSpec untagged{.session_ms = {2000}, .width = 1280, .height = 720};
  struct Case {
    const char* name;
    const kr::test::RecordingSpec* spec;
    std::uint32_t width;
    std::uint32_t height;
    std::function<void(project::Project&)> edit_project;
    std::function<void(EditSession&)> edit_session;
    bool planes;
  };
  const auto zoom = [](bool disabled) {
    return [disabled](project::Project& project) {
      project.scenes.front().zooms.push_back(project::new_manual_zoom(500, 1500, 2, 0.5, 0.5));
      project.scenes.front().zooms.back().isDisabled = disabled;
    };
  };
  const Case cases[] = {
      {"filling the frame at its own size", &tagged, 1280, 720, {}, {}, true},
      {"filling a smaller frame, decoded at its size", &tagged, 852, 480, {}, {}, true},
      {"a frame of another shape", &tagged, 1280, 960, {}, {}, false},
      {"untagged, taken for BT.601", &untagged, 1280, 720, {}, {}, false},
      {"padded", &tagged, 1280, 720, [](auto& p) { p.config.output.paddingRatio01 = 0.1; }, {}, false},
      {"rounded corners", &tagged, 1280, 720, [](auto& p) { p.config.styles.screenBorderRadius = 16; }, {}, false},
      {"an inset border", &tagged, 1280, 720, [](auto& p) { p.config.styles.screenInset = {4, {}, 0.5, "#ffffff", {}}; },
       {}, false},
      {"cropped", &tagged, 1280, 720, [](auto& p) { p.config.crop.rect01 = {0.1, 0.1, 0.8, 0.8}; }, {}, false},
      {"zoomed", &tagged, 1280, 720, zoom(false), {}, false},
      {"a zoom turned off", &tagged, 1280, 720, zoom(true), {}, true},
      {"a transition",
       &tagged,
       1280,
       720,
       [](auto& p) { p.scenes.front().slices.front().krTransition = project::Transition{"crossfade", 300}; },
       {},
       false},
      {"a card",
       &tagged,
       1280,
       720,
       [](auto& p) {
         project::Slice card = p.scenes.front().slices.front();
         card.id = "card";
         card.krCard = project::Card{500, std::nullopt};
         p.scenes.front().slices.push_back(card);
       },
       {},
       false},
      {"a caption", &tagged, 1280, 720, {}, [](EditSession& s) { s.captions.words.push_back({"hello", 100, 600}); },
       false},
      {"a key label", &tagged, 1280, 720, {}, [](EditSession& s) { s.shortcut_labels.labels.push_back({{"A"}, 100}); },
       false},
      {"a track", &tagged, 1280, 720, {}, [](EditSession& s) { s.tracks.tracks.emplace_back(); }, false},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recording = kr::test::shared_recording_folder(*c.spec);
    ASSERT_TRUE(recording) << recording.error().text();
    const fs::path display = folder / ("Display" + std::to_string(made++));
    ASSERT_TRUE(project::copy_dir_recursive(*recording, display, project::ImportProgress{}));
    auto package = create_package(display, {.title = "Display", .projects_dir = folder / "projects"});
    ASSERT_TRUE(package) << package.error().chain();
    if (c.edit_project) {
      auto files = project::read_package_files(package->path);
      ASSERT_TRUE(files);
      c.edit_project(files->project);
      ASSERT_TRUE(project::save_package(*files));
    }
    auto session = open_package(package->path, test_gpu());
    ASSERT_TRUE(session) << session.error().chain();
    if (c.edit_session) c.edit_session(*session);
    EXPECT_EQ(export_frames_are_screen_planes(*session, c.width, c.height), c.planes);
  }
}

}  // namespace
}  // namespace kr::session
