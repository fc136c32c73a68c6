// The track lanes and the voice-over and music lanes inside the real
// timeline panel, driven in the headless toolkit on an in-memory project: a
// 60 s recording with a microphone, detached clips, takes and music. What a
// click, a right click and a press dragged on the lanes, an item or its
// ends do, and what the lanes paint.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/timeline/audio_clip_menu_actions.hpp"
#include "app/timeline/audio_lane_rules.hpp"
#include "app/editor/axis.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/waveform.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_decoders.hpp"
#include "core/testing/watched.hpp"
#include "engine/engine_test_support.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/timeline/audio_items_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/progress.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

using project::AudioTrackKind;
using ui::testing::WidgetDriver;

constexpr float kLeft = 8;
constexpr float kTop = 8;
constexpr float kPxPerSecond = 100;

ImU32 colour(std::size_t entry) { return ui::to_imgui_u32(ui::current_palette()[entry]); }

project::AudioClip detached(const char* id, AudioTrackKind track, double start, double end, std::uint32_t lane) {
  project::AudioClip c;
  c.id = id;
  c.track = track;
  c.outputStartMs = start;
  c.sourceStartMs = start;
  c.sourceEndMs = end;
  c.layer = lane;
  return c;
}

using testing::voice_over_take;

struct LanesFixture {
  app::EditorState editor{make_session()};
  WidgetDriver driver;
  std::function<void()> body = [this] { editor_timeline_panel(editor); };

  LanesFixture() {
    editor.timeline.px_per_second = kPxPerSecond;
    editor.timeline.fitted = true;
  }
  ~LanesFixture() { EXPECT_TRUE(audio::wait_for_audio_decodes(kr::test::kEventWaitLimit)); }

  // 60 s with a microphone and system audio, at 100 px a second: detached
  // microphone clips "c0" [0, 4000) and "c1" [6000, 11000) on lane 0, a
  // muted system-audio clip "s" [4000, 4150) on lane 1; takes "v" [5000,
  // 5430) on lane 1 (a 40 px box) and "w" [8000, 10000) on lane 2.
  static session::EditSession make_session() {
    session::EditSession session;
    session.package.project.scenes.push_back(project::new_recording_scene("Default", 0));
    project::Scene& scene = session.package.project.scenes[0];
    const std::vector<project::Slice> slices{engine::testing::video_slice("a", 0, 60000)};
    scene.slices = slices;
    session.segments = engine::timeline_segments(slices);
    session.sources.microphone_pieces = {session::AudioPiece{"mic.wav"}};
    session.sources.system_audio_pieces = {session::AudioPiece{"system.wav"}};
    project::AudioClip muted = detached("s", AudioTrackKind::SystemAudio, 4000, 4150, 1);
    muted.muted = true;
    project::write_scene_audio_clips(scene, std::vector{detached("c0", AudioTrackKind::Microphone, 0, 4000, 0),
                                                        detached("c1", AudioTrackKind::Microphone, 6000, 11000, 0),
                                                        muted});
    scene.voiceOvers = {voice_over_take("v", 5000, 430, 1), voice_over_take("w", 8000, 2000, 2)};
    return session;
  }

  float x_of(double output_ms) const {
    const app::TimelineScale scale{kLeft, editor.timeline.px_per_second, editor.timeline.scroll_x};
    return app::timeline_time_to_x(scale, app::timeline_axis(editor.session.segments), output_ms).first;
  }
  static float y_of(int lane) { return kTop + 128 + 48.0f * static_cast<float>(lane) + 22; }
  double time_at(float x) const {
    const app::TimelineScale scale{kLeft, editor.timeline.px_per_second, editor.timeline.scroll_x};
    return app::timeline_time_at_x(scale, app::timeline_axis(editor.session.segments), x);
  }
  void click(ImVec2 at) {
    driver.hover(at, body);
    driver.click(at, body);
  }
  void right_click(ImVec2 at) {
    driver.hover(at, body);
    driver.secondary_click(at, body);
  }
  // Presses at `at` and moves the held pointer 20 px right.
  void press_and_drag(ImVec2 at) {
    driver.hover(at, body);
    driver.press_at(at, body);
    driver.move_to({at.x + 10, at.y}, body);
    driver.move_to({at.x + 20, at.y}, body);
  }
  void release(ImVec2 at) { driver.release_at(at, body); }
};

