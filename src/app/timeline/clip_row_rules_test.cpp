// The clip row's rules: which boxes and parts show at which widths, the
// labels' texts, what the row shows of the recording's audio, the waveform's
// bars, and the selection a click makes.

#include "app/timeline/clip_row_rules.hpp"
#include "app/editor/editor_state.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::app {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;
using engine::testing::with_transition;
using project::AudioTrackKind;

// A 10 s clip, a 3 s card, then a 20 s clip played at twice its speed (10 s
// on output, 20 s on the axis) with a transition.
EditorState three_piece_editor() {
  session::EditSession session;
  session.package.project.scenes.push_back(project::new_recording_scene("Default", 0));
  std::vector<project::Slice> slices{video_slice("a", 0, 10000), card_slice("c", 10000, 3000),
                                     with_transition(video_slice("b", 20000, 40000, 0.5), "fade", 300)};
  session.package.project.scenes[0].slices = slices;
  session.segments = engine::timeline_segments(slices);
  return EditorState(std::move(session));
}

TEST(ClipRowRules, LabelTexts) {
  const struct {
    double ms;
    const char* duration;
  } durations[] = {{9960, "10.0s"}, {10000, "10s"}, {4500, "4.5s"}, {12400, "12s"}, {0, "0.0s"}};
  for (const auto& c : durations) EXPECT_EQ(clip_duration_text(c.ms), c.duration) << c.ms;
  engine::Segment segment;
  segment.output_end_ms = 12000;
  segment.time_scale = 0.5;
  EXPECT_EQ(clip_label_text(segment), "12s  \u23F1 2\u00D7");
  segment.output_end_ms = 5000;
  segment.time_scale = 1;
  EXPECT_EQ(clip_label_text(segment), "5.0s  \u23F1 1\u00D7");
  segment.time_scale = 2;  // half speed
  EXPECT_EQ(clip_label_text(segment), "5.0s  \u23F1 0.5\u00D7");
  EXPECT_EQ(card_duration_text(3000), "3.0s");
  EXPECT_EQ(card_duration_text(12340), "12.3s");
}

TEST(ClipRowRules, BoxesShowTheirPartsByVisibleWidth) {
  EditorState editor = three_piece_editor();
  editor.selected_cut = 1;
  const TimelineAxis axis = timeline_axis(editor.session.segments);
  // 10 px a second from x 0: the first clip spans 12 to 112, the card 112 to
  // 142, the last clip 142 to 342.
  const TimelineScale scale{0, 10, 0};
  std::vector<ClipBox> boxes = clip_row_boxes(editor, axis, scale, 0, 1000);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_FLOAT_EQ(boxes[0].x0, 12);
  EXPECT_FLOAT_EQ(boxes[0].x1, 112);
  EXPECT_TRUE(boxes[0].label);
  EXPECT_FALSE(boxes[0].cut_badge) << "the first clip has no cut";
  EXPECT_FALSE(boxes[0].selected);
  EXPECT_TRUE(boxes[0].handles);
  EXPECT_TRUE(boxes[1].card);
  EXPECT_TRUE(boxes[1].selected);
  EXPECT_FALSE(boxes[1].card_texts) << "a card 30 px wide shows nothing";
  EXPECT_FALSE(boxes[1].handles) << "cards have no handles";
  EXPECT_TRUE(boxes[1].cut_badge);
  EXPECT_FALSE(boxes[1].transition);
  EXPECT_FLOAT_EQ(boxes[2].x1 - boxes[2].x0, 200) << "a sped-up clip keeps its recorded width";
  EXPECT_TRUE(boxes[2].transition);
  EXPECT_TRUE(boxes[2].cut_badge);

  // The panel from 60 to 200: the first clip shows 52 px (no label), the
  // last 58; its transition badge stays while its edge lies at most 12 px
  // left of the panel.
  boxes = clip_row_boxes(editor, axis, scale, 60, 200);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_FLOAT_EQ(boxes[0].vx0, 60);
  EXPECT_FALSE(boxes[0].label);
  EXPECT_FLOAT_EQ(boxes[2].vx1, 200);
  EXPECT_FALSE(boxes[2].label);
  boxes = clip_row_boxes(editor, axis, scale, 153, 400);
  ASSERT_EQ(boxes.size(), 1u) << "boxes out of view are skipped";
  EXPECT_TRUE(boxes[0].transition);
  EXPECT_FALSE(boxes[0].cut_badge) << "its cut lies left of the panel";
  EXPECT_FALSE(clip_row_boxes(editor, axis, scale, 155, 400)[0].transition);

  // Wider: the card's texts show above 50 px; handles need more than 18 px.
  const TimelineScale wide{0, 20, 0};
  EXPECT_TRUE(clip_row_boxes(editor, axis, wide, 0, 2000)[1].card_texts);
  const TimelineScale narrow{0, 1.5f, 0};
  boxes = clip_row_boxes(editor, axis, narrow, 0, 2000);
  EXPECT_FALSE(boxes[0].handles) << "15 px";
  EXPECT_TRUE(boxes[2].handles) << "30 px";
}

