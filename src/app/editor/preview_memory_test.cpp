// A long session of play and scrub on the preview of a 60 s 1080p60
// recording with a camera, decoded in the background as the program does:
// after a warm-up the resident memory stays within a bound.

#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/canvas_rules.hpp"
#include "app/testing/quiet_editor.hpp"
#include "app/editor/editor_state.hpp"
#include "core/testing/watched.hpp"
#include "render/readback.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/background_decoder.hpp"
#include "session/package_test_support.hpp"

namespace kr::app {
namespace {

using Clock = std::chrono::steady_clock;

const test::RecordingSpec& kLongRecording = test::kMinuteOfFullHdRecording;

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

double megabytes(std::size_t bytes) { return double(bytes) / (1 << 20); }

// The canvas's frame step without a window: renders when the picture is
// stale and reads it back (a frame late while playing), giving the pixels
// back as the window does once shown.
void canvas_frame(EditorState& editor) {
  if (!canvas_needs_render(editor)) return;
  ASSERT_TRUE(render_canvas_frame(editor)) << (editor.notice ? editor.notice->text : "");
  auto read = canvas_read_back(editor);
  ASSERT_TRUE(read) << read.error().text();
  if (*read && editor.canvas.ring) editor.canvas.ring->buffers()->give_back(std::move((*read)->pixels));
}

class PreviewSession {
 public:
  PreviewSession() {
    auto session = session::open_package(session::testing::write_package(folder / "Long.kestrova", kLongRecording),
                                         render::testing::test_gpu());
    EXPECT_TRUE(session) << session.error().chain();
    if (!session) return;
    session::session_decode_in_background(*session, [this] { repaints.change([](int& n) { ++n; }); });
    editor_ = testing::open_quiet_editor(std::move(*session));
  }
  EditorState& editor() { return *editor_; }

  void play(int frames) {
    EditorState& e = editor();
    e.playing = true;
    for (int i = 0; i < frames; ++i) {
      e.playhead_ms += 1000.0 / 60;
      if (e.playhead_ms >= e.timeline_end_ms()) e.playhead_ms = 0;
      canvas_frame(e);
    }
    e.playing = false;
    canvas_frame(e);
  }
  // A drag of the playhead from a random time on, at about 2 s of video per
  // second, then the release and its exact frame.
  void scrub(int steps) {
    EditorState& e = editor();
    e.playhead_ms = std::uniform_real_distribution<double>(0, e.timeline_end_ms() - 5000)(random_);
    e.session.scrubbing = true;
    for (int i = 0; i < steps; ++i) {
      e.playhead_ms += 2000.0 / 60;
      canvas_frame(e);
    }
    e.session.scrubbing = false;
    e.rendered_preview_time.reset();
    settle();
  }
  // Draws frames until the exact picture is shown.
  void settle() {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    EditorState& e = editor();
    do {
      const int before = repaints.get();
      canvas_frame(e);
      if (!e.session.screen.awaiting_exact) return;
      repaints.wait_until([&](int n) { return n != before; }, std::chrono::milliseconds(200));
    } while (Clock::now() < deadline);
    ADD_FAILURE() << "the exact frame never came";
  }

  session::testing::SessionFolder folder;
  test::Watched<int> repaints;

 private:
  std::mt19937 random_{155};
  EditorStatePtr editor_;
};

TEST(PreviewMemory, PlayAndScrubKeepTheResidentMemoryFlat) {
  PreviewSession preview;
  EditorState& editor = preview.editor();
  ASSERT_TRUE(editor.compositor) << editor.compositor_error.value_or("");
  const auto round = [&] {
    preview.play(90);
    preview.scrub(30);
    preview.scrub(30);
  };
  // The resident memory after each round moves with the frames in flight:
  // the first rounds after the warm-up are compared with the last ones. The
  // kept frames, decoders and the allocator's per-thread pools fill over the
  // first five or six rounds (about 40 MB, more on a busy machine), then
  // hold; a leak goes on growing round after round.
  for (int i = 0; i < 5; ++i) round();
  std::vector<double> sizes;
  for (int i = 0; i < 9; ++i) {
    round();
    sizes.push_back(megabytes(resident_bytes()));
  }
  const auto mean = [](auto begin, auto end) { return std::accumulate(begin, end, 0.0) / double(end - begin); };
  const double early = mean(sizes.begin(), sizes.begin() + 3);
  const double late = mean(sizes.end() - 3, sizes.end());
  std::string figures;
  for (double size : sizes) figures += " " + std::to_string(int(size));
  EXPECT_LT(late - early, 50.0) << "resident MB after each round:" << figures;
  std::printf("resident MB after each round:%s\n", figures.c_str());
}

}  // namespace
}  // namespace kr::app
