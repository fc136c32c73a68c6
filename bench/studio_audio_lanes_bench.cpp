// One frame of the timeline panel on the one-hour project (300 slices, the
// microphone detached into clips, 40 takes, music in three parts), 1,600 px
// wide, with its audio lanes drawing every box, label, handle and waveform
// (the takes' and music's decoded audio and the microphone's peaks in the
// player's caches), beside the same panel with the audio items removed and
// an empty Dear ImGui frame in the same run; at the fit and at 400 px/s
// scrolled to the middle. Medians of five repetitions; the goal: the lanes
// under 2 ms of a 60 fps frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

#include "app/editor/editor_state.hpp"
#include "app/timeline/waveform.hpp"
#include "audio/audio_decoders.hpp"
#include "audio/audio_player.hpp"
#include "engine/audio_lanes.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

constexpr float kPanelWidth = 1600;

// `seconds` of 48 kHz stereo, louder and quieter by turns.
media::DecodedAudio decoded(double seconds) {
  auto samples = std::make_shared<std::vector<float>>(static_cast<std::size_t>(seconds * 48000) * 2);
  for (std::size_t i = 0; i < samples->size(); ++i) (*samples)[i] = static_cast<float>(i % 4801) / 4801.0f;
  return {std::move(samples), 48000, 2};
}

session::EditSession hour_session(bool with_audio) {
  session::EditSession session;
  session.package.project = test::one_hour_project();
  project::Scene& scene = session.package.project.scenes.front();
  session.segments = engine::timeline_segments(scene.slices);
  if (with_audio) {
    session.sources.microphone_pieces = {session::AudioPiece{"microphone.wav"}};
  } else {
    scene.voiceOvers.clear();
    scene.extra.swap_remove("krAudioClips");
    scene.extra.swap_remove("krMusicClips");
    session.package.project.config.audio.backgroundAudioFileName.reset();
  }
  return session;
}

// Every take and music file decoded (sharing one buffer each), and the
// microphone's peaks made, as after the editor's decoders ran.
void fill_audio_caches(app::EditorState& editor) {
  const media::DecodedAudio take = decoded(20);
  const media::DecodedAudio music = decoded(180);
  const project::Project& project = editor.session.package.project;
  std::lock_guard lock(editor.audio.player->mutex);
  for (const engine::VoiceOverPlacement& p : engine::voice_over_placements(project.scenes.front(), editor.session.segments)) {
    editor.audio.player->state.voice_over_cache[audio::voice_over_key(p.file_name, p.boost_db)] = take;
  }
  for (const project::MusicClip& clip : engine::project_music_clips(project, editor.session.segments)) {
    editor.audio.player->state.music_cache[clip.fileName.value_or(*project.config.audio.backgroundAudioFileName)] = music;
  }
  // 3945 s of recording at 48 kHz, one peak per 256 frames.
  editor.timeline.waveform_cache = app::waveform_of_peaks(std::vector<float>(std::size_t{3945} * 48000 / 256, 0.5f), 48000);
}

void BM_EmptyImGuiFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({kPanelWidth, 900});
  for (auto _ : state) benchmark::DoNotOptimize(imgui.frame([] {}));
}
BENCHMARK(BM_EmptyImGuiFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Arg 0: with the audio items (1) or without (0); arg 1: zoomed to 400 px/s.
void BM_TimelinePanelWithAudioLanes(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({kPanelWidth, 900});
  const bool with_audio = state.range(0) != 0;
  const bool zoomed = state.range(1) != 0;
  app::EditorState editor(hour_session(with_audio));
  editor.playhead_ms = 1800000;
  if (with_audio) fill_audio_caches(editor);
  imgui.frame([&] { studio::editor_timeline_panel(editor); });  // fits, makes the peaks
  if (zoomed) {
    editor.timeline.px_per_second = 400;
    editor.timeline.scroll_x = 1800 * 400;
  }
  imgui.frame([&] { studio::editor_timeline_panel(editor); });
  for (auto _ : state) imgui.frame([&] { studio::editor_timeline_panel(editor); });
  state.SetLabel(std::string(with_audio ? "audio lanes" : "no audio") + (zoomed ? ", 400 px/s" : ", fit"));
}
BENCHMARK(BM_TimelinePanelWithAudioLanes)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
