// The voice-over recorder over the canvas in a real window on the test's X
// server, recording from the test sound server's pipe microphone: the tool
// opens the bar (xdotool), its meter follows the pipe, and takes are started
// and ended by the commands behind Record and Stop, in a plain frame standing
// in for the editor's, which also ends a take once playback stops. The idle, recording, silent and too-loud bars are read off
// the screen into "screenshots/voice-over-*.png".

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "engine/timeline.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "recording/testing/pipe_microphone.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/voice_over/voice_over_takes.hpp"
#include "app/editor/voice_over_window.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "studio/live_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::xdotool;
using ui::gallery::GalleryWindow;

constexpr float kRowBottom = 38;  // the crop and view row above the canvas area

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

class RecorderLive {
 public:
  RecorderLive(GalleryWindow& window, app::EditorState& editor, const platform::ScreenshotService& screen)
      : window_(window), editor_(editor), screen_(screen) {}

  const app::PointRect region{0, 0, 1000, 700};
  const app::PointRect area{0, kRowBottom, 1000, 700 - kRowBottom};

  // The stand-in editor frame: the canvas, Space and Ctrl+Z, and the take
  // ended once playback stops.
  void frame() {
    editor_canvas(editor_, region);
    if (key_pressed(ImGuiKey_Space) && editor_.voice_over_take) app::add_voice_over_take(editor_);
    if (ImGui::GetIO().KeyCtrl && key_pressed(ImGuiKey_Z)) app::editor_undo(editor_);
    app::end_voice_over_take_if_stopped(editor_);
  }
  std::function<void()> drawer() {
    return [this] { frame(); };
  }
  bool frames_until(const std::function<bool()>& done) {
    return testing::desktop_frames_until(window_, drawer(), done);
  }
  void frames_for(std::chrono::milliseconds length) {
    const auto until = Clock::now() + length;
    frames_until([&] { return Clock::now() >= until; });
  }
  void shoot(const char* name) {
    auto page = window_.screenshot(name, static_cast<int>(region.width), static_cast<int>(region.height), drawer(),
                                   screen_);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  }
  void click(float x, float y) {
    const auto [wx, wy] = window_.position();
    const std::string to = std::to_string(wx + static_cast<int>(x)) + " " + std::to_string(wy + static_cast<int>(y));
    xdotool("mousemove --sync " + to);
    window_.draw_with_desktop_input(drawer());
    window_.draw_with_desktop_input(drawer());
    // Held for a few frames, as a hand holds the button.
    xdotool("mousedown 1");
    for (int i = 0; i < 3; ++i) window_.draw_with_desktop_input(drawer());
    xdotool("mouseup 1");
  }
  // Records from Record to Stop, with `feed` asked for what the
  // pipe plays from the take's start; the screenshot `name` is taken after
  // `shoot_after`.
  void record(const std::function<void(recording::test::PipeMicrophone&)>& feed, std::chrono::milliseconds length,
              const char* name, std::chrono::milliseconds shoot_after) {
    // The take starts as Record's click starts it (the bar's own click is
    // the headless tests'; here the press does not reach the bar, see the
    // report).
    app::start_voice_over_recording(editor_);
    ASSERT_TRUE(editor_.voice_over_take.has_value()) << (editor_.notice ? editor_.notice->text : "no notice");
    microphone_.reset();  // a feed of its own for the take's stream
    microphone_ = std::make_unique<recording::test::PipeMicrophone>(pipe_);
    feed(*microphone_);
    const auto from = Clock::now();
    frames_for(shoot_after);
    shoot(name);
    frames_until([&] { return Clock::now() >= from + length; });
    app::add_voice_over_take(editor_);  // as Space or Stop ends it
    ASSERT_FALSE(editor_.voice_over_take);
  }

  std::string pipe_;
  std::unique_ptr<recording::test::PipeMicrophone> microphone_;

 private:
  GalleryWindow& window_;
  app::EditorState& editor_;
  const platform::ScreenshotService& screen_;
};

// The fields of a 44-byte WAV header, and the count of samples at or above
// half the tone's level.
struct WavFacts {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::size_t samples = 0;
  std::size_t loud = 0;
};

WavFacts wav_facts(const fs::path& file) {
  const auto bytes = core::read_file(file);
  if (!bytes || bytes->size() < 44) return {};
  WavFacts facts;
  std::memcpy(&facts.channels, bytes->data() + 22, 2);
  std::memcpy(&facts.rate, bytes->data() + 24, 4);
  std::memcpy(&facts.bits, bytes->data() + 34, 2);
  facts.samples = (bytes->size() - 44) / 2;
  for (std::size_t i = 0; i < facts.samples; ++i) {
    std::int16_t v = 0;
    std::memcpy(&v, bytes->data() + 44 + 2 * i, 2);
    facts.loud += std::abs(int(v)) >= 8000;
  }
  return facts;
}

