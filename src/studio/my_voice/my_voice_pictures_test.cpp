// The own-voice controls drawn by the real OpenGL back end: on SDL's
// offscreen driver (llvmpipe) against the committed golden, in a window on
// the test's X server read off the screen, and clicked there with xdotool.
// This run's pictures stay in the build folder ("my_voice/",
// "screenshots/"); KR_WRITE_GOLDEN=1 writes the golden anew (look at it
// first).

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "speech/cloud_voices.hpp"
#include "studio/my_voice/enhance_controls.hpp"
#include "studio/my_voice/own_voice_actions.hpp"
#include "studio/my_voice/own_voice_form_rows.hpp"
#include "studio/my_voice/studio_voice_buttons.hpp"
#include "studio/my_voice/voice_chips.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets_form.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using ui::gallery::click_on_screen;
using ui::gallery::GalleryWindow;
using ui::gallery::Page;
using ui::gallery::Pointer;

constexpr int kWidth = 1000;
constexpr int kHeight = 640;
constexpr float kColumn = 306;
const fs::path kGolden = fs::path(KR_SOURCE_DIR) / "tests/ui_gallery/golden/my-voice.png";

struct MyVoicePage {
  MyVoicePage() {
    auto voice = [](std::string id, std::string name, bool female) {
      return std::make_shared<const speech::CloudVoice>(speech::CloudVoice{std::move(id), std::move(name), "", {}, female});
    };
    catalogue.replace_voices(std::make_shared<const std::vector<speech::CloudVoiceRef>>(std::vector<speech::CloudVoiceRef>{
        voice("el_eric", "Eric", false), voice("el_brian", "Brian", false), voice("el_sarah", "Sarah", true),
        voice("el_laura", "Laura", true), voice("el_alice", "Alice", true)}));
    speech::set_cloned_cloud_voice("Studio Sam", catalogue);
    form.consent = true;
    form.recordings = {{"/cache/voiceover-1.wav", std::nullopt, 7'250},
                       {"/cache/dropped-voice.wav", "interview.wav", 65'000, false, true},
                       {"/cache/voiceover-2.wav", std::nullopt, 2'400, true}};
    form.chosen = {"/cache/voiceover-1.wav", "/cache/dropped-voice.wav"};
  }

  void draw() {
    // The toolkit's clock stands still, so the spinner is drawn at one angle.
    ImGui::GetCurrentContext()->Time = 0.3;
    const ui::WidgetColours c = ui::widget_colours();
    ImGui::SetCursorScreenPos({16, 12});
    ImGui::BeginChild("left", {kColumn, kHeight - 24}, false, ImGuiWindowFlags_NoScrollbar);
    ui::field_label("Your voices");
    const std::string_view labels[] = {"Narrator", "Morning voice", "A voice whose name is far too long for this narrow row"};
    chips_top = ImGui::GetCursorScreenPos();
    // Narrow, so that the long name is cut.
    ImGui::BeginChild("chips", {240, 160}, false, ImGuiWindowFlags_NoScrollbar);
    my_voice_chip_row({true, 0, labels, false, false, &add});
    ImGui::Dummy({0, 4});
    my_voice_chip_row({true, 5, {}, true, false, &add});
    ImGui::EndChild();
    ImGui::Dummy({0, 4});
    const library::MyVoice narrator{"my_voice:n1", "Narrator", "", 21};
    const library::MyVoice asking{"my_voice:n2", "Morning voice", "", 14};
    ui::store_memory(my_voice_delete_id(asking.id), true);
    my_voice_row_actions({true, &narrator, palette_red(), &error, &form});
    my_voice_row_actions({true, &asking, palette_red(), &error, &form});
    ui::field_label("Studio version");
    studio_top = ImGui::GetCursorScreenPos();
    studio_voice_actions(studio_job, chosen_voice);
    ImGui::Dummy({0, 4});
    studio_voice_working_note();
    ImGui::EndChild();

    ImGui::SetCursorScreenPos({16 + kColumn + 24, 12});
    ImGui::BeginChild("middle", {kColumn, kHeight - 24}, false, ImGuiWindowFlags_NoScrollbar);
    ui::field_label("Enhance");
    bool clean = false;
    std::string none = "el_nobody";
    enhance_voice_picker(true, clean, c.muted_text, none, catalogue);
    ImGui::Dummy({0, 4});
    enhance_voice_picker(false, revoice, c.muted_text, revoice_voice, catalogue);
    ImGui::EndChild();

    ImGui::SetCursorScreenPos({16 + 2 * (kColumn + 24), 12});
    ImGui::BeginChild("right", {kColumn, kHeight - 24}, false, ImGuiWindowFlags_NoScrollbar);
    ui::field_label("Read this aloud");
    sample_script_text(c.text);
    ImGui::Dummy({0, 4});
    record_stop_button(false);
    ImGui::SameLine();
    record_stop_button(true);
    ui::field_label("Choose recordings");
    std::optional<app::VoiceSample> thrown;
    const char* names[] = {"Take 1", "interview.wav", "Take 2 (silent)"};
    for (std::size_t i = 0; i < form.recordings.size(); ++i) {
      take_row({!form.recordings[i].label.has_value(), false, &thrown, &form.recordings[i], &form.chosen, names[i]});
    }
    ui::field_label("Name it and confirm");
    form_action_row(false, form, 72'250);
    ImGui::Dummy({0, 4});
    form_action_row(true, form, 72'250);
    ImGui::EndChild();
  }

  static ImU32 palette_red() {
    const ui::Rgba8 c = ui::palette_colour(ui::kError);
    return IM_COL32(c.r, c.g, c.b, c.a);
  }

  speech::CloudVoiceCatalogue catalogue;
  app::MyVoiceState form;
  library::StudioVoiceJob studio_job;
  std::optional<std::string> error;
  std::string chosen_voice = "my_voice:n1";
  bool revoice = true;
  std::string revoice_voice = "el_sarah";
  bool add = false;
  ImVec2 chips_top{0, 0};
  ImVec2 studio_top{0, 0};
};

// On the second chip, so that its cross shows.
Pointer chip_pointer(const MyVoicePage& page) {
  const float first = ImGui::CalcTextSize("Narrator").x + 24;
  return Pointer{{page.chips_top.x + first + 6 + 30, page.chips_top.y + 15}, false};
}

TEST(MyVoicePictures, MatchTheGoldenOnTheOffscreenDriver) {
  auto window = GalleryWindow::open("offscreen");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  MyVoicePage page;
  (*window)->draw([&] { page.draw(); }, {});
  const Page picture =
      (*window)->capture("my-voice", kWidth, kHeight, [&] { page.draw(); }, chip_pointer(page));
  const auto matched = ui::gallery::check_golden(picture, kGolden, fs::current_path() / "my_voice" / "my-voice.png");
  EXPECT_TRUE(matched) << matched.error().text();
}

TEST(MyVoiceLive, TheSamePageOnTheScreenAndUseStudioVersionClicked) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  MyVoicePage page;
  (*window)->draw([&] { page.draw(); }, {});
  const auto screen = platform::x11_screenshot_service(services.display);
  auto shot = (*window)->screenshot("my-voice-on-screen", kWidth, kHeight, [&] { page.draw(); }, *screen,
                                    chip_pointer(page));
  ASSERT_TRUE(shot.has_value()) << shot.error().text();
  if (!ui::gallery::writing_goldens()) {
    const auto matched =
        ui::gallery::check_golden(*shot, kGolden, fs::current_path() / "screenshots" / "my-voice-on-screen.png");
    EXPECT_TRUE(matched) << matched.error().text();
  }

  // "Use studio version" clicked on the screen chooses the studio voice.
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input([&] { page.draw(); });
  const auto [x, y] = (*window)->position();
  ASSERT_TRUE(click_on_screen(x + static_cast<int>(page.studio_top.x) + 30, y + static_cast<int>(page.studio_top.y) + 16));
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
  while (page.chosen_voice != "el_my_voice" && std::chrono::steady_clock::now() < deadline) {
    (*window)->draw_with_desktop_input([&] { page.draw(); });
  }
  EXPECT_EQ(page.chosen_voice, "el_my_voice");
}

}  // namespace
}  // namespace kr::studio
