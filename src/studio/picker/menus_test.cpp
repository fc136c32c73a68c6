#include "studio/picker/menus.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

using app::DeviceChoice;
using ui::testing::WidgetDriver;

ImU32 entry(std::size_t n) { return ui::to_imgui_u32(ui::palette_colour(n)); }

// A menu drawn at a known place: rows are 24 high, 2 apart in the menus'
// look.
class PickerMenu : public ::testing::Test {
 protected:
  static constexpr float kLeft = 40;
  static constexpr float kTop = 40;
  static ImVec2 origin() { return {kLeft, kTop}; }

  // Where to point at row `n` (0 is the "Don't record" row).
  static ImVec2 row(int n) { return {kLeft + 100, kTop + 12 + static_cast<float>(n) * 26}; }

  // The rows whose tick the last frame drew in `colour`, top to bottom.
  std::vector<int> ticked_rows(ImU32 colour = entry(ui::kAccent)) const {
    std::vector<int> rows;
    for (const ImDrawVert& v : gui.vertices()) {
      if (v.col != colour || v.pos.x > kLeft + 25) continue;
      const int n = static_cast<int>((v.pos.y - kTop) / 26);
      if (rows.empty() || rows.back() != n) rows.push_back(n);
    }
    return rows;
  }

  // Draws `menu` at the origin; gives what it returned.
  template <class Menu>
  std::function<void()> at_origin(Menu menu) {
    return [this, menu] {
      ImGui::SetCursorScreenPos(origin());
      returned = menu();
    };
  }

  WidgetDriver gui;
  bool returned = false;
  const ui::MenuColours colours = ui::menu_colours();
};

TEST_F(PickerMenu, CameraMenuWithAnEmptyListOrAnUnlistedChoice) {
  std::optional<std::string> camera;
  std::vector<DeviceChoice> cameras;
  const auto draw = at_origin([&] { return camera_menu(colours, cameras, camera); });
  gui.frame(draw);
  EXPECT_EQ(ticked_rows(), std::vector<int>{0}) << "only \"Don't record camera\", ticked";
  camera = "gone";
  gui.frame(draw);
  EXPECT_TRUE(ticked_rows().empty());

  cameras = {{"/dev/video0", "Desk camera"}, {"/dev/video2", "Desk camera"}};
  gui.frame(draw);
  EXPECT_TRUE(ticked_rows().empty()) << "a chosen id that is not listed ticks no row";
  EXPECT_EQ(camera, "gone");

  gui.click(row(2), draw);
  EXPECT_TRUE(returned);
  EXPECT_EQ(camera, "/dev/video2") << "two cameras of one label stay apart";
  gui.frame(draw);  // a row shows its tick from the frame after its click
  EXPECT_EQ(ticked_rows(), std::vector<int>{2});
  gui.click(row(0), draw);
  EXPECT_FALSE(camera.has_value());
  gui.frame(draw);
  EXPECT_FALSE(returned);
  EXPECT_EQ(ticked_rows(), std::vector<int>{0});
}

TEST_F(PickerMenu, TheMenusAreAtLeast260Wide) {
  std::optional<std::string> camera;
  const std::vector<DeviceChoice> cameras{{"a", "A"}};
  ImVec2 content;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({600, 100});
    ImGui::Begin("menu", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    camera_menu(colours, cameras, camera);
    content = {ImGui::GetCurrentWindow()->DC.CursorMaxPos.x - start.x, ImGui::GetCurrentWindow()->DC.CursorMaxPos.y - start.y};
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) gui.frame(draw);
  EXPECT_EQ(content.x, kPickerMenuMinWidth);
  EXPECT_EQ(content.y, 24 * 2 + 2) << "two rows 2 apart";
}

