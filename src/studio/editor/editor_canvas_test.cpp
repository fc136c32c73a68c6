#include "studio/editor/editor_canvas.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "platform/fake/audio_devices.hpp"
#include "platform/fake/dialogs.hpp"
#include "recording/capture_targets.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/editor/canvas_tool_bar.hpp"
#include "studio/sidebar/capture_device_menu.hpp"
#include "studio/editor/preview_menus.hpp"
#include "studio/editor/preview_picture.hpp"
#include "ui/testing/counting_textures.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr app::PointRect kRegion{0, 0, 1000, 700};

struct CanvasFixture : app::testing::AgentEditorFixture {
  CanvasFixture() { ui::set_texture_store(&textures); }
  ~CanvasFixture() {
    editor().canvas.texture.reset();
    ui::set_texture_store(nullptr);
  }
  void frame() {
    driver.frame([&] { editor_canvas(editor(), kRegion, dialogs); });
  }
  void click(ImVec2 at) {
    driver.click(at, [&] { editor_canvas(editor(), kRegion, dialogs); });
  }
  // The pop-up open on top, or null.
  static ImGuiWindow* top_popup() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
  }
  ui::testing::CountingTextures textures;
  ui::testing::WidgetDriver driver;
  platform::FakeDialogs dialogs;
};

TEST(EditorCanvas, TheTextureIsMadeOnceAndRefilledInPlace) {
  CanvasFixture f;
  // Zoomed in, the picture stands taller than the full quality's rows.
  f.editor().preview_scale = 2;
  f.frame();
  EXPECT_EQ(f.textures.uploads, 1);
  EXPECT_EQ(f.textures.last_height, 1080);
  f.frame();
  EXPECT_EQ(f.editor().canvas.renders, 1u);
  f.editor().playhead_ms = 3000;
  f.frame();
  f.editor().preview_performance = true;
  f.editor().rendered_preview_time.reset();
  f.frame();
  EXPECT_EQ(f.textures.uploads, 1) << "never made anew";
  EXPECT_EQ(f.textures.updates, 2);
  EXPECT_EQ(f.textures.last_height, 720);
  EXPECT_EQ(f.editor().canvas.texture.height(), 720u);
}

TEST(EditorCanvas, AFrameEqualToThePictureShownLeavesTheTextureAsItIs) {
  CanvasFixture f;
  f.frame();
  ASSERT_EQ(f.textures.uploads, 1);
  // Drawn again at the same time: the same pixels, nothing to refill.
  f.editor().rendered_preview_time.reset();
  f.frame();
  EXPECT_EQ(f.editor().canvas.renders, 2u);
  EXPECT_EQ(f.textures.updates, 0);
  f.editor().playhead_ms = 3000;
  f.frame();
  EXPECT_EQ(f.textures.updates, 1) << "a new picture refills it";
}

TEST(PreviewPicture, TheChangedTexelsAreTheSmallestRectangleHoldingEveryDifference) {
  constexpr std::uint32_t kWidth = 8, kHeight = 5;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> touched;  // pixels (x, y) whose one byte changes
    std::optional<ui::TextureArea> area;
  };
  const Case cases[] = {
      {"nothing", {}, std::nullopt},
      {"one pixel", {{3, 2}}, ui::TextureArea{3, 2, 1, 1}},
      {"two corners apart", {{6, 0}, {1, 4}}, ui::TextureArea{1, 0, 6, 5}},
      {"the last pixel", {{7, 4}}, ui::TextureArea{7, 4, 1, 1}},
      {"a row widened by a later one", {{4, 1}, {2, 3}, {5, 3}}, ui::TextureArea{2, 1, 4, 3}},
  };
  const std::vector<std::uint8_t> before(kWidth * kHeight * 4, 7);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> now = before;
    for (auto [x, y] : c.touched) now[(std::size_t(y) * kWidth + std::size_t(x)) * 4 + 2] = 9;
    EXPECT_EQ(changed_texels(before, now, kWidth, kHeight), c.area) << c.what;
  }
  EXPECT_EQ(changed_texels(before, std::vector<std::uint8_t>(4), kWidth, kHeight),
            (ui::TextureArea{0, 0, int(kWidth), int(kHeight)}))
      << "a picture of another size changes whole";
}

TEST(EditorCanvas, AClickOnThePicturePlaysAndPausesButNotWhileCropping) {
  CanvasFixture f;
  f.frame();
  f.click({500, 400});
  EXPECT_TRUE(f.editor().playing);
  f.click({500, 400});
  EXPECT_FALSE(f.editor().playing);
  f.editor().crop_dialog = app::CropDialog{{0, 0, 1, 1}};
  f.click({500, 400});
  EXPECT_FALSE(f.editor().playing);
}