TEST(AudioLanes, ClicksSelectAndSeekAndRightClicksOpenTheItemsMenuWithoutSeeking) {
  LanesFixture f;
  f.driver.frame(f.body);
  f.editor.selected_zoom = "z";
  f.editor.selected_music_clip = "m";

  // A detached clip: selected alone (the panel's tidy lets the music go),
  // the playhead at the clicked time.
  f.click({f.x_of(9500), LanesFixture::y_of(0)});
  EXPECT_EQ(f.editor.selected_audio_clip, "c1");
  EXPECT_FALSE(f.editor.selected_zoom);
  EXPECT_FALSE(f.editor.selected_music_clip);
  EXPECT_NEAR(f.editor.playhead_ms, 9500, 10);

  struct Case {
    double at_ms;
    int lane;
    std::string_view kind;
    const char* id;
  };
  const Case cases[] = {{2000, 0, app::kAudioClipMenu, "c0"},
                        {9000, 2, app::kVoiceOverMenu, "w"},
                        {11500, 1, app::kTrackLanesMenu, ""}};
  for (const Case& c : cases) {
    LanesFixture g;
    g.driver.frame(g.body);
    g.editor.playhead_ms = 9500;
    const ImVec2 at{g.x_of(c.at_ms), LanesFixture::y_of(c.lane)};
    g.right_click(at);
    ASSERT_TRUE(g.editor.timeline.menu) << c.id;
    EXPECT_EQ(g.editor.timeline.menu->kind, c.kind);
    EXPECT_EQ(g.editor.timeline.menu->id, c.id);
    EXPECT_NEAR(g.editor.timeline.context_menu_time_ms, g.time_at(at.x), 1e-6);
    EXPECT_DOUBLE_EQ(g.editor.playhead_ms, 9500) << "a right click keeps the playhead";
    if (c.kind == app::kVoiceOverMenu) {
      EXPECT_EQ(g.editor.selected_voice_over, c.id);
    }
    if (c.kind == app::kAudioClipMenu) {
      EXPECT_EQ(g.editor.selected_audio_clip, c.id);
    }
  }

  // A left click on a take selects it and seeks; on the empty lanes it seeks.
  f.click({f.x_of(5200), LanesFixture::y_of(1)});
  EXPECT_EQ(f.editor.selected_voice_over, "v");
  EXPECT_FALSE(f.editor.selected_audio_clip) << "selecting the take let the clip go";
  EXPECT_NEAR(f.editor.playhead_ms, 5200, 10);
  f.click({f.x_of(11500), LanesFixture::y_of(2)});
  EXPECT_NEAR(f.editor.playhead_ms, 11500, 10);
}

TEST(AudioLanes, APressOnAnItemsLastSixPixelsTrimsAndInItsMiddleMoves) {
  LanesFixture f;
  f.driver.frame(f.body);
  const float right = f.x_of(5430) - 1.5f;  // the 40 px box's right edge
  f.driver.hover({right - 3, LanesFixture::y_of(1)}, f.body);
  f.driver.hover({right - 3, LanesFixture::y_of(1)}, f.body);
  EXPECT_TRUE(f.driver.tooltip_shown()) << "Drag to trim";
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);

  f.press_and_drag({right - 3, LanesFixture::y_of(1)});
  ASSERT_TRUE(f.editor.timeline.lane_item_drag);
  EXPECT_EQ(f.editor.timeline.lane_item_drag->mode, app::ItemDragMode::TrimEnd);
  EXPECT_EQ(f.editor.timeline.lane_item_drag->item_id, "vo:v");
  EXPECT_EQ(f.editor.selected_voice_over, "v");
  f.release({right + 17, LanesFixture::y_of(1)});
  EXPECT_FALSE(f.editor.timeline.lane_item_drag);

  f.press_and_drag({f.x_of(5200), LanesFixture::y_of(1)});
  ASSERT_TRUE(f.editor.timeline.lane_item_drag);
  EXPECT_EQ(f.editor.timeline.lane_item_drag->mode, app::ItemDragMode::Move);
  EXPECT_NEAR(f.editor.timeline.lane_item_drag->grab_offset_ms, 200, 10);
  f.release({f.x_of(5200) + 20, LanesFixture::y_of(1)});

  // A detached clip's left end trims its start; its middle moves it.
  f.press_and_drag({f.x_of(6000) + 4, LanesFixture::y_of(0)});
  ASSERT_TRUE(f.editor.timeline.audio_clip_drag);
  EXPECT_EQ(f.editor.timeline.audio_clip_drag->mode, app::ItemDragMode::TrimStart);
  EXPECT_EQ(f.editor.selected_audio_clip, "c1");
  f.release({f.x_of(6000) + 24, LanesFixture::y_of(0)});
  f.press_and_drag({f.x_of(9500), LanesFixture::y_of(0)});
  ASSERT_TRUE(f.editor.timeline.audio_clip_drag);
  EXPECT_EQ(f.editor.timeline.audio_clip_drag->mode, app::ItemDragMode::Move);
  // While an item moves the last lane offers the drop, in half strength.
  const ImU32 drop_fill = ui::scaled_colour(colour(21), 0.5f);
  const float last = LanesFixture::y_of(static_cast<int>(app::timeline_rows_of_frame(f.editor.timeline, f.editor).audio_lanes) - 1);
  EXPECT_GT(f.driver.count_in({kLeft, last - 20}, {1270, last + 20}, drop_fill), 0);
  f.release({f.x_of(9500) + 20, LanesFixture::y_of(0)});
  f.driver.frame(f.body);
  EXPECT_EQ(f.driver.count_colour(drop_fill), 0) << "no drop lane without a move";
}