TEST_F(PickerMenu, MicrophoneMenuRemembersEveryChoiceButDefaultAndNone) {
  audio::CaptureDeviceMemory memory;
  std::optional<std::string> microphone;
  const std::vector<DeviceChoice> microphones{
      {"default", "System default (Built-in)"}, {"kr_sine", "Sine source"}, {"kr_pipe", "Pipe source"}};
  const auto draw = at_origin([&] { return microphone_menu(colours, microphones, microphone, memory); });
  const recording::MicrophoneInfo elsewhere{"usb", "USB microphone", false};

  gui.frame(draw);
  EXPECT_EQ(ticked_rows(), std::vector<int>{0});
  gui.click(row(2), draw);
  EXPECT_TRUE(returned);
  EXPECT_EQ(microphone, "kr_sine");
  EXPECT_EQ(memory.remembered(), (recording::MicrophoneInfo{"kr_sine", "Sine source", false}));

  // The same microphone once more is reported once more.
  memory.remember(elsewhere);
  gui.click(row(2), draw);
  EXPECT_EQ(microphone, "kr_sine");
  EXPECT_EQ(memory.remembered()->id, "kr_sine");

  // "Don't record microphone" leaves the remembered choice alone.
  gui.click(row(0), draw);
  EXPECT_FALSE(microphone.has_value());
  EXPECT_EQ(memory.remembered()->id, "kr_sine");

  // The system default is ticked here and forgotten by the memory.
  gui.click(row(1), draw);
  EXPECT_EQ(microphone, "default");
  EXPECT_FALSE(memory.remembered().has_value());
  gui.frame(draw);
  EXPECT_EQ(ticked_rows(), std::vector<int>{1});
}

TEST_F(PickerMenu, SystemAudioOnWhileUnavailableIsTickedGreyedAndInert) {
  bool system_audio = true;
  bool available = false;
  const auto draw = at_origin([&] { return system_audio_menu(colours, available, system_audio); });
  gui.frame(draw);
  EXPECT_TRUE(ticked_rows(entry(ui::kAccent)).empty()) << "\"Don't record system audio\" is not ticked";
  EXPECT_EQ(ticked_rows(entry(ui::kFaintText)), std::vector<int>{1}) << "the greyed row keeps its tick";
  EXPECT_GT(gui.count_colour(entry(ui::kText)), 0) << "the first row's label";

  gui.click(row(1), draw);
  EXPECT_FALSE(returned);
  EXPECT_TRUE(system_audio);
  gui.click(row(0), draw);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(system_audio);
  gui.click(row(1), draw);
  EXPECT_FALSE(system_audio) << "it cannot be chosen while unavailable";

  available = true;
  gui.click(row(1), draw);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(system_audio);
  gui.frame(draw);
  EXPECT_EQ(ticked_rows(), std::vector<int>{1});
}

TEST_F(PickerMenu, DeviceChooserRecordsTheClickedDeviceAndDrawsTheRest) {
  app::PickerState picker;
  picker.choices.camera = "/dev/video0";
  picker.choices.countdown_ms = 3000;
  picker.sources.displays.push_back({.id = 7, .pixels = {0, 0, 1280, 720}, .primary = true});
  picker.sources.devices = {{"ipad-1", "iPad"}, {"iphone-2", "iPhone"}, {"iphone-3", "iPhone"}};
  app::PickerAction action;
  ImVec2 first;
  ImVec2 last_max;
  const auto draw = [&] {
    ImGui::SetCursorScreenPos(origin());
    first = ImGui::GetCursorScreenPos();
    const std::vector<DeviceChoice> copy = picker.sources.devices;
    returned = device_chooser_menu(copy, picker, action);
    last_max = ImGui::GetItemRectMax();
  };
  gui.frame(draw);
  const ImVec2 drawn_to = last_max;
  const float button = ImGui::GetFrameHeightWithSpacing();
  gui.click({first.x + 10, first.y + button + 5}, draw);
  EXPECT_TRUE(returned);
  EXPECT_EQ(picker.source_kind, app::SourceKind::Device);
  const auto* record = std::get_if<app::picker_action::RecordNow>(&action);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->request.kind, app::SourceKind::Device);
  EXPECT_EQ(record->request.device_id, "iphone-2");
  EXPECT_EQ(record->request.camera, "/dev/video0");
  EXPECT_EQ(record->request.countdown_ms, 3000u);
  ASSERT_TRUE(record->request.display.has_value());
  EXPECT_EQ(record->request.display->id, 7u);
  EXPECT_FALSE(record->request.area.has_value());
  EXPECT_FALSE(record->request.window_id.has_value());
  EXPECT_EQ(last_max.y, drawn_to.y) << "the buttons after the clicked one were drawn";
}

}  // namespace
}  // namespace kr::studio
