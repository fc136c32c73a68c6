// The editor's timeline and insert commands on the one-hour package (300
// slices, 300 zooms, 200 titles, 40 voice-overs, detached audio clips, music
// in three parts, 30 chapters, 3,000 clicks) opened in the editor, each set
// against `editor_after_edit` alone in the same run: every command pays
// that refresh once, so the ratio shows what the command adds. Each command
// runs five times, each time beside one refresh alone and undone outside the
// timing; the figures are medians (the ratio the largest of the commands'
// median ratios). The goal: the slowest command at most 1.5 times the
// refresh and under one 60 fps frame (16.7 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench_hour_package.hpp"
#include "bench_rounds.hpp"
#include "audio/audio_decoders.hpp"
#include "engine/audio_lanes.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/timeline/insert_commands.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/editor/editor_state.hpp"

namespace {

using namespace kr;

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr_edit_commands_bench");
  return *editor;
}

project::Scene& scene_of(app::EditorState& editor) { return editor.session.package.project.scenes.front(); }

void clear_selection(app::EditorState& editor) {
  editor.selected_zoom.reset();
  editor.selected_mask.reset();
  editor.selected_chapter.reset();
  editor.selected_layer_item.reset();
  editor.selected_audio_clip.reset();
  editor.selected_music_clip.reset();
  editor.selected_voice_over.reset();
  editor.selected_cut.reset();
}

// The middle of the recording's piece `n` on the output timeline, counting
// pieces only.
double middle_of_piece(const app::EditorState& editor, std::size_t n) {
  for (const engine::Segment& segment : editor.session.segments) {
    if (segment.held || segment.length_ms() < 100) continue;
    if (n-- == 0) return (segment.output_start_ms + segment.output_end_ms) / 2;
  }
  return 0;
}

struct Command {
  std::string name;
  std::function<void(app::EditorState&)> run;
};

std::vector<Command> commands(app::EditorState& editor) {
  const project::Scene& scene = scene_of(editor);
  const auto audio = *project::read_scene_audio_clips(scene);
  const auto music = engine::project_music_clips(editor.session.package.project, editor.session.segments);
  const auto takes = engine::voice_over_placements(scene, editor.session.segments);
  const auto chapters = project::read_scene_chapters(scene.extra, scene.id);
  const auto tracks = project::read_scene_tracks(scene);
  const project::AudioClip clip = audio[audio.size() / 2];
  const project::MusicClip part = music[1];
  const engine::VoiceOverPlacement take = takes[takes.size() / 2];
  const std::string chapter = chapters[chapters.size() / 2].id;
  const std::string zoom = scene.zooms[scene.zooms.size() / 2].id;
  const std::string title = tracks.front().clips[tracks.front().clips.size() / 2].id;
  const double split_at = middle_of_piece(editor, 150);
  const double clip_middle = (clip.outputStartMs + project::audio_clip_output_end(clip)) / 2;
  return {
      {"split_recording", [=](app::EditorState& e) { e.playhead_ms = split_at; app::split_at_playhead(e); }},
      {"split_music", [=](app::EditorState& e) { app::split_music_at_playhead(e, part.id, part.outputStartMs + part.durationMs / 2); }},
      {"split_audio_to_new_layer", [=](app::EditorState& e) { app::split_audio_clip_at_playhead(e, clip.id, clip_middle, true); }},
      {"split_voice_over", [=](app::EditorState& e) { app::split_voice_over_at_playhead(e, take.id, (take.output_start_ms + take.output_end_ms) / 2); }},
      {"delete_chapter", [=](app::EditorState& e) { e.selected_chapter = chapter; app::delete_selection(e); }},
      {"delete_music_clip", [=](app::EditorState& e) { e.selected_music_clip = part.id; app::delete_selection(e); }},
      {"delete_voice_over", [=](app::EditorState& e) { e.selected_voice_over = take.id; app::delete_selection(e); }},
      {"delete_audio_clip", [=](app::EditorState& e) { e.selected_audio_clip = clip.id; app::delete_selection(e); }},
      {"delete_zoom", [=](app::EditorState& e) { e.selected_zoom = zoom; app::delete_selection(e); }},
      {"delete_layer_item", [=](app::EditorState& e) { e.selected_layer_item = title; app::delete_selection(e); }},
      {"delete_cut", [=](app::EditorState& e) { e.selected_cut = 150; app::delete_selection(e); }},
      {"move_voice_over_down", [=](app::EditorState& e) { app::move_item_to_adjacent_layer(e, "vo:" + take.id, +1); }},
      {"set_clip_speed", [=](app::EditorState& e) { app::set_clip_speed(e, clip.id, 2); }},
      {"remove_background_music", [](app::EditorState& e) { app::remove_background_music(e); }},
      {"insert_title", [=](app::EditorState& e) { e.playhead_ms = split_at; app::run_insert_command(e, app::InsertEntry::TitleOverVideo); }},
      {"insert_title_card", [=](app::EditorState& e) { e.playhead_ms = split_at; app::run_insert_command(e, app::InsertEntry::TitleCard); }},
      {"insert_transition", [=](app::EditorState& e) { e.playhead_ms = split_at; app::run_insert_command(e, app::InsertEntry::Transition); }},
      {"insert_automatic_zooms", [](app::EditorState& e) { app::run_insert_command(e, app::InsertEntry::AutomaticZooms); }},
  };
}

// Puts the editor back as it was before `run`: the step undone, nothing
// selected, and the decodes that the changed sound started finished, so that
// they do not run beside the next timing.
void undo_and_clear(app::EditorState& editor, std::size_t steps_before) {
  while (editor.undo_history.size() > steps_before) app::editor_undo(editor);
  editor.redo_history.clear();
  clear_selection(editor);
  audio::wait_for_audio_decodes(std::chrono::seconds(60));
}

void BM_SlowestCommandAgainstTheRefresh(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const std::vector<Command> all = commands(editor);
  const double playhead = editor.playhead_ms;
  audio::wait_for_audio_decodes(std::chrono::seconds(60));
  for (auto _ : state) {
    std::vector<double> refresh;
    double slowest_ms = 0, slowest_ratio = 0;
    for (const Command& command : all) {
      // Each round times the command and the refresh alone one after the
      // other, so that both see the same load on the machine.
      const std::size_t steps = editor.undo_history.size();
      const bench::RoundTimes times = bench::alternating_rounds(
          5, [&] { command.run(editor); }, [&] { app::editor_after_edit(editor); },
          [&] {
            undo_and_clear(editor, steps);
            editor.playhead_ms = playhead;
          });
      const double ms = bench::median(times.ours) * 1000;
      state.counters[command.name + "_ms"] = ms;
      refresh.insert(refresh.end(), times.direct.begin(), times.direct.end());
      slowest_ms = std::max(slowest_ms, ms);
      slowest_ratio = std::max(slowest_ratio, bench::median(times.ratios));
    }
    state.counters["after_edit_ms"] = bench::median(refresh) * 1000;
    state.counters["slowest_ms"] = slowest_ms;
    state.counters["slowest_ratio"] = slowest_ratio;
  }
}
BENCHMARK(BM_SlowestCommandAgainstTheRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