TEST(EditorCanvas, TheTextMenuRunsTheTitleCard) {
  CanvasFixture f;
  f.frame();
  const app::ToolBarLayout layout = app::canvas_tool_bar_layout({0, 38, 1000, 662});
  const ImVec2 text_button{layout.strip.x + 28, layout.strip.y + 30};
  f.click(text_button);
  f.frame();
  ImGuiWindow* menu = CanvasFixture::top_popup();
  ASSERT_NE(menu, nullptr) << "the Text menu opens";
  // The second row: the title card (rows are 46 high, the label over its
  // description line, and spaced by the menu's item spacing).
  const float row = 46 + ImGui::GetStyle().ItemSpacing.y;
  const ImVec2 card{menu->Pos.x + 40, menu->Pos.y + ImGui::GetStyle().WindowPadding.y + row + 23};
  // Each row shows its description in the muted colour under its label,
  // and the menu is wide enough for the longer one.
  const ImU32 muted = ui::widget_colours().muted_text;
  const ImVec2 description_min{menu->Pos.x, menu->Pos.y + 30};
  const ImVec2 description_max{menu->Pos.x + menu->Size.x, menu->Pos.y + 60};
  EXPECT_GT(f.driver.count_in(description_min, description_max, muted), 4 * 20);
  EXPECT_GE(menu->Size.x, ui::text_width("A blank clip with a title, before the clip at the playhead", 12) + 46);
  const std::size_t slices = f.editor().session.package.project.scenes.front().slices.size();
  f.click(card);
  EXPECT_EQ(f.editor().session.package.project.scenes.front().slices.size(), slices + 1) << "a title card";
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
}

TEST(EditorCanvas, TheVoiceOverToolOpensTheRecorderAndShowsActive) {
  CanvasFixture f;
  f.frame();
  const app::ToolBarLayout layout = app::canvas_tool_bar_layout({0, 38, 1000, 662});
  ASSERT_EQ(layout.slots.size(), 6u);
  const ImVec2 voice_over{layout.strip.x + 28, layout.strip.y + 10 + 5 * 48 + 20};
  f.click(voice_over);
  EXPECT_TRUE(f.editor().voice_over_window_open);
  EXPECT_TRUE(app::voice_over_tool_active(f.editor()));
  f.click(voice_over);
  EXPECT_FALSE(f.editor().voice_over_window_open) << "a second click closes the recorder";
}

TEST(PreviewQualityMenu, PerformanceRendersSevenHundredTwentyRows) {
  CanvasFixture f;
  f.frame();
  const auto body = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    preview_quality_menu(f.editor());
  };
  f.driver.frame(body);
  // Rows: the caption, then "Full", then "Performance", 24 high each.
  const float caption = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
  f.driver.click({40, 10 + caption / 2}, body);
  EXPECT_FALSE(f.editor().dirty) << "the caption is inert";
  f.driver.click({40, 10 + caption + 24 + ImGui::GetStyle().ItemSpacing.y + 12}, body);
  EXPECT_TRUE(f.editor().preview_performance);
  EXPECT_TRUE(f.editor().dirty);
  f.frame();
  EXPECT_EQ(f.editor().compositor->target().height(), 720u);
}

TEST(MicrophoneMenu, WidthRowsAndTheChoice) {
  CanvasFixture f;
  platform::fake::FakeAudioDeviceService devices;
  platform::AudioSource a;
  a.name = "mic-a";
  a.description = "Desk";
  platform::AudioSource b;
  b.name = "mic-b";
  b.description = "Headset";
  devices.devices.sources = {a, b};
  devices.devices.default_source = "mic-a";
  f.editor().microphones = recording::list_microphones(devices);
  for (const float width : {200.0f, 300.0f}) {
    ImVec2 size;
    f.driver.frame([&] {
      ImGui::OpenPopup("mics");
      if (ImGui::BeginPopup("mics")) {
        voice_over_microphone_menu(ui::menu_colours(), width, f.editor());
        size = ImGui::GetWindowSize();
        ImGui::EndPopup();
      }
    });
    f.driver.frame([&] {
      if (ImGui::BeginPopup("mics")) {
        voice_over_microphone_menu(ui::menu_colours(), width, f.editor());
        size = ImGui::GetWindowSize();
        ImGui::EndPopup();
      }
    });
    EXPECT_GE(size.x, std::max(width, 260.0f)) << width;
  }
  std::vector<std::string> labels;
  const auto rows = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    labels.clear();
    for (const audio::MicrophoneInfo& choice : app::microphone_menu_choices(f.editor(), devices)) {
      labels.push_back(choice.name);
    }
    capture_device_menu(f.editor(), devices);
  };
  f.driver.frame(rows);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "System default (Desk)");
  const float row = 24 + ImGui::GetStyle().ItemSpacing.y;
  f.driver.click({40, 10 + 2 * row + 12}, rows);
  ASSERT_TRUE(f.editor().chosen_microphone);
  EXPECT_EQ(f.editor().chosen_microphone->id, "mic-b");
  f.driver.click({40, 10 + 12}, rows);
  EXPECT_FALSE(f.editor().chosen_microphone) << "System default stores none";
}

}  // namespace
}  // namespace kr::studio
