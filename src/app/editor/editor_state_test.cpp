#include "app/editor/editor_state.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/timeline.hpp"
#include "platform/fake/audio_devices.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/editor/unit_rect.hpp"

namespace kr::app {
namespace {

// A state around a session of no package whose timeline is `slices`.
EditorState bare_editor(std::vector<project::Slice> slices = {}) {
  session::EditSession session;
  session.segments = engine::timeline_segments(slices);
  return EditorState(std::move(session));
}

// Every kind selected, the chapter included.
void select_everything(EditorState& editor) {
  editor.selected_zoom = "z";
  editor.selected_mask = "m";
  editor.selected_chapter = "c";
  editor.selected_layer_item = "l";
  editor.selected_audio_clip = "a";
  editor.selected_music_clip = "mu";
  editor.selected_voice_over = "v";
  editor.selected_cut = 3;
}

// The kinds still selected, in a fixed order, with the new selection's id.
std::string selected(const EditorState& editor) {
  std::string text;
  const auto add = [&](const char* kind, const std::optional<std::string>& id) {
    if (id) text += std::string(kind) + "=" + *id + " ";
  };
  add("zoom", editor.selected_zoom);
  add("mask", editor.selected_mask);
  add("chapter", editor.selected_chapter);
  add("layer", editor.selected_layer_item);
  add("audio", editor.selected_audio_clip);
  add("music", editor.selected_music_clip);
  add("voice", editor.selected_voice_over);
  if (editor.selected_cut) text += "cut=" + std::to_string(*editor.selected_cut) + " ";
  return text;
}

TEST(EditorSelection, EachSetterKeepsOnlyWhatItsKindAllows) {
  struct Case {
    const char* name;
    std::function<void(EditorState&)> select;
    std::string left;
  };
  const std::vector<Case> cases = {
      {"layer item", [](EditorState& e) { select_layer_item(e, "L2"); }, "chapter=c layer=L2 "},
      {"mask", [](EditorState& e) { select_mask(e, "M2"); }, "mask=M2 chapter=c "},
      {"music clip", [](EditorState& e) { select_music_clip(e, "MU2"); }, "chapter=c music=MU2 "},
      {"voice-over", [](EditorState& e) { select_voice_over(e, "V2"); }, "chapter=c voice=V2 "},
      {"zoom", [](EditorState& e) { select_zoom(e, "Z2"); }, "zoom=Z2 chapter=c audio=a music=mu voice=v "},
  };
  for (const Case& c : cases) {
    EditorState editor = bare_editor();
    select_everything(editor);
    c.select(editor);
    EXPECT_EQ(selected(editor), c.left) << c.name;
  }
}

TEST(EditorSelection, ANewLayerItemLeavesTheAgentSectionForTheGeneralOneTheSameDoesNot) {
  EditorState editor = bare_editor();
  editor.sidebar_open = false;
  select_layer_item(editor, "title");
  EXPECT_EQ(editor.sidebar_section, SidebarSection::General);
  EXPECT_TRUE(editor.sidebar_open);

  editor.sidebar_section = SidebarSection::Agent;
  editor.sidebar_open = false;
  editor.selected_zoom = "z";
  select_layer_item(editor, "title");
  EXPECT_EQ(editor.sidebar_section, SidebarSection::Agent) << "the same item again";
  EXPECT_FALSE(editor.sidebar_open);
  EXPECT_FALSE(editor.selected_zoom) << "the other kinds are still cleared";

  editor.sidebar_section = SidebarSection::Captions;
  select_layer_item(editor, "other");
  EXPECT_EQ(editor.sidebar_section, SidebarSection::Captions) << "only the agent's section gives way";
  EXPECT_TRUE(editor.sidebar_open);
}

TEST(EditorState, ANoticeReplacesTheOneBefore) {
  EditorState editor = bare_editor();
  show_notice(editor, "First");
  const auto first_at = editor.notice->at;
  show_notice(editor, "Second");
  EXPECT_EQ(editor.notice->text, "Second");
  EXPECT_GE(editor.notice->at, first_at);
}

TEST(EditorState, TheExportAndPresetDialogsBlockLeavingTheEditor) {
  EditorState editor = bare_editor();
  EXPECT_FALSE(blocking_dialog_shown(editor));
  editor.export_panel.open = true;
  EXPECT_TRUE(blocking_dialog_shown(editor)) << "export settings";
  editor.export_panel.open = false;
  editor.export_panel.outcome = ExportFailed{"disk full"};
  EXPECT_TRUE(blocking_dialog_shown(editor)) << "an export's result";
  editor.export_panel.outcome = ExportOutcomeNone{};
  editor.preset_dialog = PresetDialog{};
  EXPECT_TRUE(blocking_dialog_shown(editor)) << "preset dialog";
  editor.preset_dialog.reset();
  editor.blocking_dialog_open = true;
  EXPECT_TRUE(blocking_dialog_shown(editor)) << "another task dialog";
}

TEST(SidebarSection, KeysAreExactAndTheAgentHasNone) {
  EXPECT_EQ(sidebar_section_from_key("chapters"), SidebarSection::Chapters);
  EXPECT_EQ(sidebar_section_from_key("camera-style"), SidebarSection::CameraStyle);
  EXPECT_FALSE(sidebar_section_from_key("Chapters"));
  EXPECT_FALSE(sidebar_section_from_key(""));
  EXPECT_FALSE(sidebar_section_from_key("agent"));
  for (int n = 0; n <= 11; ++n) {
    const auto section = static_cast<SidebarSection>(n);
    if (section == SidebarSection::Agent) continue;
    EXPECT_EQ(sidebar_section_from_key(sidebar_section_key(section)), section) << n;
  }
}

TEST(EditorPlayback, PlayRestartsOnlyWithinAMillisecondOfTheEnd) {
  struct Case {
    std::vector<project::Slice> slices;
    double playhead;
    double starts_at;
  };
  const std::vector<Case> cases = {
      {{session::testing::video_slice("s", 0, 10000)}, 9999.5, 0},
      {{session::testing::video_slice("s", 0, 10000)}, 9998.9, 9998.9},
      {{session::testing::video_slice("s", 0, 10000)}, 12000, 0},
      {{}, 0, 0},
      {{}, 40, 0},
  };
  for (const Case& c : cases) {
    EditorState editor = bare_editor(c.slices);
    editor.playhead_ms = c.playhead;
    editor.playback_tick_at = EditorClock::now();
    EXPECT_EQ(toggle_playback(editor), PlaybackToggle::Started);
    EXPECT_TRUE(editor.playing);
    EXPECT_FALSE(editor.playback_tick_at);
    EXPECT_DOUBLE_EQ(editor.playhead_ms, c.starts_at) << c.playhead;
    const audio::AudioPlayer& player = editor.audio.player->state;
    EXPECT_TRUE(player.playing);
    EXPECT_FALSE(player.play_anchor);
    EXPECT_NEAR(player.position_ms(), c.starts_at, 0.05) << c.playhead;
  }
}

TEST(EditorPlayback, PauseKeepsThePlaceAndPlayingAgainDoesNotJump) {
  EditorState editor = bare_editor({session::testing::video_slice("s", 0, 10000)});
  editor.playhead_ms = 2500;
  toggle_playback(editor);
  editor.playhead_ms = 3000;  // as the frames moved it on
  audio::player_seek(*editor.audio.player, 3000);
  EXPECT_EQ(toggle_playback(editor), PlaybackToggle::Paused);
  EXPECT_FALSE(editor.playing);
  EXPECT_FALSE(editor.audio.player->state.playing);
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 3000);
  EXPECT_NEAR(editor.audio.player->state.position_ms(), 3000, 0.05);
  EXPECT_EQ(toggle_playback(editor), PlaybackToggle::Started);
  EXPECT_DOUBLE_EQ(editor.playhead_ms, 3000);
}

TEST(EditorPlayback, WithATakeRecordingTheSecondPressEndsTheTakeInsteadOfPausing) {
  EditorState editor = bare_editor({session::testing::video_slice("s", 0, 10000)});
  editor.voice_over_take.emplace();
  EXPECT_EQ(toggle_playback(editor), PlaybackToggle::Started) << "a take without playback plays";
  EXPECT_EQ(toggle_playback(editor), PlaybackToggle::TakeToEnd);
  EXPECT_TRUE(editor.playing) << "the take's end stops playback, not the toggle";
  EXPECT_TRUE(editor.voice_over_take);
}

TEST(EditorPlayback, ListingTheMicrophonesOpensTheRecorderAndKeepsTheChoice) {
  EditorState editor = bare_editor();
  editor.chosen_microphone = audio::MicrophoneInfo{"gone", "Gone", false};
  platform::fake::FakeAudioDeviceService devices;
  refresh_capture_devices(editor, devices);
  EXPECT_TRUE(editor.voice_over_window_open);
  ASSERT_TRUE(editor.microphones);
  EXPECT_TRUE(editor.microphones->empty()) << "listed, and empty";
  EXPECT_EQ(editor.chosen_microphone->id, "gone");
}

TEST(UnitRect, ClampsSizeFirstThenPlace) {
  struct Case {
    project::Rect in;
    project::Rect out;
  };
  const std::vector<Case> cases = {
      {{0.2, 0.3, 0.01, 0.5}, {0.2, 0.3, 0.05, 0.5}},
      {{0.99, -0.2, 0.3, 1.4}, {0.7, 0, 0.3, 1}},
      {{0, 0, 1, 1}, {0, 0, 1, 1}},
      {{0.98, 0.5, 0.01, 2}, {0.95, 0, 0.05, 1}},
  };
  for (const Case& c : cases) {
    const project::Rect out = clamp_unit_rect(c.in);
    EXPECT_DOUBLE_EQ(out.x, c.out.x);
    EXPECT_DOUBLE_EQ(out.y, c.out.y);
    EXPECT_DOUBLE_EQ(out.width, c.out.width);
    EXPECT_DOUBLE_EQ(out.height, c.out.height);
  }
}

}  // namespace
}  // namespace kr::app