TEST(ClipRowRules, DividersStartInsideTheBoxAndStopBeforeItsEnd) {
  ClipBox box;
  box.x0 = 0;
  box.x1 = 380;
  EXPECT_EQ(clip_divider_xs(box, -100, 1000), (std::vector<float>{121.5f, 241.5f, 361.5f}));
  box.x1 = 371.5f;  // the third would lie 10 px before the end
  EXPECT_EQ(clip_divider_xs(box, -100, 1000), (std::vector<float>{121.5f, 241.5f}));
  EXPECT_EQ(clip_divider_xs(box, 121.5f, 241.5f), std::vector<float>{}) << "strictly inside the panel";
}

TEST(ClipRowRules, DividersOfAClipFarLongerThanTheViewAreOnlyThoseOnScreen) {
  // A clip from far left of the view to far right of it (as a length no
  // recording has puts it): the dividers on the pitch, inside the panel.
  for (const auto& [x0, x1] : std::vector<std::pair<float, float>>{{-5e12f, 5e12f}, {0, 3e38f}, {-3e38f, 1000}}) {
    ClipBox box;
    box.x0 = x0;
    box.x1 = x1;
    const std::vector<float> xs = clip_divider_xs(box, 0, 1000);
    EXPECT_LE(xs.size(), 9u) << x0 << " to " << x1;
    for (float x : xs) {
      EXPECT_GT(x, 0) << x0;
      EXPECT_LT(x, 1000) << x0;
    }
  }
  ClipBox box;
  box.x0 = -1000;  // dividers at -878.5 + 120 k
  box.x1 = 2000;
  EXPECT_EQ(clip_divider_xs(box, 0, 300), (std::vector<float>{81.5f, 201.5f})) << "on the pitch from the clip's start";
}

TEST(ClipRowRules, WhatTheRowShowsOfTheRecordingsAudio) {
  project::AudioConfig audio;
  audio.volume = 0.8;
  project::AudioConfig mic_muted = audio;
  mic_muted.muteMicrophone = true;
  project::AudioConfig system_muted = audio;
  system_muted.muteSystemAudio = true;
  const std::vector<AudioTrackKind> both{AudioTrackKind::Microphone, AudioTrackKind::SystemAudio};
  const std::vector<AudioTrackKind> system{AudioTrackKind::SystemAudio};
  const struct {
    const char* name;
    std::vector<AudioTrackKind> tracks;
    bool listed;
    project::AudioConfig audio;
    bool allowed;
    AudioTrackKind track;
    double gain;
  } cases[] = {
      {"microphone at its volume", both, false, audio, true, AudioTrackKind::Microphone, 0.8},
      {"muted microphone", both, false, mic_muted, true, AudioTrackKind::Microphone, 0},
      {"system audio alone at full gain", system, false, audio, true, AudioTrackKind::SystemAudio, 1},
      {"muted system audio", system, false, system_muted, true, AudioTrackKind::SystemAudio, 0},
      {"detached", both, true, audio, false, AudioTrackKind::Microphone, 0.8},
      {"no audio track", {}, false, audio, false, AudioTrackKind::Microphone, 0},
  };
  for (const auto& c : cases) {
    const ClipRowSound sound = clip_row_sound(c.tracks, c.listed, c.audio);
    EXPECT_EQ(sound.waveform_allowed, c.allowed) << c.name;
    EXPECT_EQ(sound.track, c.track) << c.name;
    EXPECT_DOUBLE_EQ(sound.gain, c.gain) << c.name;
  }
}

