// The Narration tab and the voice-over take inspector in a real window on
// the test's X server, driven as a user does with xdotool: a voice picked,
// a script typed and read into a take at the playhead by the stand-in voice
// model, the new take selected with its script in the inspector, and an edit
// of it enabling "Read again". The tab, its status rows and the inspector's
// two sections are read off the screen ("screenshots/narration-*.png").

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "app/editor/editor_edit.hpp"
#include "core/testing/scoped_env.hpp"
#include "library/narration/narration_commands.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/editing/voice_overs.hpp"
#include "speech/model_files.hpp"
#include "studio/live_test_support.hpp"
#include "studio/sidebar/sidebar_test_support.hpp"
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

// The stand-in voice model's files, in place as if downloaded.
void install_stand_in_model(const fs::path& models) {
  for (const speech::ModelFile& file : speech::kokoro_model_files()) {
    const fs::path to = models / "kokoro-v1.0" / file.relative_name;
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(KR_TTS_MODEL_DIR) / file.relative_name, to, fs::copy_options::overwrite_existing);
  }
}

// The test server's screen is 720 points high.
constexpr float kVisibleHeight = 700;

class NarrationLive : public ::testing::Test {
 protected:
  void shoot(const char* name) {
    auto page = window->screenshot(name, 380, static_cast<int>(kVisibleHeight), body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  }
  // Clicks the middle of the inspector item at `path`: true once the
  // pointer is on it and the click is sent.
  ::testing::AssertionResult click(std::initializer_list<IdPart> path) {
    std::optional<ImRect> rect =
        inspector_item_rect(inspector_item_id(path), [&] { window->draw_with_desktop_input(body); });
    if (!rect) return ::testing::AssertionFailure() << "not drawn";
    // Below the screen's edge: the sidebar scrolls it up first.
    if (rect->Max.y > kVisibleHeight - 40) {
      ImGuiWindow* inspector = testing::inspector_window();
      ImGui::SetScrollY(inspector, inspector->Scroll.y + rect->Max.y - (kVisibleHeight - 120));
      for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);
      rect = inspector_item_rect(inspector_item_id(path), [&] { window->draw_with_desktop_input(body); });
      if (!rect) return ::testing::AssertionFailure() << "not drawn after scrolling";
    }
    const auto [wx, wy] = window->position();
    // A click beside the sidebar gives the window the pointer and the keyboard.
    xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
    const int x = wx + static_cast<int>((rect->Min.x + rect->Max.x) * 0.5f);
    const int y = wy + static_cast<int>((rect->Min.y + rect->Max.y) * 0.5f);
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(y));
    const ImGuiID id = inspector_item_id(path);
    // The item under the pointer (a text edit's own window hovers, not the
    // edit's id).
    const ImVec2 at(static_cast<float>(x - wx), static_cast<float>(y - wy));
    const auto on_it = [&] {
      const ImVec2 seen = ImGui::GetIO().MousePos;
      return ImGui::GetHoveredID() == id || (std::abs(seen.x - at.x) < 1 && std::abs(seen.y - at.y) < 1 &&
                                             ImGui::GetHoveredID() == 0 && path.size() > 0 && rect->Contains(seen));
    };
    if (!frames_until(on_it)) {
      return ::testing::AssertionFailure() << "the pointer at " << x << "," << y << " is not on it (the window sees "
                                           << ImGui::GetIO().MousePos.x << "," << ImGui::GetIO().MousePos.y
                                           << ", hovered " << ImGui::GetHoveredID() << " not " << id << ")";
    }
    xdotool("click 1");
    return ::testing::AssertionSuccess();
  }
  bool frames_until(const std::function<bool()>& done) { return testing::desktop_frames_until(*window, body, done); }

  app::EditorState& editor() { return fx->editor(); }
  project::Scene& scene() { return fx->scene(); }

  // Made once the test services are known: the quiet editor it opens
  // changes the sound server's variables.
  std::unique_ptr<testing::SidebarFixture> fx;
  std::unique_ptr<GalleryWindow> window;
  std::unique_ptr<platform::ScreenshotService> screen;
  // The sidebar as the editor draws it, taller than the fixture's, so that
  // the whole tab shows without scrolling.
  std::function<void()> body = [this] {
    ImGui::SetCursorScreenPos(testing::kSidebarAt);
    ImGui::BeginChild("sidebar", ImVec2(testing::kSidebarSize.x, kVisibleHeight - 20), false, ImGuiWindowFlags_NoScrollbar);
    show_agent_panel(editor(), editor().sidebar_section);
    ImGui::EndChild();
  };
};

