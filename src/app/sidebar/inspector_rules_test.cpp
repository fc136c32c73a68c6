#include "app/sidebar/inspector_rules.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/timeline/scene_lists.hpp"
#include "session/session_queries.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/layers/options.hpp"

namespace kr::app {
namespace {

project::Scene& scene_of(EditorState& editor) { return editor.session.package.project.scenes.front(); }

project::Slice piece(double start, double end) {
  project::Slice slice;
  slice.id = "s" + std::to_string(static_cast<int>(start));
  slice.sourceStartMs = start;
  slice.sourceEndMs = end;
  return slice;
}

TEST(InspectorRules, ZoomLinesInSourceAndOutputTime) {
  // 0-60 s kept, 60-62 s cut, 62-70 s kept.
  const std::vector<project::Slice> slices = {piece(0, 60000), piece(62000, 70000)};
  const engine::SegmentList segments = engine::timeline_segments(slices);
  struct Case {
    double start, end;
    const char* source;
    const char* timeline;
  };
  for (const Case& c : {Case{61250, 64000, "Source 01:01.25 \u2013 01:04.00 (2.75s)", "Partly inside a cut region"},
                        Case{1000, 2500, "Source 00:01.00 \u2013 00:02.50 (1.50s)", "Timeline 00:01.00 \u2013 00:02.50"},
                        Case{59000, 61000, "Source 00:59.00 \u2013 01:01.00 (2.00s)", "Partly inside a cut region"},
                        Case{63000, 65000, "Source 01:03.00 \u2013 01:05.00 (2.00s)", "Timeline 01:01.00 \u2013 01:03.00"},
                        Case{-400, -100, "Source 00:00.00 \u2013 00:00.00 (0.30s)", "Partly inside a cut region"},
                        Case{3000, 2000, "Source 00:03.00 \u2013 00:02.00 (0.00s)", "Timeline 00:03.00 \u2013 00:02.00"}}) {
    project::Zoom zoom = project::new_click_zoom(0, 0, 2);
    zoom.sourceStartMs = c.start;
    zoom.sourceEndMs = c.end;
    EXPECT_EQ(zoom_source_line(zoom), c.source) << c.start;
    EXPECT_EQ(zoom_timeline_line(zoom, segments), c.timeline) << c.start;
  }
}

TEST(InspectorRules, ZoomTypeAndTarget) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  project::Zoom zoom = project::new_click_zoom(100, 400, 2);
  zoom.id = "z";
  scene_of(editor).zooms.push_back(zoom);
  set_zoom_manual(editor, "z", true);
  ASSERT_EQ(scene_of(editor).zooms[0].type, "manual");
  EXPECT_EQ(scene_of(editor).zooms[0].manualTargetPoint, (core::Point{0.5, 0.5}));
  scene_of(editor).zooms[0].manualTargetPoint = core::Point{0.2, 0.3};
  set_zoom_manual(editor, "z", false);
  EXPECT_EQ(scene_of(editor).zooms[0].type, "follow-click-groups");
  EXPECT_EQ(scene_of(editor).zooms[0].manualTargetPoint, (core::Point{0.2, 0.3}));
  EXPECT_EQ(editor.undo_history.size(), 2u);

  EXPECT_EQ(moved_target(std::nullopt, 0.8, std::nullopt), (core::Point{0.8, 0.5}));
  EXPECT_EQ(moved_target(core::Point{0.1, 0.9}, std::nullopt, 0.4), (core::Point{0.1, 0.4}));
}

TEST(InspectorRules, ASelectionThatMatchesNothingIsCleared) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  project::Zoom zoom = project::new_click_zoom(100, 400, 2);
  zoom.id = "z";
  scene_of(editor).zooms.push_back(zoom);
  select_zoom(editor, "z");
  EXPECT_TRUE(selected_zoom_entry(editor));
  EXPECT_TRUE(editor.selected_zoom);
  select_zoom(editor, "gone");
  EXPECT_FALSE(selected_zoom_entry(editor));
  EXPECT_FALSE(editor.selected_zoom);
  select_mask(editor, "none");
  EXPECT_FALSE(selected_mask_entry(editor));
  EXPECT_FALSE(editor.selected_mask);
  // No list of audio clips at all.
  editor.selected_audio_clip = "a";
  EXPECT_FALSE(selected_audio_clip_entry(editor));
  EXPECT_FALSE(editor.selected_audio_clip);
  // A slice index past the end shows nothing but stays selected.
  editor.selected_cut = scene_of(editor).slices.size();
  EXPECT_FALSE(selected_slice_entry(editor));
  EXPECT_TRUE(editor.selected_cut);
}

