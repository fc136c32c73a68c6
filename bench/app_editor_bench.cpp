// The editor's edit road on a large project over an hour of recording: 3600
// slices and zooms, a text track of 3600 clips and an hour of pointer input.
// The undo step is set against a bare copy of the project, the end of a
// gesture that changed nothing against the two copies and one comparison it
// stands for, and whole commands (an edit with its undo step and refresh, and
// an undo) against the 16.7 ms of one frame at 60 frames per second. Each
// figure is the median of five rounds of one run.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_projects.hpp"
#include "bench_sessions.hpp"
#include "bench_rounds.hpp"
#include "project/config/config.hpp"
#include "session/edit_session.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "app/editor/undoable_edits.hpp"

namespace {

using namespace kr;

// The editor on the hour, refreshed once, with an empty history.
app::EditorState& hour_editor() {
  static app::EditorState editor(bench::hour_session());
  static const bool refreshed = [] {
    app::editor_after_edit(editor);
    return true;
  }();
  benchmark::DoNotOptimize(refreshed);
  editor.undo_history.clear();
  editor.redo_history.clear();
  return editor;
}

void report(benchmark::State& state, const bench::RoundTimes& times, const char* ours, const char* direct) {
  state.counters[ours] = bench::median(times.ours) * 1000;
  state.counters[direct] = bench::median(times.direct) * 1000;
  state.counters["ratio"] = bench::median(times.ratios);
}

void BM_UndoStepAgainstACopy(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const project::Project& project = editor.session.package.project;
  std::optional<project::Project> copy;
  bench::RoundTimes times;
  for (auto _ : state) {
    times = bench::alternating_rounds(
        5, [&] { app::push_undo_step(editor); }, [&] { copy.emplace(project); },
        [&] {
          editor.undo_history.clear();
          copy.reset();
        });
  }
  report(state, times, "undo_step_ms", "copy_ms");
}
BENCHMARK(BM_UndoStepAgainstACopy)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UnchangedGestureAgainstTwoCopiesAndAComparison(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const project::Project& project = editor.session.package.project;
  std::optional<project::Project> before = project;
  bench::RoundTimes times;
  for (auto _ : state) {
    times = bench::alternating_rounds(
        5, [&] { app::commit_project_edit(editor, std::move(*before)); },
        [&] {
          project::Project after = project;
          project::Project start = project;
          benchmark::DoNotOptimize(project::projects_identical(start, after));
        },
        [&] { before = project; });
  }
  if (!editor.undo_history.empty()) state.SkipWithError("an unchanged gesture recorded a step");
  report(state, times, "commit_ms", "two_copies_and_compare_ms");
}
BENCHMARK(BM_UnchangedGestureAgainstTwoCopiesAndAComparison)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeCommands(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  std::vector<double> commands, undos;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      commands.push_back(bench::seconds_of([&] { app::set_clip_transition(editor, round % 2 ? "crossfade" : "blur", 1); }));
      undos.push_back(bench::seconds_of([&] { app::editor_undo(editor); }));
    }
  }
  if (!editor.undo_history.empty()) state.SkipWithError("the undos did not take the commands back");
  state.counters["command_ms"] = bench::median(commands) * 1000;
  state.counters["undo_ms"] = bench::median(undos) * 1000;
  state.counters["frame_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_WholeCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
