#include "app/editor/canvas_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/editor/editor_state.hpp"
#include "core/testing/watched.hpp"
#include "session/background_decoder.hpp"

namespace kr::app {
namespace {

using testing::AgentEditorFixture;

TEST(CanvasRender, MovesAndEditsRenderAStillPlayheadDoesNot) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  ASSERT_TRUE(editor.compositor) << editor.compositor_error.value_or("");
  // What the canvas does each frame: render when stale.
  const auto frame = [&] {
    if (canvas_needs_render(editor)) render_canvas_frame(editor);
  };
  frame();
  EXPECT_EQ(editor.canvas.renders, 1u);
  EXPECT_EQ(editor.compositor->target().height(), 1080u);
  EXPECT_EQ(editor.session.preview_width, editor.preview_width);
  frame();
  frame();
  EXPECT_EQ(editor.canvas.renders, 1u) << "a still playhead renders nothing";
  editor.playhead_ms = 2000;
  frame();
  EXPECT_EQ(editor.canvas.renders, 2u);
  undoable_edit(editor, [&] { editor.session.package.project.config.output.paddingRatio01 = 0.2; });
  frame();
  EXPECT_EQ(editor.canvas.renders, 3u) << "an edit renders at the same time";
  choose_preview_quality(editor, true);
  frame();
  EXPECT_EQ(editor.compositor->target().height(), 720u);
  EXPECT_EQ(editor.preview_height, 720u);
}

TEST(CanvasRender, ADeleteShowsTheFrameDecodedAheadForItAtOnce) {
  // Pieces 0-2 s, 2-4 s and 4-8 s; the middle one is deleted.
  const struct {
    const char* name;
    double playhead_ms;
    double shown_source_ms;  // after the delete
  } cases[] = {{"the playhead in the piece", 3000, 5000}, {"the playhead after it", 5000, 7000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Watched<int> repaints;
    AgentEditorFixture f;
    EditorState& editor = f.editor();
    ASSERT_TRUE(editor.compositor) << editor.compositor_error.value_or("");
    session::session_decode_in_background(editor.session, [&] { repaints.change([](int& n) { ++n; }); });
    const auto frame = [&] {
      if (canvas_needs_render(editor)) {
        ASSERT_TRUE(render_canvas_frame(editor));
      }
    };
    for (const double at : {2000.0, 4000.0}) {
      editor.playhead_ms = at;
      split_at_playhead(editor);
    }
    editor.playhead_ms = c.playhead_ms;
    // The picture settles on the exact frame, as the window draws it on
    // every repaint.
    ASSERT_TRUE(repaints.wait_until([&](int) {
      frame();
      return !editor.session.screen.awaiting_exact;
    }));
    editor.selected_cut = 1;
    const session::BackgroundDecoder& screen = *editor.session.screen.background;
    const std::uint64_t published = screen.publications();
    decode_ahead_for_delete(editor);
    ASSERT_TRUE(repaints.wait_until([&](int) { return screen.publications() != published; }))
        << "nothing was decoded ahead";

    delete_selection(editor);
    ASSERT_EQ(editor.session.package.project.scenes.front().slices.size(), 2u);
    frame();
    EXPECT_FALSE(editor.session.screen.awaiting_exact) << "the first frame after the delete is the exact one";
    ASSERT_TRUE(editor.session.screen.held);
    EXPECT_NEAR(editor.session.screen.held->time_ms, c.shown_source_ms, 1000.0 / 30);
  }
}

TEST(CanvasRender, RendersNoMoreRowsThanThePictureShows) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  struct Case {
    std::optional<float> shown_rows;
    bool performance;
    std::uint32_t rows;
  };
  const Case cases[] = {
      {std::nullopt, false, 1080}, {std::nullopt, true, 720}, {0.0f, false, 1080},
      {254.0f, false, 540},        {541.0f, false, 720},      {700.0f, true, 720},
      {900.5f, false, 1080},       {4000.0f, false, 1080},    {4000.0f, true, 720},
  };
  for (const Case& c : cases) {
    editor.canvas.shown_rows = c.shown_rows;
    editor.preview_performance = c.performance;
    EXPECT_EQ(canvas_render_height(editor), c.rows) << c.shown_rows.value_or(-1) << (c.performance ? " performance" : "");
    // A dragged playhead's pictures render at the size the drag decodes.
    editor.session.scrubbing = true;
    EXPECT_EQ(canvas_render_height(editor), std::min(c.rows, 360u)) << "while dragging";
    editor.session.scrubbing = false;
  }
  editor.canvas.shown_rows = 254.0f;
  editor.preview_performance = false;
  editor.crop_dialog = CropDialog{{0, 0, 1, 1}};
  EXPECT_EQ(canvas_render_height(editor), 1080u) << "the crop dialog shows the recording to the pixel";
  editor.crop_dialog.reset();
  ASSERT_TRUE(render_canvas_frame(editor));
  EXPECT_EQ(editor.compositor->target().height(), 540u);
  EXPECT_EQ(editor.session.preview_width, editor.preview_width) << "the decoders follow";
}

TEST(CanvasRender, AFailureToastsOnceAndKeepsThePicture) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  ASSERT_TRUE(render_canvas_frame(editor));
  const std::uint32_t width = editor.compositor->target().width();
  // The recording gone: the next frame cannot decode.
  for (session::MediaPiece& piece : editor.session.screen.pieces) piece.file = editor.package_path() / "gone.mp4";
  editor.session.screen.reader.reset();
  editor.session.screen.held.reset();
  editor.playhead_ms = 4000;
  const auto frame = [&] {
    if (canvas_needs_render(editor)) return render_canvas_frame(editor);
    return true;
  };
  EXPECT_FALSE(frame());
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text.rfind("Preview error: ", 0), 0u) << editor.notice->text;
  editor.notice.reset();
  EXPECT_TRUE(frame()) << "not retried at the same time";
  EXPECT_FALSE(editor.notice);
  EXPECT_EQ(editor.compositor->target().width(), width) << "the old picture stays";
}

