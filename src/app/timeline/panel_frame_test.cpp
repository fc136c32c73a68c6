#include "app/timeline/panel_frame.hpp"

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "project/document/document_test_support.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

using engine::testing::video_slice;

TimelineAxis axis_of(std::vector<project::Slice> slices) {
  return timeline_axis(engine::timeline_segments(slices));
}

EditorState editor_of(std::vector<project::Slice> slices) {
  session::EditSession session;
  session.package.project.scenes.push_back(project::new_recording_scene("Default", 0));
  session.package.project.scenes[0].slices = slices;
  session.segments = engine::timeline_segments(slices);
  return EditorState(std::move(session));
}

TEST(TimelinePanelFrame, FitsOnceIntoThePanelWidth) {
  struct Case {
    const char* what;
    TimelineAxis axis;
    float width;
    float zoom_before;
    float expected;
  };
  for (const Case& c : {
           Case{"a minute in 1,224 px", axis_of({video_slice("a", 0, 60000)}), 1224, 40, 20},
           Case{"under a millisecond counts as one and fits at the most", axis_of({video_slice("a", 0, 0.2)}),
                1224, 40, 400},
           Case{"an hour is held at the least zoom", axis_of({video_slice("a", 0, 3600000)}), 1224, 40, 5},
           Case{"a zoom already set stays", axis_of({video_slice("a", 0, 60000)}), 1224, 50, 50},
           Case{"a panel narrower than its margins gives no fit", axis_of({video_slice("a", 0, 60000)}), 20, 40,
                40},
       }) {
    TimelineState state;
    state.px_per_second = c.zoom_before;
    fit_timeline_once(state, c.width, c.axis);
    EXPECT_FLOAT_EQ(state.px_per_second, c.expected) << c.what;
  }
  // Ctrl+- from 50 lands on 40 with no scroll: the fit does not undo it.
  TimelineState state;
  const TimelineAxis minute = axis_of({video_slice("a", 0, 60000)});
  fit_timeline_once(state, 1224, minute);
  state.px_per_second = 50;
  zoom_timeline_out(state);
  EXPECT_FLOAT_EQ(state.px_per_second, 40);
  fit_timeline_once(state, 1224, minute);
  EXPECT_FLOAT_EQ(state.px_per_second, 40);
}

TEST(TimelinePanelFrame, KeyboardZoomStaysInBounds) {
  struct Case {
    float from;
    bool in;
    float expected;
  };
  for (const Case& c : {Case{380, true, 400}, Case{400, true, 400}, Case{6, false, 5}, Case{40, true, 50}}) {
    TimelineState state;
    state.px_per_second = c.from;
    state.follow_playhead = true;
    if (c.in) {
      zoom_timeline_in(state);
    } else {
      zoom_timeline_out(state);
    }
    EXPECT_FLOAT_EQ(state.px_per_second, c.expected) << c.from;
    EXPECT_TRUE(state.follow_playhead);
  }
}

