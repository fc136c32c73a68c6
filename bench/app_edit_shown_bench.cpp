// From an edit to its frame on the editor's preview, on a 60 s 1080p60
// recording with a camera decoded in the background as the program does:
// a split at the playhead against the delete of the piece under the
// playhead, each timed from the command to the exact frame read back. The
// user has selected the piece and the picture has settled before the
// delete, as in the program, where the canvas then decodes the frame a
// delete would show ahead (`decode_ahead_for_delete`); the same delete
// without that step is measured beside them. Five rounds, each at times not
// shown before; the figures are medians. The goal: a delete at most 1.5
// times a split.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "bench_gpu.hpp"
#include "bench_rounds.hpp"
#include "engine/timeline.hpp"
#include "fixtures/recording_folder.hpp"
#include "project/package/tree_copy.hpp"
#include "session/background_decoder.hpp"
#include "session/package_create.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/testing/quiet_editor.hpp"
#include "app/editor/editor_state.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void give_up(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

fs::path made_package() {
  auto shared = test::shared_recording_folder(test::kMinuteOfFullHdRecording);
  if (!shared) give_up("no recording");
  const fs::path root = fs::temp_directory_path() / "kr_app_edit_shown_bench";
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (!project::copy_dir_recursive(*shared, root / "Display", project::ImportProgress{})) give_up("no copy");
  auto made = session::create_package(root / "Display", {.title = "Display", .projects_dir = root / "projects"});
  if (!made) give_up("no package");
  return made->path;
}

// The editor on the package, its decoders in the background; `settle`
// draws frames (each asked again on every repaint, as the window does)
// until the exact picture is shown.
class PreviewEditor {
 public:
  PreviewEditor() {
    session::EditSession session = bench::open_bench_session(made_package());
    session::session_decode_in_background(session, [this] {
      {
        std::lock_guard lock(mutex_);
        ++repaints_;
      }
      changed_.notify_all();
    });
    editor_ = app::testing::open_quiet_editor(std::move(session));
    if (!editor_->compositor) give_up("no compositor");
  }
  app::EditorState& editor() { return *editor_; }

  void frame() {
    app::EditorState& e = *editor_;
    if (!app::canvas_needs_render(e)) return;
    if (!app::render_canvas_frame(e) || !app::canvas_read_back(e)) give_up("no frame");
  }
  void settle() {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      const std::uint64_t seen = repaints();
      frame();
      if (!editor_->session.screen.awaiting_exact) return;
      wait_for_repaint(seen, std::chrono::milliseconds(200));
    }
    give_up("the exact frame never came");
  }
  std::uint64_t repaints() {
    std::lock_guard lock(mutex_);
    return repaints_;
  }
  void wait_for_repaint(std::uint64_t seen, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return repaints_ != seen; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t repaints_ = 0;
  app::EditorStatePtr editor_;
};

double milliseconds_of_edit(PreviewEditor& preview, void (*edit)(app::EditorState&)) {
  const auto start = Clock::now();
  edit(preview.editor());
  preview.settle();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Round `round`: the playhead at a time not shown before, a split there;
// then a piece of 3 s made around a later time, the playhead in it, the
// piece selected and deleted, once with the frame decoded ahead and once
// without. Undone after each timing.
void one_round(PreviewEditor& preview, int round, std::vector<double>& split, std::vector<double>& deleted,
               std::vector<double>& unprepared) {
  app::EditorState& e = preview.editor();
  const std::size_t steps = e.undo_history.size();
  const double base = 4000 + round * 9000.0;
  const auto undo_all = [&] {
    while (e.undo_history.size() > steps) app::editor_undo(e);
    e.redo_history.clear();
    e.selected_cut.reset();
  };

  e.playhead_ms = base + 333;
  preview.settle();
  split.push_back(milliseconds_of_edit(preview, app::split_at_playhead));
  undo_all();

  for (const bool ahead : {true, false}) {
    const double start = base + (ahead ? 1000 : 5000);
    for (const double at : {start, start + 3000}) {
      e.playhead_ms = at;
      app::split_at_playhead(e);
    }
    e.playhead_ms = start + 1117;
    preview.settle();
    e.selected_cut = e.session.segments[*engine::segment_index_at(e.session.segments, e.playhead_ms)].slice_index;
    if (ahead) {
      // The user's pause before the key: the frame decoded ahead arrives.
      const session::BackgroundDecoder& screen = *e.session.screen.background;
      const std::uint64_t published = screen.publications();
      app::decode_ahead_for_delete(e);
      const auto limit = Clock::now() + std::chrono::seconds(30);
      while (screen.publications() == published && Clock::now() < limit) {
        preview.wait_for_repaint(preview.repaints(), std::chrono::milliseconds(50));
      }
      if (screen.publications() == published) give_up("nothing was decoded ahead");
    }
    (ahead ? deleted : unprepared).push_back(milliseconds_of_edit(preview, app::delete_selection));
    undo_all();
    preview.settle();
  }
}

void BM_DeleteAgainstSplitToTheFrameShown(benchmark::State& state) {
  PreviewEditor preview;
  app::EditorState& e = preview.editor();
  // The key-frame strip made, as a while after opening.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!e.session.screen.background->strip().finished() && Clock::now() < deadline) {
    preview.wait_for_repaint(preview.repaints(), std::chrono::seconds(1));
  }
  for (auto _ : state) {
    std::vector<double> split, deleted, unprepared;
    for (int round = 0; round < 5; ++round) one_round(preview, round, split, deleted, unprepared);
    const double split_ms = bench::median(split);
    const double delete_ms = bench::median(deleted);
    state.counters["split_ms"] = split_ms;
    state.counters["delete_ms"] = delete_ms;
    state.counters["delete_not_decoded_ahead_ms"] = bench::median(unprepared);
    state.counters["delete_over_split"] = delete_ms / split_ms;
  }
}
BENCHMARK(BM_DeleteAgainstSplitToTheFrameShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
