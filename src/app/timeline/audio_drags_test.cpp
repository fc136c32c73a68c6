#include "app/timeline/audio_drags.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "engine/audio_lanes.hpp"
#include "project/document/document_test_support.hpp"
#include "project/document/items.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/range_items_test_support.hpp"

namespace kr::app {
namespace {

using session::testing::video_slice;

using testing::scene_of;
using testing::written;

project::AudioClip mic_clip(const char* id, double out, double src_start, double src_end, std::uint32_t lane,
                            double speed = 1) {
  project::AudioClip clip;
  clip.id = id;
  clip.outputStartMs = out;
  clip.sourceStartMs = src_start;
  clip.sourceEndMs = src_end;
  clip.speed = speed;
  clip.layer = lane;
  return clip;
}

using project::testing::voice_over_take;

project::MusicClip music(const char* id, double out, double duration, std::uint32_t lane, double offset = 0) {
  project::MusicClip m;
  m.id = id;
  m.outputStartMs = out;
  m.durationMs = duration;
  m.fileOffsetMs = offset;
  m.layer = lane;
  return m;
}

// An editor on a 20 s recording whose audio lanes hold
//   lane 0: clip a [0, 4000), clip b [6000, 9000), music m1 [14000, 17000),
//           clip e [17500, 18250) (1500 ms of source at speed 2);
//   lane 1: clip c [2000, 5000), take t1 [10000, 12000);
//   lane 2: take t2 [4000, 6000), clip g [16000, 17000.4).
// The view puts 100 px on a second with no scroll, so output time t lies at
// x = 12 + t / 10; the ruler's top is at 100, so lane n lies at y = 238 + 48 n.
class AudioDrags : public ::testing::Test {
 protected:
  AudioDrags() {
    project::Scene& scene = scene_of(editor());
    scene.slices = {video_slice("s0", 0, kDuration)};
    editor().session.sources.duration_ms = kDuration;
    project::write_scene_audio_clips(
        scene, std::vector{mic_clip("a", 0, 0, 4000, 0), mic_clip("b", 6000, 6000, 9000, 0),
                           mic_clip("e", 17500, 17500, 19000, 0, 2), mic_clip("c", 2000, 2000, 5000, 1),
                           mic_clip("g", 16000, 16000, 17000.4, 2)});
    scene.voiceOvers = {voice_over_take("t1", 10000, 2000, 1), voice_over_take("t2", 4000, 2000, 2)};
    editor().session.package.project.config.audio.backgroundAudioFileName = "bed.mp3";
    project::write_scene_music_clips(scene, std::vector{music("m1", 14000, 3000, 0)});
    editor_after_edit(editor());
    editor().undo_history.clear();
    editor().playhead_ms = 19600;
  }
  EditorState& editor() { return shell.editor(); }
  static float x_at(double output_ms) { return 12 + static_cast<float>(output_ms / 10); }
  static float y_of_lane(int lane) { return 238 + 48.0f * static_cast<float>(lane); }

  bool frame(float x, float y, bool held = true, bool shift = false) {
    const TimelineAxis axis = timeline_axis(editor().session.segments);
    GesturePointer pointer{true, x, y, held, shift};
    pointer.ruler_top = 100;
    return update_timeline_gestures(editor().timeline, editor(), scale, axis, pointer);
  }
  // Two frames on the way to (x, y), then the release there.
  void drag_to(float press_x, float x, float y, bool shift = false) {
    frame((press_x + x) / 2, y, true, shift);
    frame(x, y, true, shift);
    EXPECT_FALSE(frame(x, y, false, shift));
  }
  project::AudioClip clip(const std::string& id) {
    const auto clips = project::read_scene_audio_clips(scene_of(editor()));
    for (const project::AudioClip& c : clips.value()) {
      if (c.id == id) return c;
    }
    ADD_FAILURE() << "no clip " << id;
    return {};
  }
  const project::VoiceOver& voice_over(const std::string& id) {
    for (const project::VoiceOver& v : scene_of(editor()).voiceOvers) {
      if (v.id == id) return v;
    }
    throw std::runtime_error("no take " + id);
  }
  project::MusicClip music_clip(const std::string& id) {
    const auto clips = project::read_scene_music_clips(scene_of(editor()));
    for (const project::MusicClip& m : clips.value()) {
      if (m.id == id) return m;
    }
    ADD_FAILURE() << "no music clip " << id;
    return {};
  }