TEST(TimelinePanelFrame, WheelZoomsAroundThePointerAndScrollsWithShift) {
  const TimelineAxis hour = axis_of({video_slice("a", 0, 3600000)});
  const float origin = 100;
  struct Case {
    const char* what;
    float zoom;
    TimelineWheel wheel;
    float expected_zoom;
    std::optional<float> expected_scroll;  // none: the pointer's time is kept
  };
  for (const Case& c : {
           Case{"a notch up zooms in by 1.2", 40, {0, 50, 1, false, 700}, 48, std::nullopt},
           Case{"a notch down zooms out by 0.8", 40, {0, -50, 1, false, 700}, 32, std::nullopt},
           Case{"a big turn is held at twice", 40, {0, 1000, 1, false, 700}, 80, std::nullopt},
           Case{"zoom stops at 400", 390, {0, 50, 1, false, 700}, 400, std::nullopt},
           Case{"zoom stops at 5", 6, {0, -50, 1, false, 700}, 5, std::nullopt},
           Case{"Ctrl's zoom factor zooms too", 40, {0, 0, 1.5f, false, 700}, 60, std::nullopt},
           Case{"Shift scrolls instead", 40, {0, 50, 1, true, 700}, 40, 950},
           Case{"a sideways wheel scrolls", 40, {-30, 10, 1, false, 700}, 40, 1030},
       }) {
    TimelineState state;
    state.px_per_second = c.zoom;
    state.scroll_x = 1000;
    const TimelineScale before{origin, state.px_per_second, state.scroll_x};
    const double time_under = timeline_time_at_x(before, hour, *c.wheel.pointer_x);
    apply_timeline_wheel(state, c.wheel, origin);
    EXPECT_FLOAT_EQ(state.px_per_second, c.expected_zoom) << c.what;
    EXPECT_FALSE(state.follow_playhead) << c.what;
    if (c.expected_scroll) {
      EXPECT_FLOAT_EQ(state.scroll_x, *c.expected_scroll) << c.what;
    } else {
      const TimelineScale after{origin, state.px_per_second, state.scroll_x};
      EXPECT_NEAR(timeline_time_to_x(after, hour, time_under).first, *c.wheel.pointer_x, 0.5) << c.what;
    }
  }
  // With Alt the vertical wheel moves the lanes: a notch up scrolls them up
  // by 50, and the time's zoom, scroll and following stay.
  TimelineState state;
  state.scroll_x = 1000;
  TimelineWheel alt{0, 50, 1, false, 700};
  alt.alt = true;
  EXPECT_FLOAT_EQ(apply_timeline_wheel(state, alt, origin), -50);
  EXPECT_FLOAT_EQ(state.px_per_second, 40);
  EXPECT_FLOAT_EQ(state.scroll_x, 1000);
  EXPECT_TRUE(state.follow_playhead);
  alt.alt = false;
  EXPECT_FLOAT_EQ(apply_timeline_wheel(state, alt, origin), 0);
}

TEST(TimelinePanelFrame, ScrollIsClampedToTheContent) {
  const TimelineAxis minute = axis_of({video_slice("a", 0, 60000)});  // 2,424 px wide at 40
  struct Case {
    float scroll;
    float width;
    float expected;
  };
  for (const Case& c : {Case{-50, 1000, 0}, Case{5000, 1000, 1424}, Case{700, 1000, 700}, Case{300, 3000, 0}}) {
    TimelineState state;
    state.scroll_x = c.scroll;
    clamp_timeline_scroll(state, minute, c.width);
    EXPECT_FLOAT_EQ(state.scroll_x, c.expected) << c.scroll << " in " << c.width;
  }
}

TEST(TimelinePanelFrame, SeekStopsPlaybackAndIsDroppedDuringARangeDrag) {
  // A 2x piece of 10 s source after a 4 s piece: its middle on the axis is
  // 2.5 s of output into it.
  EditorState editor = editor_of({video_slice("a", 0, 4000), video_slice("b", 10000, 20000, 0.5)});
  const TimelineAxis axis = timeline_axis(editor.session.segments);
  const TimelineScale scale{0, 40, 0};
  const double middle = timeline_time_at_x(scale, axis, axis_x(scale, 9000));
  EXPECT_DOUBLE_EQ(middle, 6500);

  TimelineState state;
  editor.playing = true;
  audio::player_play(*editor.audio.player, 1000, editor.timeline_end_ms());
  apply_timeline_seek(editor, state, middle);
  EXPECT_FALSE(editor.playing);
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 6500);
  {
    std::lock_guard lock(editor.audio.player->mutex);
    EXPECT_FALSE(editor.audio.player->state.playing);
    EXPECT_DOUBLE_EQ(editor.audio.player->state.position_ms(), 6500);
  }
  apply_timeline_seek(editor, state, 99999);
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 9000);
  apply_timeline_seek(editor, state, -5);
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 0);

  state.range_drag = RangeDrag{};
  apply_timeline_seek(editor, state, 3000);
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 0);
}