TEST(CanvasRender, WithoutACompositorThePreviewErrorSaysWhy) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  editor.compositor.reset();
  editor.compositor_error = "the GPU could not start";
  EXPECT_FALSE(render_canvas_frame(editor));
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text, "Preview error: the GPU could not start");
}

TEST(CanvasRender, StillFramesReadBackAtOncePlayingOnesAFrameLate) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  ASSERT_TRUE(render_canvas_frame(editor));
  auto still = canvas_read_back(editor);
  ASSERT_TRUE(still) << still.error().text();
  ASSERT_TRUE(*still);
  EXPECT_EQ((*still)->height, 1080u);
  EXPECT_EQ((*still)->pixels.size(), std::size_t{(*still)->width} * 1080 * 4);
  editor.playing = true;
  ASSERT_TRUE(render_canvas_frame(editor));
  auto first = canvas_read_back(editor);
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first) << "the first frame played is still on its way";
  editor.playhead_ms = 3000;
  ASSERT_TRUE(render_canvas_frame(editor));
  auto second = canvas_read_back(editor);
  ASSERT_TRUE(second);
  ASSERT_TRUE(*second);
  EXPECT_TRUE((*second)->pixels == (*still)->pixels) << "the frame played a frame earlier, at 0 ms";
  // Held there: the frame at 3 s, read back once asked for.
  auto held = canvas_pending_frame(editor);
  ASSERT_TRUE(held) << held.error().text();
  ASSERT_TRUE(*held);
  EXPECT_FALSE((*held)->pixels == (*still)->pixels);
  auto nothing = canvas_pending_frame(editor);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);
  editor.playing = false;
  ASSERT_TRUE(canvas_read_back(editor));
  EXPECT_FALSE(editor.canvas.ring) << "stopping drops the ring";
}