TEST(InspectorRules, MaskAreas) {
  struct Case {
    std::uint32_t w, h;
    core::Rect area;
  };
  for (const Case& c : {Case{1920, 1080, {672, 432, 576, 216}}, Case{1366, 768, {478, 307, 410, 154}},
                        Case{2, 2, {1, 1, 1, 0}}}) {
    EXPECT_EQ(new_mask_area({c.w, c.h}), c.area) << c.w;
  }
  EXPECT_EQ(mask_area_count_text(1), "1 area");
  EXPECT_EQ(mask_area_count_text(0), "0 areas");
  EXPECT_EQ(mask_area_count_text(3), "3 areas");

  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  project::Mask mask = project::new_mask(0, 500, "sensitive-data", {core::Rect{1, 2, 3, 4}});
  mask.id = "m";
  scene_of(editor).masks.push_back(mask);
  add_mask_area(editor, "m");
  const auto [w, h] = session::session_picture_size_at(editor.session, editor.playhead_ms);
  ASSERT_EQ(scene_of(editor).masks[0].bounds.size(), 2u);
  EXPECT_EQ(scene_of(editor).masks[0].bounds[1], new_mask_area({w, h}));
  remove_last_mask_area(editor, "m");
  remove_last_mask_area(editor, "m");
  EXPECT_EQ(scene_of(editor).masks[0].bounds, (std::vector<core::Rect>{{1, 2, 3, 4}}));
  // Every click is a step, even one that finds nothing to do.
  add_mask_area(editor, "other");
  EXPECT_EQ(editor.undo_history.size(), 4u);
}

TEST(InspectorRules, CardFills) {
  struct Case {
    std::optional<std::string> background;
    std::size_t choice;
  };
  for (const Case& c : {Case{"#0F1220", 0}, Case{"#0f1220", 0}, Case{"#123456", 0}, Case{"#000000", 1},
                        Case{"#ffffff", 2}, Case{"#FFFFFF", 0}, Case{std::nullopt, 3}}) {
    EXPECT_EQ(card_fill_choice(c.background), c.choice) << c.background.value_or("none");
  }
  EXPECT_EQ(card_fill_colour(1), "#000000");
  EXPECT_EQ(card_fill_colour(3), std::nullopt);
  project::Background colour;
  colour.type = "color";
  colour.color = "#0f1220";
  EXPECT_TRUE(background_is_colour(colour, "#0F1220"));
  EXPECT_FALSE(background_is_colour(colour, "#0F1221"));
  colour.type = "image";
  EXPECT_FALSE(background_is_colour(colour, "#0f1220"));
}

TEST(InspectorRules, TheTransitionShownSelected) {
  struct Case {
    std::size_t index;
    std::optional<std::string> kind;
    std::size_t selected;
  };
  for (const Case& c : {Case{0, std::nullopt, 0}, Case{0, "fade-black", 1}, Case{0, "crossfade", 0},
                        Case{2, std::nullopt, 0}, Case{2, "blur", 3}, Case{2, "spin", 0}}) {
    project::Slice slice;
    if (c.kind) slice.krTransition = project::Transition{*c.kind, 500};
    EXPECT_EQ(transition_choice_index(transition_choices(c.index > 0), slice), c.selected) << c.kind.value_or("none");
  }
  EXPECT_EQ(transition_choices(false)[0].second, "None");
  EXPECT_EQ(transition_choices(true)[2].second, "Dip to black");
}

TEST(InspectorRules, AudioClipLineSpeedAndBoost) {
  project::AudioClip clip;
  clip.outputStartMs = 60000;
  clip.sourceStartMs = 1000;
  clip.sourceEndMs = 5000;
  struct Case {
    double speed;
    const char* line;
  };
  for (const Case& c : {Case{2, "Microphone \u00b7 1:00.00 \u2013 1:02.00 on the timeline"},
                        Case{0, "Microphone \u00b7 1:00.00 \u2013 1:04.00 on the timeline"},
                        Case{-1, "Microphone \u00b7 1:00.00 \u2013 1:04.00 on the timeline"},
                        Case{std::numeric_limits<double>::infinity(),
                             "Microphone \u00b7 1:00.00 \u2013 1:04.00 on the timeline"}}) {
    clip.speed = c.speed;
    EXPECT_EQ(audio_clip_line(clip), c.line) << c.speed;
  }
  EXPECT_EQ(speed_preset_choice(1.5), 2u);
  EXPECT_EQ(speed_preset_choice(1.4000000001), 4u);
  EXPECT_EQ(speed_preset_choice(8), 10u);

  project::AudioConfig audio;
  audio.krMicrophoneBoostDb = 30;
  EXPECT_DOUBLE_EQ(audio_clip_boost_db(clip, audio), 24);
  audio.krMicrophoneBoostDb = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(audio_clip_boost_db(clip, audio), 0);
  audio.krMicrophoneBoostDb = 30;
  clip.track = project::AudioTrackKind::SystemAudio;
  EXPECT_DOUBLE_EQ(audio_clip_boost_db(clip, audio), 0);
  clip.krBoostDb = 6;
  EXPECT_DOUBLE_EQ(audio_clip_boost_db(clip, audio), 6);

  EXPECT_EQ(boost_choice_index(24), std::nullopt);
  EXPECT_EQ(boost_choice_index(12.4), 2u);
  EXPECT_EQ(boost_choice_index(0), 0u);
}

}  // namespace
}  // namespace kr::app