  static constexpr double kDuration = 20000;
  // How near a time placed from a pointer position comes.
  static constexpr double kMs = 0.01;
  TimelineScale scale{0, 100, 0};
  testing::EditorApp shell;
};

TEST_F(AudioDrags, AudioClipsMoveAndTrimWithinTheirRoom) {
  struct Case {
    const char* name;
    const char* id;
    ItemDragMode mode;
    double press_ms, to_ms;  // the pointer's output time at press and at release
    int lane;                // under the pointer at release
    bool shift;
    double playhead;
    double out, src_start, src_end;  // of the clip afterwards
    std::uint32_t layer;
    bool guide;  // the snap guide lit on the last held frame
  };
  const auto Move = ItemDragMode::Move;
  const auto TrimStart = ItemDragMode::TrimStart;
  const auto TrimEnd = ItemDragMode::TrimEnd;
  const std::vector<Case> cases = {
      {"below the last lane: a new lane one past the highest", "b", Move, 7000, 7500, 9, false, 19600, 6500, 6000,
       9000, 3, false},
      {"onto a take's stretch: the nearest start that fits", "b", Move, 7000, 11500, 1, false, 19600, 12000, 6000,
       9000, 1, false},
      {"a snapped start is not tried at its end", "b", Move, 7000, 16950, 3, false, 18960, 16000, 6000, 9000, 3,
       true},
      {"an end 5 px from an edge ends on it", "b", Move, 7000, 7950, 0, false, 19600, 7000, 6000, 9000, 0, true},
      {"Shift: no snap", "b", Move, 7000, 7950, 0, true, 19600, 6950, 6000, 9000, 0, false},
      {"never a negative start", "b", Move, 7000, -3000, 2, false, 19600, 0, 6000, 9000, 2, true},
      {"start trim stops where the source begins", "c", TrimStart, 2000, -3000, 1, false, 19600, 0, 0, 5000, 1,
       false},
      {"start trim stops at the previous clip's end", "b", TrimStart, 6000, 2500, 0, false, 19600, 4000, 4000, 9000,
       0, false},
      {"start trim keeps 50 ms of source", "b", TrimStart, 6000, 9500, 0, false, 19600, 8950, 8950, 9000, 0, false},
      {"end trim stops at the next clip", "a", TrimEnd, 4000, 7500, 0, false, 19600, 0, 0, 6000, 0, false},
      {"end trim stops at the recording's end (speed 2)", "e", TrimEnd, 18250, 19500, 0, false, 19600, 17500, 17500,
       20000, 0, false},
      {"end trim keeps 50 ms of source, 25 ms at speed 2", "e", TrimEnd, 18250, 15000, 0, true, 19600, 17500,
       17500, 17550, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor().playhead_ms = c.playhead;
    const std::string before = written(editor());
    std::optional<AudioClipDrag> drag = begin_audio_clip_drag(editor(), c.id, c.mode, x_at(c.press_ms));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->snapshot_lanes, 3u);
    editor().timeline.audio_clip_drag = std::move(drag);
    frame((x_at(c.press_ms) + x_at(c.to_ms)) / 2, y_of_lane(c.lane), true, c.shift);
    frame(x_at(c.to_ms), y_of_lane(c.lane), true, c.shift);
    EXPECT_EQ(editor().timeline.snap_guide.active, c.guide);
    EXPECT_FALSE(frame(x_at(c.to_ms), y_of_lane(c.lane), false, c.shift));
    EXPECT_FALSE(editor().timeline.audio_clip_drag);
    const project::AudioClip moved = clip(c.id);
    // Pointer positions are single precision.
    EXPECT_NEAR(moved.outputStartMs, c.out, kMs);
    EXPECT_NEAR(moved.sourceStartMs, c.src_start, kMs);
    EXPECT_NEAR(moved.sourceEndMs, c.src_end, kMs);
    // The commit re-packs the lanes densely; a new lane stays the highest.
    EXPECT_EQ(moved.layer, c.layer);
    ASSERT_EQ(editor().undo_history.size(), 1u);
    editor_undo(editor());
    EXPECT_EQ(written(editor()), before);
    editor().redo_history.clear();
  }
}

TEST_F(AudioDrags, OnlyDetachedClipsDragAndAMissingClipChangesNothing) {
  EXPECT_FALSE(begin_audio_clip_drag(editor(), "t1", ItemDragMode::Move, 0)) << "takes are not audio clips";
  EXPECT_FALSE(begin_audio_clip_drag(editor(), "nothing", ItemDragMode::Move, 0));

  // Removed mid-drag: later frames change nothing, the release commits what
  // changed before.
  editor().timeline.audio_clip_drag = begin_audio_clip_drag(editor(), "b", ItemDragMode::Move, x_at(7000));
  frame(x_at(7300), y_of_lane(0));
  EXPECT_DOUBLE_EQ(clip("b").outputStartMs, 6300);
  std::vector<project::AudioClip> clips = project::read_scene_audio_clips(scene_of(editor())).value();
  clips.erase(clips.begin() + 1);
  project::write_scene_audio_clips(scene_of(editor()), clips);
  const std::string without = written(editor());
  frame(x_at(7600), y_of_lane(0));
  EXPECT_EQ(written(editor()), without);
  frame(x_at(7600), y_of_lane(0), false);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

TEST_F(AudioDrags, TakesAndMusicMoveAndTrimWithinTheTimeline) {
  struct Case {
    const char* name;
    const char* key;
    ItemDragMode mode;
    double press_ms, to_ms;
    int lane;
    double file_offset, media;  // what the lane passes
    double start, file_offset_after, duration;  // afterwards
    std::uint32_t layer;
  };
  const auto Move = ItemDragMode::Move;
  const auto TrimStart = ItemDragMode::TrimStart;
  const auto TrimEnd = ItemDragMode::TrimEnd;
  const std::vector<Case> cases = {
      {"music never before 0", "mu:m1", Move, 15000, 500, 2, 0, 60000, 0, 0, 3000, 2},
      {"music never past the end", "mu:m1", Move, 15000, 40000, 5, 0, 60000, 17000, 0, 3000, 3},
      {"half a ms past the end is let through", "mu:m1", Move, 15000, 19000, 2, 0, 60000, 17000.4, 0, 3000, 2},
      {"no room within the timeline: where it was", "mu:m1", Move, 15000, 20000, 0, 0, 60000, 14000, 0, 3000, 0},
      {"a take on an occupied stretch: the nearest free start", "vo:t1", Move, 11000, 9000, 0, 0, 2000, 9000, 0,
       2000, 0},
      {"moves snap", "vo:t1", Move, 10000, 13970, 1, 0, 2000, 14000, 0, 2000, 1},
      {"start trim stops where the file begins", "mu:m1", TrimStart, 14000, 10000, 0, 500, 60000, 13500, 0, 3500,
       0},
      {"start trim stops at the previous item", "vo:t1", TrimStart, 10000, 3000, 1, 8000, 20000, 5000, 3000, 7000,
       1},
      {"start trim keeps 200 ms", "vo:t1", TrimStart, 10000, 15000, 1, 0, 2000, 11800, 1800, 200, 1},
      {"crossed start bounds keep the start", "vo:t1", TrimStart, 10000, 11000, 1, -2000, 2000, 10000, -2000, 2000,
       1},
      {"end trim stops at the file's end", "vo:t2", TrimEnd, 6000, 9000, 2, 0, 2500, 4000, 0, 2500, 2},
      {"end trim stops at the next item", "mu:m1", TrimEnd, 17000, 19000, 0, 0, 60000, 14000, 0, 3500, 0},
      {"end trim stops at the timeline's end", "vo:t1", TrimEnd, 12000, 25000, 1, 0, 60000, 10000, 0, 10000, 1},
      {"end trim keeps 200 ms", "vo:t1", TrimEnd, 12000, 0, 1, 0, 60000, 10000, 0, 200, 1},
      {"trims do not snap", "vo:t1", TrimEnd, 12000, 14030, 1, 0, 60000, 10000, 0, 4030, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = written(editor());
    const bool is_take = std::string_view(c.key).starts_with("vo:");
    const std::string id = std::string(c.key).substr(3);
    double start = 0, end = 0;
    for (const engine::LaneItem& item : engine::lane_items(editor().session.package.project, editor().session.segments)) {
      if (item.id == c.key) {
        start = item.outputStartMs;
        end = project::audio_clip_output_end(item);
      }
    }
    ASSERT_LT(start, end);
    editor().timeline.lane_item_drag = begin_lane_item_drag(
        editor(), {c.key, start, end, c.file_offset, c.media}, c.mode, c.press_ms - start);
    EXPECT_EQ(editor().timeline.lane_item_drag->snapshot_lanes, 3u);
    drag_to(x_at(c.press_ms), x_at(c.to_ms), y_of_lane(c.lane));
    if (is_take) {
      const project::VoiceOver& v = voice_over(id);
      EXPECT_NEAR(v.sourceStartMs, c.start, kMs);
      EXPECT_NEAR(v.krFileOffsetMs, c.file_offset_after, kMs);
      EXPECT_NEAR(v.voiceoverDurationMs, c.duration, kMs);
      EXPECT_EQ(v.krLayer, c.layer);
    } else {
      const project::MusicClip m = music_clip(id);
      EXPECT_NEAR(m.outputStartMs, c.start, kMs);
      EXPECT_NEAR(m.fileOffsetMs, c.file_offset_after, kMs);
      EXPECT_NEAR(m.durationMs, c.duration, kMs);
      EXPECT_EQ(m.layer, c.layer);
    }
    const bool moved = written(editor()) != before;
    ASSERT_EQ(editor().undo_history.size(), moved ? 1u : 0u);
    if (!moved) continue;
    editor_undo(editor());
    EXPECT_EQ(written(editor()), before);
    editor().redo_history.clear();
  }
}

TEST_F(AudioDrags, APressOnOverlappingTakesRepacksAndLeavesAStep) {
  // Both takes on lane 1, overlapping, as another program might leave them.
  scene_of(editor()).voiceOvers[1].krLayer = 1;
  scene_of(editor()).voiceOvers[1].sourceStartMs = 11000;
  const std::string before = written(editor());
  editor().timeline.lane_item_drag =
      begin_lane_item_drag(editor(), {"vo:t2", 11000, 13000, 0, 2000}, ItemDragMode::Move, 500);
  EXPECT_NE(scene_of(editor()).voiceOvers[1].krLayer, scene_of(editor()).voiceOvers[0].krLayer);
  // Released where it was pressed: the re-pack alone is the step, and it
  // holds the project from before the press (undo re-packs it again).
  frame(x_at(11500), y_of_lane(editor().timeline.lane_item_drag->press_lane), false);
  ASSERT_EQ(editor().undo_history.size(), 1u);
  EXPECT_EQ(core::write_json_compact(project::serialize_project(editor().undo_history.back())), before);
}

TEST_F(AudioDrags, WithoutSegmentsATakeKeepsItsAnchor) {
  scene_of(editor()).slices.clear();
  editor_after_edit(editor());
  editor().undo_history.clear();
  const double anchor = voice_over("t1").sourceStartMs;
  editor().timeline.lane_item_drag =
      begin_lane_item_drag(editor(), {"vo:t1", 1000, 3000, 0, 5000}, ItemDragMode::TrimStart, 0);
  drag_to(x_at(1000), x_at(2000), y_of_lane(1));
  const project::VoiceOver& v = voice_over("t1");
  EXPECT_EQ(v.sourceStartMs, anchor);
  EXPECT_DOUBLE_EQ(v.krFileOffsetMs, 1000);
  EXPECT_DOUBLE_EQ(v.voiceoverDurationMs, 1000);
}

TEST_F(AudioDrags, BackgroundMusicNeverSplitBecomesAStoredClip) {
  scene_of(editor()).extra.erase(std::string(project::kMusicClipsKey));
  ASSERT_FALSE(project::read_scene_music_clips(scene_of(editor())));
  const std::vector<project::MusicClip> derived =
      engine::project_music_clips(editor().session.package.project, editor().session.segments);
  ASSERT_EQ(derived.size(), 1u);
  const std::string key = "mu:" + derived[0].id;
  editor().timeline.lane_item_drag =
      begin_lane_item_drag(editor(), {key, 0, 20000, 0, 60000}, ItemDragMode::TrimEnd, 0);
  drag_to(x_at(20000), x_at(15000), y_of_lane(0));
  const std::optional<std::vector<project::MusicClip>> stored = project::read_scene_music_clips(scene_of(editor()));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ((*stored)[0].id, derived[0].id);
  EXPECT_DOUBLE_EQ((*stored)[0].durationMs, 15000);
}

}  // namespace
}  // namespace kr::app
