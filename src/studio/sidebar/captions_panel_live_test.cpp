// The Captions tab in a real window on the test's X server, driven as a user
// does with xdotool: Generate starts a transcription with the tiny model,
// the running job shows its progress and Cancel, the result line and the
// style section follow, and the export writes WebVTT to a name ending in
// .VTT. Each header state is read off the screen ("screenshots/captions-*.png").

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <utility>

#include "app/captions/transcription_job.hpp"
#include "app/testing/tiny_whisper_model.hpp"
#include "app/captions/transcription_stage.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/fake/dialogs.hpp"
#include "platform/testing/services.hpp"
#include "project/editing/voice_overs.hpp"
#include "studio/live_test_support.hpp"
#include "studio/sidebar/captions_panel.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::IdPart;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::xdotool;
using ui::gallery::GalleryWindow;

constexpr float kVisibleHeight = 700;

class CaptionsLive : public ::testing::Test {
 protected:
  void shoot(const char* name) {
    auto page = window->screenshot(name, 380, static_cast<int>(kVisibleHeight), body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  }
  bool frames_until(const std::function<bool()>& done) { return testing::desktop_frames_until(*window, body, done); }
  // Clicks the middle of the panel's item `label` once the pointer is on it.
  ::testing::AssertionResult click(const char* label) {
    const ImGuiID id = inspector_item_id({"captions-panel", label});
    const std::optional<ImRect> rect = inspector_item_rect(id, [&] { window->draw_with_desktop_input(body); });
    if (!rect) return ::testing::AssertionFailure() << label << " is not drawn";
    const auto [wx, wy] = window->position();
    xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
    const int x = wx + static_cast<int>(rect->GetCenter().x);
    const int y = wy + static_cast<int>(rect->GetCenter().y);
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(y));
    if (!frames_until([&] { return ImGui::GetHoveredID() == id; })) {
      return ::testing::AssertionFailure() << "the pointer is not on " << label;
    }
    xdotool("click 1");
    return ::testing::AssertionSuccess();
  }
  app::EditorState& editor() { return fx->editor(); }

  std::unique_ptr<testing::SidebarFixture> fx;
  std::unique_ptr<GalleryWindow> window;
  std::unique_ptr<platform::ScreenshotService> screen;
  platform::FakeDialogs dialogs;
  // The sidebar with the Captions tab as the editor draws it, polling the
  // job as the sidebar does.
  std::function<void()> body = [this] {
    ImGui::SetCursorScreenPos(testing::kSidebarAt);
    ImGui::BeginChild("sidebar", ImVec2(testing::kSidebarSize.x, kVisibleHeight - 20), false,
                      ImGuiWindowFlags_NoScrollbar);
    app::poll_transcription_job(editor());
    captions_panel(editor(), dialogs);
    ImGui::EndChild();
  };
};

TEST_F(CaptionsLive, GenerateRunsTheJobAndTheCaptionsExportAsWebVtt) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  fx = std::make_unique<testing::SidebarFixture>();
  // The model is handed over only once the running state has been seen.
  std::promise<void> go;
  editor().transcription.settings = app::testing::tiny_whisper_settings(go.get_future().share());
  // The random model hears the fixture's tone as a sound label, which the
  // captions show with their sound labels on.
  editor().session.package.project.config.captions.showSoundLabels = true;

  test::ScopedEnv display("DISPLAY", services.display);
  auto opened = GalleryWindow::open("x11");
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  window = std::move(*opened);
  screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);
  shoot("captions-generate");

  ASSERT_TRUE(click("Generate transcript"));
  ASSERT_TRUE(frames_until([&] { return editor().transcription.job.has_value(); }));
  EXPECT_EQ(app::transcription_stage_text(editor().transcription.progress), "Preparing\u2026");
  for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);
  EXPECT_TRUE(inspector_item_rect(inspector_item_id({"captions-panel", "Cancel"}),
                                  [&] { window->draw_with_desktop_input(body); }));
  shoot("captions-running");
  go.set_value();
  ASSERT_TRUE(frames_until([&] { return !editor().transcription.job.has_value(); }));
  ASSERT_TRUE(editor().transcription.last_result);
  ASSERT_TRUE(*editor().transcription.last_result) << editor().transcription.last_result->error();
  const std::uint64_t words = **editor().transcription.last_result;
  for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);
  shoot("captions-done");
  ASSERT_GT(words, 0u) << "the tiny model found no words in the fixture's microphone";
  EXPECT_EQ(app::transcription_result_line(editor().transcription)->text,
            "Transcribed " + std::to_string(words) + " words.");
  ASSERT_FALSE(editor().session.captions.lines.empty())
      << test::read_text(editor().package_path() / "transcripts" / "microphone-session-0.json");

  // The export, to a name the dialog gives in upper case.
  const fs::path target = fx->folder / "a.VTT";
  dialogs.answers.push_back(std::optional<fs::path>(target));
  ImGui::SetScrollY(testing::inspector_window(), 10000);
  for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);
  ASSERT_TRUE(click("Export captions (.srt / .vtt)\u2026"));
  ASSERT_TRUE(frames_until([&] { return !dialogs.save_dialogs.empty(); }));
  EXPECT_EQ(dialogs.save_dialogs[0].default_name, editor().session.package.project.name + ".srt");
  EXPECT_TRUE(test::read_text(target).starts_with("WEBVTT")) << test::read_text(target);
  ASSERT_TRUE(editor().notice);
  EXPECT_EQ(editor().notice->text, "Saved a.VTT");
  shoot("captions-style");
  ImGui::SetScrollY(testing::inspector_window(), 0);

  // The two states without a transcript section.
  auto& takes = editor().session.package.project.scenes.front().voiceOvers;
  for (auto& recorder : editor().session.package.recording->recorders) recorder.sessions.clear();
  takes.clear();
  shoot("captions-nothing");
  project::VoiceOver narration = project::new_recorded_voice_over("n.wav", 0, 1000);
  narration.id = "n";
  narration.source = core::Json{{"type", "kokoro"}, {"voiceId", "af_heart"}};
  takes.push_back(narration);
  shoot("captions-narration");
}

}  // namespace
}  // namespace kr::studio