TEST(CanvasRender, PlayingSetsTheDecodeSpeedOfTheSegment) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  undoable_edit(editor, [&] { editor.session.package.project.scenes.front().slices.front().timeScale = 0.5; });
  EXPECT_EQ(canvas_decode_divisor(editor), 1) << "still";
  editor.playing = true;
  EXPECT_EQ(canvas_decode_divisor(editor), 2);
  editor.playhead_ms = 1e9;
  EXPECT_EQ(canvas_decode_divisor(editor), 2) << "past the end: the last segment";
}

TEST(CanvasPlacement, FitsScalesAndCentres) {
  const std::pair<std::uint32_t, std::uint32_t> wide{1920, 1080};
  struct Case {
    PointRect available;
    float scale;
    PointRect picture;
  };
  const Case cases[] = {
      // Wider than the picture: fits by height.
      {{0, 0, 1000, 450}, 1, {100, 0, 800, 450}},
      // Taller: fits by width.
      {{0, 0, 800, 900}, 1, {0, 225, 800, 450}},
      // Three times, centred (and overflowing).
      {{10, 20, 800, 450}, 3, {10 - 800, 20 - 450, 2400, 1350}},
      // Half, centred.
      {{0, 0, 800, 450}, 0.5f, {200, 112.5f, 400, 225}},
  };
  for (const Case& c : cases) {
    const PointRect got = canvas_picture_rect(c.available, wide, c.scale);
    EXPECT_NEAR(got.x, c.picture.x, 0.01);
    EXPECT_NEAR(got.y, c.picture.y, 0.01);
    EXPECT_NEAR(got.width, c.picture.width, 0.01);
    EXPECT_NEAR(got.height, c.picture.height, 0.01);
  }
}

TEST(CanvasPlacement, MapsPixelsFractionsAndDeltas) {
  const CanvasMapping mapping{{100, 50, 960, 540}, 1920, 1080};
  EXPECT_EQ(mapping.scale(), 0.5);
  EXPECT_EQ(mapping.pixels_to_points({200, 100, 400, 300}), (PointRect{200, 100, 200, 150}));
  EXPECT_EQ(mapping.fractions_to_points({0.5, 0.25, 0.25, 0.5}), (PointRect{580, 185, 240, 270}));
  const auto [fx, fy] = mapping.delta_to_fractions(96, -54);
  EXPECT_DOUBLE_EQ(fx, 0.1);
  EXPECT_DOUBLE_EQ(fy, -0.1);
}

TEST(CanvasPlacement, ALayerRectangleOfTheLastFrameLandsOnThePicture) {
  AgentEditorFixture f;
  EditorState& editor = f.editor();
  ASSERT_TRUE(render_canvas_frame(editor));
  const session::FrameState& frame = editor.session.frame_state;
  ASSERT_TRUE(frame.screen_shown);
  const auto size = canvas_render_size(editor);
  const PointRect picture = canvas_picture_rect({0, 0, 960, 1000}, size, 1);
  const CanvasMapping mapping{picture, double(size.first), double(size.second)};
  const PointRect screen = mapping.pixels_to_points(frame.screen_rect);
  EXPECT_GE(screen.x, picture.x);
  EXPECT_LE(screen.x + screen.width, picture.x + picture.width + 0.01);
  EXPECT_NEAR(screen.width / picture.width, frame.screen_rect.width / size.first, 1e-6);
}