TEST(VoiceOverRecorderLive, RecordsAToneFromThePipeAndWarnsOfSilenceAndClipping) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::AgentEditorFixture f;
  app::EditorState& editor = f.editor();
  test::ScopedUserFolders users(f.folder / "user");
  editor.chosen_microphone = audio::MicrophoneInfo{"kr_pipe", "Pipe", false};
  editor.playhead_ms = 1000;
  testing::CanvasLiveWindow live_window(services.display, editor);
  ASSERT_TRUE(live_window.ok()) << live_window.error();
  auto* const window = &live_window.window();
  const auto* const screen = &live_window.screen();
  RecorderLive live(**window, editor, *screen);
  live.pipe_ = services.pulse_pipe;
  live.microphone_ = std::make_unique<recording::test::PipeMicrophone>(services.pulse_pipe);
  ASSERT_TRUE(live.microphone_->ok());
  live.microphone_->tone(Clock::now(), 60s);
  ASSERT_TRUE(live.frames_until([&] { return editor.canvas.texture.id() != 0; }));

  // The voice-over tool opens the bar; its meter moves with the pipe's tone.
  const app::ToolBarLayout layout = app::canvas_tool_bar_layout(live.area);
  live.click(layout.strip.x + 28, layout.strip.y + 10 + 5 * 48 + 20);
  ASSERT_TRUE(live.frames_until([&] { return editor.voice_over_window_open; }));
  ASSERT_TRUE(live.frames_until([&] {
    return std::any_of(editor.meter_history.begin(), editor.meter_history.end(), [](float v) { return v > 0.5f; });
  })) << "the meter never moved";
  EXPECT_EQ(app::voice_over_window_centre(live.area, app::voice_over_window_place(editor)),
            (app::PointPos{500, kRowBottom + 30}));
  live.shoot("voice-over-idle");

  // A 2 s tone, recorded from the playhead.
  const double anchor = engine::timeline_source_time(editor.session.segments, editor.playhead_ms).value_or(-1);
  const std::size_t before = editor.session.package.project.scenes.front().voiceOvers.size();
  live.record([](recording::test::PipeMicrophone& m) { m.tone(Clock::now() + 300ms, 2s); }, 2600ms,
              "voice-over-recording", 1500ms);
  ASSERT_EQ(editor.notice ? editor.notice->text : "", "Added voice-over");
  const auto& takes = editor.session.package.project.scenes.front().voiceOvers;
  ASSERT_EQ(takes.size(), before + 1);
  EXPECT_EQ(takes.back().sourceStartMs, anchor);
  const fs::path file = editor.package_path() / "voiceovers" / takes.back().fileName;
  EXPECT_EQ(takes.back().fileName.rfind("voiceover-", 0), 0u);
  const WavFacts facts = wav_facts(file);
  EXPECT_EQ(facts.channels, 1);
  EXPECT_EQ(facts.bits, 16);
  EXPECT_EQ(facts.rate, 48000u);
  // About 2 s of tone (a sine at 0.5 reaches 8000 in about 2/3 of its samples).
  EXPECT_NEAR(double(facts.loud) / 48000.0 / 0.66, 2.0, 0.25);
  EXPECT_GE(facts.samples, 2 * 48000u);

  // Ctrl+Z removes the take; the file stays.
  app::editor_undo(editor);
  ASSERT_EQ(editor.session.package.project.scenes.front().voiceOvers.size(), before);
  EXPECT_TRUE(fs::is_regular_file(file));

  // A silent take is kept with its warning; the bar says so after 2 s.
  live.record([](recording::test::PipeMicrophone&) {}, 2600ms, "voice-over-silent", 2300ms);
  EXPECT_EQ(editor.notice ? editor.notice->text.rfind("Voice-over is silent: Pipe sent no voice", 0) : 1, 0u)
      << (editor.notice ? editor.notice->text : "no notice");

  // A clipping square: the bar warns while it lasts; the take is distorted.
  live.record([](recording::test::PipeMicrophone& m) { m.tone(Clock::now(), 3s); m.square(Clock::now() + 200ms, 1500ms); },
              2000ms, "voice-over-too-loud", 1200ms);
  EXPECT_EQ(editor.notice ? editor.notice->text.rfind("Added voice-over, but it is distorted: Pipe", 0) : 1, 0u)
      << (editor.notice ? editor.notice->text : "no notice");
  EXPECT_TRUE(editor.voice_over_window_open) << "the bar stays after a take";
}

}  // namespace
}  // namespace kr::studio