TEST_F(NarrationLive, AScriptReadIntoATakeIsSelectedAndCanBeReadAgain) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  fx = std::make_unique<testing::SidebarFixture>();
  const fs::path models = fs::path(fx->folder / "models");
  test::ScopedEnv models_env("KR_WHISPER_MODELS", models.string());
  test::ScopedUserFolders users(fs::path(fx->folder / "user"));
  install_stand_in_model(models);
  ASSERT_TRUE(speech::kokoro_model_installed());
  editor().sidebar_section = app::SidebarSection::Narration;
  editor().playhead_ms = 2000;

  test::ScopedEnv display("DISPLAY", services.display);
  auto opened = GalleryWindow::open("x11");
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  window = std::move(*opened);
  screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);

  shoot("narration-tab-fresh");
  // Puck, the third male voice on this computer.
  ASSERT_TRUE(click({"narration-panel", "voice-picker", "panel", "Male", 2, "chip"})) << "no Puck chip";
  auto& audio = editor().session.package.project.config.audio;
  ASSERT_TRUE(frames_until([&] { return audio.krNarrationVoice == "am_puck"; }));
  EXPECT_EQ(editor().undo_history.size(), 1u);
  shoot("narration-tab");

  ASSERT_TRUE(click({"narration-panel", IdPart::address(&editor().narration_script), "##text"})) << "no script box";
  ASSERT_TRUE(frames_until([&] { return ImGui::GetIO().WantTextInput; })) << "the script box took no typing";
  xdotool("type --delay 20 'Hello from the narration tab.'");
  ASSERT_TRUE(frames_until([&] { return editor().narration_script == "Hello from the narration tab."; }))
      << editor().narration_script;
  // "Add at 0:02.00" reads the take; the status row shows under it meanwhile.
  const std::size_t takes_before = scene().voiceOvers.size();
  ASSERT_TRUE(click({"narration-panel", library::read_script_label(2000).c_str()})) << "no read button";
  ASSERT_TRUE(frames_until([&] { return library::narration_job_running(editor().narration) || scene().voiceOvers.size() > takes_before; }));
  ASSERT_TRUE(frames_until([&] { return !library::narration_job_running(editor().narration); }));
  ASSERT_FALSE(editor().narration.error) << *editor().narration.error;
  ASSERT_EQ(scene().voiceOvers.size(), takes_before + 1);
  const std::string take_id = scene().voiceOvers.back().id;
  EXPECT_EQ(editor().selected_voice_over, take_id);
  for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);
  EXPECT_EQ(editor().take_script.text, "Hello from the narration tab.");
  EXPECT_EQ(editor().take_script.take_id, take_id);
  ImGui::SetScrollY(testing::inspector_window(), 0);
  shoot("narration-take-inspector");

  // An edit of the script enables "Read again".
  ASSERT_TRUE(click({"voice-over-inspector", IdPart::address(&editor().take_script.text), "##text"}));
  ASSERT_TRUE(frames_until([&] { return ImGui::GetIO().WantTextInput; })) << "the take's script took no typing";
  xdotool("key End");
  xdotool("type --delay 20 ' Again.'");
  ASSERT_TRUE(frames_until([&] { return editor().take_script.text == "Hello from the narration tab. Again."; }))
      << editor().take_script.text;
  EXPECT_TRUE(library::read_again_enabled(editor().narration, editor().take_script.text,
                                          "Hello from the narration tab."));
  shoot("narration-read-again");

  // The status rows as each kind of job shows them.
  editor().selected_voice_over.reset();
  // The job's ends are kept, so that the sidebar's poll sees it running.
  library::NarrationJobStart download =
      library::begin_narration_job(editor().narration, library::NarrationActivity::ModelDownload);
  editor().narration.progress = library::NarrationProgress{120'000'000, 334'765'658};
  shoot("narration-status-download");
  library::cancel_narration_job(editor().narration);
  editor().narration = {};
  library::NarrationJobStart reading =
      library::begin_narration_job(editor().narration, library::NarrationActivity::Reading);
  editor().narration.take_count = 1;
  shoot("narration-status-reading");
  editor().narration = {};

  // The cloud engine with its language, and a recorded take's enhance section.
  audio.krNarrationVoice = "el_es_alberto";
  audio.krNarrationLanguage = "es";
  shoot("narration-cloud");
  project::VoiceOver recorded = project::new_recorded_voice_over("m.wav", 1000, 1500);
  recorded.id = "recorded";
  scene().voiceOvers.push_back(recorded);
  app::editor_after_edit(editor());
  app::select_voice_over(editor(), "recorded");
  ImGui::SetScrollY(testing::inspector_window(), 0);
  shoot("narration-enhance-inspector");
}

}  // namespace
}  // namespace kr::studio