TEST(AudioLanes, HandlesOnlyOnBoxesWiderThanEighteenAndOnlyInView) {
  LanesFixture f;
  f.driver.frame(f.body);
  const ImU32 handle = ui::scaled_colour(colour(ui::kAccent), 0.7f);
  // The muted 150 ms clip is a 13 px box: no handle under the pointer.
  f.driver.hover({f.x_of(4000) + 3, LanesFixture::y_of(1)}, f.body);
  f.driver.hover({f.x_of(4000) + 3, LanesFixture::y_of(1)}, f.body);
  EXPECT_EQ(f.driver.count_colour(handle), 0);
  // Its box is drawn in the system-audio colour at 40 %.
  const ImU32 muted = ui::scaled_colour(colour(ui::kSuccess), 0.4f);
  EXPECT_GT(f.driver.count_colour(ui::scaled_colour(muted, 0.75f)), 0);

  // c0 [0, 4000) scrolled half out of view: its start handle is gone, its
  // end handle lights under the pointer.
  f.editor.timeline.scroll_x = 200;
  f.driver.frame(f.body);
  const float end = f.x_of(4000) - 1.5f;
  f.driver.hover({end - 3, LanesFixture::y_of(0)}, f.body);
  f.driver.hover({end - 3, LanesFixture::y_of(0)}, f.body);
  EXPECT_GT(f.driver.count_in({end - 7, kTop + 128}, {end + 1, kTop + 172}, handle), 0);
  f.press_and_drag({kLeft + 2, LanesFixture::y_of(0)});
  ASSERT_TRUE(f.editor.timeline.audio_clip_drag);
  EXPECT_EQ(f.editor.timeline.audio_clip_drag->mode, app::ItemDragMode::Move) << "the start's handle is out of view";
  f.release({kLeft + 22, LanesFixture::y_of(0)});
}

TEST(AudioLanes, WithoutDetachedAudioOnlyTheLanesShowAndAClickSeeks) {
  LanesFixture f;
  project::Scene& scene = f.editor.session.package.project.scenes[0];
  scene.extra.swap_remove("krAudioClips");
  ASSERT_FALSE(project::read_scene_audio_clips(scene));
  f.driver.frame(f.body);
  const ImU32 microphone = ui::scaled_colour(colour(ui::kAccentLight), 0.75f);
  EXPECT_EQ(f.driver.count_colour(microphone), 0);
  f.click({f.x_of(2000), LanesFixture::y_of(0)});
  EXPECT_NEAR(f.editor.playhead_ms, 2000, 10);
  EXPECT_FALSE(f.editor.selected_audio_clip);
}

// The recording's waveform bars are kept from frame to frame, and follow a
// scroll, a zoom and an edit of the clips in the very next frame.
TEST(AudioLanes, TheWaveformFollowsTheScrollTheZoomAndTheClipsFromOneFrameToTheNext) {
  LanesFixture f;
  // A steady tone at half the full height, one peak per 256 frames at 48 kHz.
  f.editor.timeline.waveform_cache = app::waveform_of_peaks(std::vector<float>(48000 * 60 / 256, 0.5f), 48000);
  const ImU32 bar = colour(ui::kAccentLight);
  const float lane = LanesFixture::y_of(0);
  const ImVec2 gap_min{f.x_of(4000) + 4, lane - 20};
  const ImVec2 gap_max{f.x_of(6000) - 4, lane + 20};
  const ImVec2 c1_min{f.x_of(6000) + 4, lane - 20};
  const ImVec2 c1_max{f.x_of(11000) - 4, lane + 20};
  const auto bars = [&](ImVec2 min, ImVec2 max) { return f.driver.count_in(min, max, bar); };

  f.driver.frame(f.body);
  ASSERT_GT(bars(c1_min, c1_max), 0) << "the clip's bars show";
  EXPECT_EQ(bars(gap_min, gap_max), 0) << "no bars between the clips";
  f.driver.frame(f.body);
  EXPECT_EQ(bars(gap_min, gap_max), 0) << "the bars kept draw the same";
  EXPECT_GT(bars(c1_min, c1_max), 0);

  f.editor.timeline.scroll_x = 200;  // the gap's place now shows 6 s to 8 s of "c1"
  f.editor.timeline.follow_playhead = false;
  f.driver.frame(f.body);
  EXPECT_GT(bars(gap_min, gap_max), 0) << "scrolled";
  f.editor.timeline.scroll_x = 0;
  f.editor.timeline.px_per_second = 2 * kPxPerSecond;  // the gap's place now shows 2 s to 3 s of "c0"
  f.driver.frame(f.body);
  EXPECT_GT(bars(gap_min, gap_max), 0) << "zoomed";
  f.editor.timeline.px_per_second = kPxPerSecond;
  f.driver.frame(f.body);
  EXPECT_EQ(bars(gap_min, gap_max), 0) << "back where it was";

  // "c1" muted in the next revision: its bars go.
  project::Scene& scene = f.editor.session.package.project.scenes[0];
  std::vector<project::AudioClip> clips = *project::read_scene_audio_clips(scene);
  clips[1].muted = true;
  project::write_scene_audio_clips(scene, clips);
  ++f.editor.session.revision;
  f.driver.frame(f.body);
  EXPECT_EQ(bars(c1_min, c1_max), 0) << "muted";
}

}  // namespace
}  // namespace kr::studio
