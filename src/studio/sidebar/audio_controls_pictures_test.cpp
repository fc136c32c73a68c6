// The editor's audio controls (voice-over take rows, audio clip rows,
// narration controls, transcription rows) drawn by the real OpenGL back end
// over an open project: on SDL's offscreen driver against the committed
// goldens (every control enabled and disabled, the language rows ticked and
// not, and two disabled controls under the pointer with their hover texts),
// and in a window on the test's X server, where an xdotool click on "Move to
// playhead" moves the take. This run's pictures stay in the build folder
// ("audio_controls/", "screenshots/"); KR_WRITE_GOLDEN=1 writes the goldens
// anew (look at them first).

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "project/timeline/voice_settings.hpp"
#include "app/captions/transcription_stage.hpp"
#include "app/voice_over/audio_clip_actions.hpp"
#include "app/voice_over/take_commands.hpp"
#include "app/testing/voice_over_test_support.hpp"
#include "studio/narration/narration_controls.hpp"
#include "studio/narration/transcription_rows.hpp"
#include "studio/sidebar/job_status_line.hpp"
#include "studio/voice_over/audio_clip_rows.hpp"
#include "studio/voice_over/take_rows.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using ui::gallery::GalleryWindow;
using ui::gallery::Page;
using ui::gallery::Pointer;

constexpr int kWidth = 1000;
constexpr int kHeight = 720;
const fs::path kGoldens = fs::path(KR_SOURCE_DIR) / "tests/ui_gallery/golden";

ImVec2 centre(const ui::Response& r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

// Every control in its states, over the fixture's project with the playhead
// at 10 s. The controls answer as they would in the sidebar; the page keeps
// what they occupied for the pointer and the clicks.
struct AudioControlsPage {
  AudioControlsPage() {
    f.editor().playhead_ms = 10000;
    app::select_voice_over(f.editor(), "m");
    idle.package_folder = f.shell.folder.path();
    idle.voice = "el_eric";
    (void)library::begin_narration_job(busy, library::NarrationActivity::Reading);
  }

  void draw() {
    column({16, 12}, 440, [&] {
      ui::field_label("Voice-over take");
      const project::VoiceOver& revoiced = f.take_of("b2");
      enhanced_take_row(app::enhanced_take_label(revoiced), ui::widget_colours().muted_text,
                        project::voice_over_original_file(revoiced), f.editor(), "b2");
      const project::VoiceOver& cleaned = f.take_of("a");
      enhanced_take_row(app::enhanced_take_label(cleaned), ui::widget_colours().muted_text,
                        project::voice_over_original_file(cleaned), f.editor(), "a");
      // The playhead inside one take and past another.
      move = voice_over_action_row({.output_start_ms = 9000, .output_end_ms = 11000}, f.editor(), "m").move;
      split_off = voice_over_action_row({.output_start_ms = 1000, .output_end_ms = 2000}, f.editor(), "m").split;
      ui::field_label("Audio clip");
      audio_clip_action_row(f.editor(), "c1");
      ImGui::TextUnformatted(app::audio_clip_layer_label(0).c_str());
      audio_clip_layer_buttons(f.editor(), "c0", 0);
      ImGui::TextUnformatted(app::audio_clip_layer_label(2).c_str());
      audio_clip_layer_buttons(f.editor(), "c1", 2);
      ui::field_label("Transcription");
      std::uint8_t base = 0;
      std::string detect;
      transcription_settings_rows(true, base, detect);
    });
    column({484, 12}, 240, [&] {
      ui::field_label("Narration");
      read_script_button(true, 65250, {}, "Hello.", idle, idle_job);
      read_script_button(false, 0, {}, " ", idle, idle_job);
      read_all_takes_button(true, "Eric", {}, idle, idle_job);
      read_all_takes_button(false, "Eric", {}, idle, busy);
      read_again_button(true, "el_eric", "Hello again.", pending);
      again_off = read_again_button(false, "el_eric", "Hello.", pending);
      remove_voice_model_button(true);
      remove_voice_model_button(false);
      ui::field_label("While transcribing");
      std::uint8_t small = 1;
      std::string german = "de";
      transcription_settings_rows(false, small, german);
    });
    column({744, 12}, 240, [&] {
      ui::field_label("Language");
      narration_language_menu("de");
      ui::field_label("Progress");
      job_status_line(app::transcription_stage_text(speech::TranscriptionDownloading{{73'400'320, 147'951'465}}), false);
      job_status_line(app::transcription_stage_text(speech::TranscriptionDownloading{{73'400'320, std::nullopt}}), false);
      job_status_line(app::transcription_stage_text(speech::TranscriptionPreparing{}), false);
      job_status_line(app::transcription_stage_text(speech::TranscriptionTranscribing{40, 0, 1}), false);
      job_status_line(app::transcription_stage_text(speech::TranscriptionTranscribing{40, 1, 3}), false);
    });
  }

  static void column(ImVec2 at, float width, const std::function<void()>& body) {
    ImGui::SetCursorScreenPos(at);
    ImGui::PushID(static_cast<int>(at.x));
    ImGui::BeginChild("column", {width, kHeight - 24}, false, ImGuiWindowFlags_NoScrollbar);
    body();
    ImGui::EndChild();
    ImGui::PopID();
  }

  app::testing::VoiceOverEditor f;
  NarrationReading idle;
  library::NarrationJob idle_job;
  library::NarrationJob busy;
  std::optional<library::PendingRead> pending;
  ui::Response move, split_off, again_off;
};

struct Shot {
  const char* name;
  std::function<Pointer(const AudioControlsPage&)> pointer;
};

const std::vector<Shot> kShots = {
    {"audio-controls", [](const AudioControlsPage&) { return Pointer{}; }},
    {"audio-controls-read-again-off",
     [](const AudioControlsPage& p) { return Pointer{centre(p.again_off), false}; }},
    {"audio-controls-split-off", [](const AudioControlsPage& p) { return Pointer{centre(p.split_off), false}; }},
};

TEST(AudioControlsPictures, MatchTheGoldensOnTheOffscreenDriver) {
  auto window = GalleryWindow::open("offscreen");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  AudioControlsPage page;
  (*window)->draw([&] { page.draw(); }, {});
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.name);
    const Page picture = (*window)->capture(shot.name, kWidth, kHeight, [&] { page.draw(); }, shot.pointer(page));
    const auto matched = ui::gallery::check_golden(picture, kGoldens / (std::string(shot.name) + ".png"),
                                                   fs::current_path() / "audio_controls" / (std::string(shot.name) + ".png"));
    EXPECT_TRUE(matched) << matched.error().text();
  }
  // Drawing the page changed nothing.
  EXPECT_TRUE(page.f.editor().undo_history.empty());
}

void xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(AudioControlsLive, AClickOnTheScreenMovesTheTakeToThePlayhead) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  AudioControlsPage page;
  // The test GPU of the fixture took DISPLAY away; the window needs it back.
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto body = [&] { page.draw(); };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);

  ASSERT_DOUBLE_EQ(page.f.take_of("m").sourceStartMs, 5000);
  const auto [x, y] = (*window)->position();
  const ImVec2 at = centre(page.move);
  const int mx = x + static_cast<int>(at.x);
  const int my = y + static_cast<int>(at.y);
  xdotool("mousemove --sync " + std::to_string(mx + 3) + " " + std::to_string(my) + " mousemove --sync " +
          std::to_string(mx) + " " + std::to_string(my) + " click 1");
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (page.f.editor().undo_history.empty() && std::chrono::steady_clock::now() < deadline) {
    (*window)->draw_with_desktop_input(body);
  }
  ASSERT_EQ(page.f.editor().undo_history.size(), 1u) << "the click never arrived";
  // Output 10 s shows source 12 s.
  EXPECT_DOUBLE_EQ(page.f.take_of("m").sourceStartMs, 12000);

  const auto screen = platform::x11_screenshot_service(services.display);
  auto shot = (*window)->screenshot("audio-controls-on-screen", kWidth, kHeight, body, *screen);
  ASSERT_TRUE(shot.has_value()) << shot.error().text();
  fs::create_directories(fs::current_path() / "screenshots");
  ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  if (ui::gallery::writing_goldens()) return;
  // The same page as offscreen, the pointer resting where it clicked.
  const auto matched = ui::gallery::check_golden(*shot, kGoldens / "audio-controls.png",
                                                 fs::current_path() / "screenshots" / "audio-controls-compared.png");
  EXPECT_TRUE(matched) << matched.error().text();
}

}  // namespace
}  // namespace kr::studio