TEST(CanvasZoomIndicator, ShowsFromOnePointOTwo) {
  session::FrameState frame;
  frame.screen_shown = true;
  frame.unzoomed_width = 1000;
  frame.zoom_frame = {100, 100, 1000, 500};
  frame.zoom_content = {-200, -100, 1010, 505};
  EXPECT_FALSE(canvas_zoom_indicator(frame)) << "1.01";
  frame.zoom_content = {-650, -275, 2500, 1250};
  const auto shown = canvas_zoom_indicator(frame);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->label, "2.5\u00d7");
  EXPECT_DOUBLE_EQ(shown->u0x, 0.3);
  EXPECT_DOUBLE_EQ(shown->u1x, 0.7);
  EXPECT_DOUBLE_EQ(shown->u0y, 0.3);
  frame.screen_shown = false;
  EXPECT_FALSE(canvas_zoom_indicator(frame)) << "no screen drawn";
}

TEST(CanvasWindowGrowth, GrowsOnceOnTheSeventhFrameWithinTheMonitor) {
  CanvasState canvas;
  int due = 0;
  for (int i = 0; i < 20; ++i) {
    if (count_canvas_frame(canvas)) {
      ++due;
      EXPECT_EQ(i, 6);
    }
  }
  EXPECT_EQ(due, 1);
  const PointRect inner{40, 60, 1200, 700};
  const auto grown = canvas_window_growth(250, inner, 1080);
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->inner_height, 758);
  EXPECT_EQ(grown->inner_width, 1200);
  EXPECT_EQ(grown->left, 40);
  EXPECT_EQ(grown->top, (1080 - 758) / 2.0f - 10);
  const auto capped = canvas_window_growth(250, PointRect{0, 0, 1200, 700}, 800);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->inner_height, 720) << "the monitor height minus 80";
  EXPECT_EQ(capped->top, 30);
  EXPECT_FALSE(canvas_window_growth(250, PointRect{0, 0, 1200, 700}, 760)) << "the monitor leaves no room";
  EXPECT_FALSE(canvas_window_growth(308, inner, 1080));
  EXPECT_FALSE(canvas_window_growth(250, std::nullopt, 1080));
  EXPECT_FALSE(canvas_window_growth(std::numeric_limits<float>::quiet_NaN(), inner, 1080));
}

TEST(CanvasToolBar, SlotsForTheCanvasHeight) {
  struct Case {
    float height;
    std::vector<int> groups;  // -1: More tools
    std::vector<int> separators_after;
  };
  const Case cases[] = {
      {67, {}, {}},
      {68, {-1}, {}},
      {170, {0, 1, -1}, {}},
      {250, {0, 1, 2, -1}, {1}},
      {260, {0, 1, 2, 3, -1}, {1}},
      {308, {0, 1, 2, 3, 4, 5}, {1, 4}},
      {900, {0, 1, 2, 3, 4, 5}, {1, 4}},
  };
  for (const Case& c : cases) {
    const ToolBarLayout layout = canvas_tool_bar_layout({0, 0, 800, c.height});
    std::vector<int> groups;
    std::vector<int> separators;
    for (const ToolSlot& slot : layout.slots) {
      groups.push_back(slot.group ? int(*slot.group) : -1);
      if (slot.separator_after) separators.push_back(int(*slot.group));
    }
    EXPECT_EQ(groups, c.groups) << c.height;
    EXPECT_EQ(separators, c.separators_after) << c.height;
    if (!groups.empty() && groups.back() == -1) {
      EXPECT_EQ(layout.more_from, groups.size() - 1) << c.height;
    }
  }
  const ToolBarLayout four = canvas_tool_bar_layout({10, 100, 800, 250});
  EXPECT_EQ(four.strip, (PointRect{14, 225 - (48 * 4 + 12) / 2.0f, 56, 48 * 4 + 12})) << "centred on the area";
  EXPECT_EQ(insert_menu_list(four.more_from),
            (std::vector<InsertEntry>{InsertEntry::BlurMask, InsertEntry::AutomaticZooms, InsertEntry::VoiceOver}));
  EXPECT_EQ(insert_menu_list(canvas_tool_bar_layout({0, 0, 800, 68}).more_from).size(), 7u)
      << "one slot lists every entry";
}

}  // namespace
}  // namespace kr::app