TEST(TimelinePanelFrame, SeeksWithTheButtonHeldScrubUntilAFrameWithoutOne) {
  EditorState editor = editor_of({video_slice("a", 0, 9000)});
  TimelineState state;
  struct Step {
    std::optional<double> seek;
    bool held;
    bool scrubbing;
    bool renders_again;  // the picture drawn last is stale at once
  };
  const Step steps[] = {
      {2000.0, false, false, false},  // a click: no drag
      {2500.0, true, true, true},     // the drag's first step
      {3000.0, true, true, false},    // steps on: the playhead moves anyway
      {std::nullopt, false, false, true},  // the release: the full picture again
      {std::nullopt, false, false, false},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    editor.rendered_preview_time = editor.playhead_ms;
    apply_timeline_seek(editor, state, steps[i].seek, steps[i].held);
    EXPECT_EQ(editor.session.scrubbing, steps[i].scrubbing) << i;
    EXPECT_EQ(!editor.rendered_preview_time, steps[i].renders_again) << i;
  }
  state.range_drag = RangeDrag{};
  apply_timeline_seek(editor, state, 4000, true);
  EXPECT_FALSE(editor.session.scrubbing) << "a range drag is no scrub";
}

TEST(TimelinePanelFrame, FollowsThePlayheadToAFifthOfThePanel) {
  EditorState editor = editor_of({video_slice("a", 0, 600000)});
  const TimelineAxis axis = timeline_axis(editor.session.segments);
  TimelineState state;
  state.px_per_second = 100;
  editor.playing = true;
  struct Case {
    const char* what;
    double playhead_ms;
    float scroll_before;
    bool following;
    float expected_scroll;
  };
  for (const Case& c : {
           Case{"inside the view stays", 5000, 0, true, 0},
           Case{"past the right edge less 40 jumps", 9700, 0, true, 970 - 200},
           Case{"left of the view jumps back", 1000, 3000, true, 0},
           Case{"not following stays", 9700, 0, false, 0},
       }) {
    editor.playhead_ms = c.playhead_ms;
    state.scroll_x = c.scroll_before;
    state.follow_playhead = c.following;
    const TimelineScale scale{0, state.px_per_second, state.scroll_x};
    follow_timeline_playhead(state, editor, axis, scale, 0, 1000);
    EXPECT_FLOAT_EQ(state.scroll_x, c.expected_scroll) << c.what;
  }
  // A wheel zoom stops the following until playback starts again.
  state.follow_playhead = true;
  note_timeline_playback(state, true);
  apply_timeline_wheel(state, {0, 50, 1, false, 500}, 0);
  note_timeline_playback(state, true);
  EXPECT_FALSE(state.follow_playhead);
  note_timeline_playback(state, false);
  note_timeline_playback(state, true);
  EXPECT_TRUE(state.follow_playhead);
}

TEST(TimelinePanelFrame, TidiesTheSelection) {
  EditorState editor = editor_of({video_slice("a", 0, 4000)});
  editor.selected_voice_over = "v";
  editor.selected_chapter = "c";
  editor.selected_zoom = "z";
  tidy_timeline_selection(editor);
  EXPECT_EQ(editor.selected_zoom, "z");
  EXPECT_FALSE(editor.selected_voice_over);
  EXPECT_FALSE(editor.selected_chapter);

  EditorState chapter_only = editor_of({video_slice("a", 0, 4000)});
  chapter_only.selected_chapter = "c";
  tidy_timeline_selection(chapter_only);
  EXPECT_EQ(chapter_only.selected_chapter, "c");

  EditorState music = editor_of({video_slice("a", 0, 4000)});
  music.selected_music_clip = "m";
  music.selected_chapter = "c";
  tidy_timeline_selection(music);
  EXPECT_EQ(music.selected_music_clip, "m");
  EXPECT_FALSE(music.selected_chapter);
}