TEST(ClipRowRules, AnEmptyDetachedListCountsAsDetached) {
  EditorState editor = three_piece_editor();
  EXPECT_FALSE(clip_row_sound_of_frame(editor.timeline, editor).waveform_allowed) << "no audio track";
  project::write_scene_audio_clips(editor.session.package.project.scenes.front(), std::vector<project::AudioClip>{});
  ++editor.session.revision;
  clip_row_sound_of_frame(editor.timeline, editor);
  ASSERT_TRUE(editor.timeline.clip_row_sources);
  EXPECT_TRUE(editor.timeline.clip_row_sources->audio_clips_listed);
  EXPECT_EQ(editor.timeline.clip_row_sources->revision, editor.session.revision);
}

TEST(ClipRowRules, WaveformBarsFollowTheSourceTimeUnderEachPixel) {
  const EditorState editor = three_piece_editor();
  const TimelineAxis axis = timeline_axis(editor.session.segments);
  const TimelineScale scale{0, 10, 0};
  // Ten peaks over 40 s of recording (256 frames at 64 Hz each): peak i,
  // over [4i, 4i + 4) s, holds i / 10.
  const WaveformCache cache =
      waveform_of_peaks({0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, 64);
  ASSERT_EQ(cache.duration_ms, 40000);
  const std::vector<ClipBox> boxes = clip_row_boxes(editor, axis, scale, 0, 1000);
  const std::vector<WaveformBar> first = clip_waveform_bars(boxes[0], editor.session.segments, axis, scale, cache, 2);
  ASSERT_FALSE(first.empty());
  EXPECT_FLOAT_EQ(first.front().x, 17.5f);
  EXPECT_LT(first.back().x, 112 - 5.5f);
  EXPECT_FLOAT_EQ(first[1].x - first[0].x, 2);
  EXPECT_FLOAT_EQ(first.front().half_height, 0) << "source 0.55 s: bucket 0";
  // At x 101.5 the source is 8.95 s: bucket 2, 0.2 x gain 2 x 11.
  const auto at_100 = std::find_if(first.begin(), first.end(), [](const WaveformBar& b) { return b.x >= 100; });
  EXPECT_NEAR(at_100->half_height, 4.4f, 1e-4);
  // The last clip plays source 20 to 40 s over its 200 px:
  // at x 303.5 the source is 36.15 s: bucket 9, clamped to 1 at gain 2.
  const std::vector<WaveformBar> last = clip_waveform_bars(boxes[2], editor.session.segments, axis, scale, cache, 2);
  const auto at_302 = std::find_if(last.begin(), last.end(), [](const WaveformBar& b) { return b.x >= 301.9f; });
  EXPECT_FLOAT_EQ(at_302->half_height, 11);
  // Limited to the visible part.
  const ClipBox partial = clip_row_boxes(editor, axis, scale, 200, 1000)[0];
  EXPECT_FLOAT_EQ(clip_waveform_bars(partial, editor.session.segments, axis, scale, cache, 1).front().x, 200);
  EXPECT_TRUE(clip_waveform_bars(boxes[0], editor.session.segments, axis, scale, cache, 0).empty());
  EXPECT_TRUE(clip_waveform_bars(boxes[0], editor.session.segments, axis, scale, WaveformCache{}, 1).empty());
}

TEST(ClipRowRules, AClickSelectsTheClipAndACardShowsTheSidebar) {
  const struct {
    bool card;
    bool primary;
    SidebarSection section;
    bool open;
  } cases[] = {
      {true, true, SidebarSection::General, true},
      {true, false, SidebarSection::Agent, false},
      {false, true, SidebarSection::Agent, false},
  };
  for (const auto& c : cases) {
    EditorState editor = three_piece_editor();
    editor.sidebar_open = false;
    editor.selected_zoom = "z";
    editor.selected_mask = "m";
    editor.selected_layer_item = "l";
    editor.selected_audio_clip = "a";
    editor.selected_music_clip = "mu";
    select_clip_from_row(editor, 1, c.card, c.primary);
    EXPECT_EQ(editor.selected_cut, 1u);
    EXPECT_FALSE(editor.selected_zoom || editor.selected_mask || editor.selected_layer_item ||
                 editor.selected_audio_clip);
    EXPECT_EQ(editor.sidebar_section, c.section);
    EXPECT_EQ(editor.sidebar_open, c.open);
  }
  EditorState editor = three_piece_editor();
  editor.sidebar_section = SidebarSection::Cursor;
  select_clip_from_row(editor, 1, true, true);
  EXPECT_EQ(editor.sidebar_section, SidebarSection::Cursor) << "only the agent's section gives way";
}

}  // namespace
}  // namespace kr::app