TEST(TimelinePanelFrame, RowsLieByWhatTheProjectHas) {
  struct Case {
    const char* what;
    TimelineRows rows;
    float layer_block, mask_row, zoom_row, content_height;
  };
  for (const Case& c : {
           Case{"nothing but the clip row", {false, 1, 0, false, false}, 128, 128, 128, 126},
           Case{"one audio lane", {true, 1, 0, false, false}, 180, 180, 180, 178},
           Case{"two audio lanes and a layer lane", {true, 2, 1, false, false}, 228, 276, 276, 274},
           Case{"masks and zooms", {false, 1, 0, true, true}, 128, 128, 184, 238},
           Case{"zooms alone", {false, 1, 0, false, true}, 128, 128, 128, 182},
           Case{"everything", {true, 3, 2, true, true}, 276, 368, 424, 478},
       }) {
    const TimelineLayout layout = timeline_layout(c.rows);
    EXPECT_FLOAT_EQ(layout.layer_block, c.layer_block) << c.what;
    EXPECT_FLOAT_EQ(layout.mask_row, c.mask_row) << c.what;
    EXPECT_FLOAT_EQ(layout.zoom_row, c.zoom_row) << c.what;
    EXPECT_FLOAT_EQ(layout.content_height, c.content_height) << c.what;
    EXPECT_FLOAT_EQ(timeline_panel_height(layout, 150), std::max(150.0f, c.content_height)) << c.what;
  }
}

TEST(TimelinePanelFrame, AMoveDragOffersOneMoreAudioLane) {
  EditorState editor = editor_of({video_slice("a", 0, 60000)});
  editor.session.package.project.scenes[0].voiceOvers.push_back(
      project::testing::voice_over_take("t1", 0, 2000));
  TimelineState state;
  TimelineRows rows = timeline_rows(editor, state);
  EXPECT_TRUE(rows.audio_block);
  EXPECT_EQ(rows.audio_lanes, 1u);
  EXPECT_FALSE(rows.zooms);

  state.lane_item_drag.emplace();
  state.lane_item_drag->snapshot = editor.session.package.project;
  state.lane_item_drag->mode = ItemDragMode::TrimEnd;
  EXPECT_EQ(timeline_rows(editor, state).audio_lanes, 1u) << "a trim adds no lane";
  state.lane_item_drag->mode = ItemDragMode::Move;
  EXPECT_EQ(timeline_rows(editor, state).audio_lanes, 2u);

  // The frame's rows are worked out again after a refresh or when a move
  // drag begins or ends.
  TimelineState fresh;
  EXPECT_FALSE(timeline_rows_of_frame(fresh, editor).masks);
  editor.session.package.project.scenes[0].masks.push_back(project::Mask{});
  EXPECT_FALSE(timeline_rows_of_frame(fresh, editor).masks) << "no refresh yet";
  ++editor.session.revision;
  EXPECT_TRUE(timeline_rows_of_frame(fresh, editor).masks);
  fresh.audio_clip_drag.emplace();
  fresh.audio_clip_drag->snapshot = editor.session.package.project;
  EXPECT_EQ(timeline_rows_of_frame(fresh, editor).audio_lanes, 2u);
}

TEST(TimelinePanelFrame, TheSceneAudioClipsAreReadAgainOnlyAfterARefresh) {
  EditorState editor = editor_of({video_slice("a", 0, 60000)});
  project::Scene& scene = editor.session.package.project.scenes[0];
  TimelineState state;
  EXPECT_FALSE(scene_audio_clips_of_frame(state, editor).stored) << "the scene lists none";

  project::AudioClip clip;
  clip.id = "c1";
  clip.sourceEndMs = 4000;
  project::write_scene_audio_clips(scene, std::vector<project::AudioClip>{clip});
  EXPECT_FALSE(scene_audio_clips_of_frame(state, editor).stored) << "no refresh yet";
  ++editor.session.revision;
  const TimelineState::SceneAudioClips& read = scene_audio_clips_of_frame(state, editor);
  ASSERT_TRUE(read.stored);
  ASSERT_EQ(read.stored->size(), 1u);
  EXPECT_EQ(read.stored->front().id, "c1");
  EXPECT_TRUE(read.placed.empty()) << "a session without recorded audio places none";

  clip.id = "c2";
  project::write_scene_audio_clips(scene, std::vector<project::AudioClip>{clip, clip});
  EXPECT_EQ(scene_audio_clips_of_frame(state, editor).stored->size(), 1u);
  ++editor.session.revision;
  EXPECT_EQ(scene_audio_clips_of_frame(state, editor).stored->size(), 2u);
  project::write_scene_audio_clips(scene, std::nullopt);
  ++editor.session.revision;
  EXPECT_FALSE(scene_audio_clips_of_frame(state, editor).stored);
}

}  // namespace
}  // namespace kr::app
