#include "studio/picker/start_picker.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/testing/fake_app_host.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "render/image.hpp"
#include "studio/picker/capture_buttons.hpp"
#include "studio/picker/recent_panel.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "update/update_state.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The toolkit's headless context with the picker as the frame's only
// window, as in the program (a test window around it would take the
// pointer).
class PickerGui {
 public:
  void frame(const std::function<void()>& body) {
    gui_.begin_frame();
    body();
    const ImDrawData* data = gui_.end_frame();
    vertices_.clear();
    for (int i = 0; i < data->CmdListsCount; ++i) {
      vertices_.insert(vertices_.end(), data->CmdLists[i]->VtxBuffer.begin(), data->CmdLists[i]->VtxBuffer.end());
    }
  }
  // How many vertices of the last frame have `colour` inside [min, max].
  int count_colour(ImU32 colour, ImVec2 min, ImVec2 max) const {
    int n = 0;
    for (const ImDrawVert& v : vertices_) {
      n += v.col == colour && v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y <= max.y;
    }
    return n;
  }
  void hover(ImVec2 at, const std::function<void()>& body) {
    io().MousePos = at;
    frame(body);
  }
  void click(ImVec2 at, const std::function<void()>& body) {
    io().MousePos = at;
    io().MouseDown[0] = true;
    frame(body);
    io().MouseDown[0] = false;
    frame(body);
  }
  void press(ImGuiKey key, const std::function<void()>& body) {
    io().KeyMap[key] = 300 + key;
    io().KeysDown[300 + key] = true;
    frame(body);
    io().KeysDown[300 + key] = false;
  }
  ImGuiIO& io() { return gui_.io(); }

 private:
  ui::testing::HeadlessImGui gui_;
  std::vector<ImDrawVert> vertices_;
};

// Where the bar's controls sit from its left edge (points).
constexpr float kTileLeft = 65;
constexpr float kTilePitch = 76;
constexpr float kCameraLeft = 380;

// The picker on a 1280 × 800 headless window with a scripted clock, probe,
// meter and preview state, stepped frame by frame as the App would.
class StartPickerFrames : public ::testing::Test {
 protected:
  StartPickerFrames() {
    environment.now = PickerClock::time_point{} + 1000s;
    environment.spawn_probe = [this](app::PickerState& state) {
      ++probes;
      auto [sender, receiver] = core::make_channel<app::PickerSources>();
      probe_sender.emplace(std::move(sender));
      state.sources_probe.emplace(std::move(receiver));
    };
    environment.open_meter = [this](std::string_view id) -> std::optional<audio::LevelMeter> {
      ++meter_opens;
      if (!meter_works) return std::nullopt;
      return audio::LevelMeter{nullptr, std::string(id), meter_level};
    };
    environment.preview_in_progress = [this](const fs::path& path) { return rendering.contains(path); };
  }

  void draw() { last = start_picker(app, frame_, picker, environment); }
  std::function<void()> body() {
    return [this] { draw(); };
  }
  void frame() { gui.frame(body()); }
  void hover(ImVec2 at) { gui.hover(at, body()); }
  void click(ImVec2 at) { gui.click(at, body()); }
  // Draws until the bar has its settled width.
  void settle() {
    frame();
    frame();
  }
  void later(std::chrono::milliseconds step) { environment.now += step; }

  const app::PointRect& bar() const { return *picker.bar_rect; }
  float middle() const { return bar().y + bar().height / 2; }
  ImVec2 tile(int n) const { return {bar().x + kTileLeft + kTilePitch * static_cast<float>(n) + 33, middle()}; }
  ImVec2 camera_button() const { return {bar().x + kCameraLeft + 20, middle()}; }
  ImVec2 close_button() const { return {bar().x + 29, middle()}; }
  // The settings button (46 wide) is the last control, 14 in from the bar's
  // right end; the recent-projects button (30 wide) is before it.
  ImVec2 settings_button() const { return {bar().x + bar().width - 14 - 23, middle()}; }
  ImVec2 recent_button() const { return {bar().x + bar().width - 14 - 46 - 10 - 15, middle()}; }

  PickerGui gui;
  app::App app;
  app::testing::FakeAppHost host;
  app::FrameInput input;
  app::Frame frame_{input, host};
  app::PickerState picker;
  PickerEnvironment environment;
  app::PickerAction last;
  int probes = 0;
  std::optional<core::Sender<app::PickerSources>> probe_sender;
  int meter_opens = 0;
  bool meter_works = true;
  std::shared_ptr<audio::InputLevel> meter_level = std::make_shared<audio::InputLevel>();
  std::set<fs::path> rendering;
  test::ScopedEnv no_test_mic{"KR_TEST_MIC", std::nullopt};
};

TEST_F(StartPickerFrames, TheBarStartsAt950AndSettlesOnItsContent) {
  frame();
  EXPECT_EQ(bar().width, 950);
  EXPECT_EQ(bar().x, (1280 - 950) / 2.0f);
  EXPECT_EQ(bar().y, 800 - 72);
  EXPECT_EQ(bar().height, 62);
  const float needed = picker.bar_width;
  EXPECT_NE(needed, 950);
  EXPECT_GT(host.repaints, 0) << "a repaint for the new width";
  frame();
  EXPECT_EQ(bar().width, needed);
  EXPECT_EQ(bar().x, (1280 - needed) / 2);
  host.clear_requests();
  frame();
  EXPECT_EQ(picker.bar_width, needed) << "settled";
  EXPECT_EQ(host.repaints, 0);

  // A window narrower than the content takes the bar to its width less 20.
  gui.io().DisplaySize = {600, 800};
  frame();
  EXPECT_EQ(bar().width, 580);
  EXPECT_EQ(bar().x, 10);
}

TEST_F(StartPickerFrames, SourceTilesAndTheCloseButton) {
  settle();
  click(tile(0));
  auto* record = std::get_if<app::picker_action::RecordNow>(&last);
  ASSERT_NE(record, nullptr) << "Display records at once, in the frame of the click";
  EXPECT_EQ(record->request.kind, app::SourceKind::Display);
  EXPECT_EQ(record->request.countdown_ms, 5000u);
  EXPECT_EQ(picker.source_kind, app::SourceKind::Display);
  frame();
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(last));
  EXPECT_EQ(picker.source_kind, app::SourceKind::Display) << "the tile stays highlighted";

  click(tile(1));
  EXPECT_TRUE(std::holds_alternative<app::picker_action::SelectWindow>(last));
  click(tile(2));
  EXPECT_TRUE(std::holds_alternative<app::picker_action::SelectArea>(last));
  EXPECT_EQ(picker.source_kind, app::SourceKind::Area);
  click(close_button());
  EXPECT_TRUE(std::holds_alternative<app::picker_action::Quit>(last));
}

TEST_F(StartPickerFrames, DeviceTileByNumberOfDevices) {
  settle();
  // None: the notice, one probe, and the notice's height.
  click(tile(3));
  ASSERT_TRUE(picker.notice);
  EXPECT_EQ(picker.notice->text, kNoDeviceNotice);
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(picker.source_kind, std::nullopt);
  EXPECT_EQ(picker.desired_height, 118);
  ASSERT_TRUE(picker.notice_rect);
  EXPECT_EQ(picker.notice_rect->width, 520);
  EXPECT_EQ(picker.notice_rect->y, bar().y - 36);
  click(tile(3));
  EXPECT_EQ(probes, 1) << "no second probe while one runs";

  // The notice goes 4 seconds after it was set, with a frame asked for then
  // (the probe has ended meanwhile).
  probe_sender.reset();
  frame();
  host.clear_requests();
  later(3900ms);
  frame();
  ASSERT_TRUE(picker.notice);
  EXPECT_EQ(host.repaint_after, 100ms);
  later(100ms);
  frame();
  EXPECT_FALSE(picker.notice);
  EXPECT_FALSE(picker.notice_rect);
  EXPECT_EQ(picker.desired_height, 82);

  // One: recorded at once.
  picker.sources.devices = {{"phone-1", "Ana's iPhone"}};
  click(tile(3));
  auto* record = std::get_if<app::picker_action::RecordNow>(&last);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->request.kind, app::SourceKind::Device);
  EXPECT_EQ(record->request.device_id, "phone-1");

  // Two: the menu.
  picker.sources.devices.push_back({"tablet-2", "iPad"});
  click(tile(3));
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(last));
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 1) << "the device menu";
  EXPECT_EQ(picker.desired_height, 600) << "an open menu";
}

// A notice that offers a project (a recovered take made a project at the
// start) is as wide as its text and button, stays 20 seconds, and its Open
// button opens the project.
TEST_F(StartPickerFrames, ANoticeOfferingAProjectOpensItFromItsButton) {
  settle();
  const std::string text =
      "The recording \"Display 2026-12-27 04.40.00\" was cut short; it has been recovered with the 4.0 s it holds. "
      "It is now a project.";
  picker.notice = app::Notice{text, environment.now, fs::path("/p/Display.kestrova")};
  frame();
  ASSERT_TRUE(picker.notice_rect);
  EXPECT_GT(picker.notice_rect->width, 520);
  EXPECT_LE(picker.notice_rect->width, bar().width);
  EXPECT_EQ(picker.notice_rect->x, bar().x + (bar().width - picker.notice_rect->width) / 2);
  later(19s);
  frame();
  ASSERT_TRUE(picker.notice) << "an offer stays longer than a plain notice";

  const app::PointRect pill = *picker.notice_rect;
  click({pill.x + pill.width - 24, pill.y + pill.height / 2});
  auto* open = std::get_if<app::picker_action::OpenPath>(&last);
  ASSERT_NE(open, nullptr) << "the Open button";
  EXPECT_EQ(open->package, "/p/Display.kestrova");
  later(1s);
  frame();
  EXPECT_FALSE(picker.notice);
}

// The camera menu closes on a choice (which it makes), on Escape and on a
// click beside it.
TEST_F(StartPickerFrames, TheCameraMenuClosesOnAChoiceOnEscapeAndOnAClickBesideIt) {
  picker.sources.cameras = {{"cam-1", "Cam One"}};
  enum class Close { Choice, Escape, ClickBeside };
  for (const Close how : {Close::Choice, Close::Escape, Close::ClickBeside}) {
    SCOPED_TRACE(static_cast<int>(how));
    picker.choices.camera = "cam-1";
    settle();
    click(camera_button());
    frame();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 1) << "the camera menu opened";
    const ImGuiWindow* menu = g.OpenPopupStack[0].Window;
    ASSERT_NE(menu, nullptr);
    switch (how) {
      case Close::Choice: click({menu->Pos.x + 40, menu->Pos.y + 6 + 12}); break;  // "Don't record camera"
      case Close::Escape: gui.press(ImGuiKey_Escape, body()); break;
      case Close::ClickBeside: click(close_button()); break;
    }
    frame();
    EXPECT_EQ(g.OpenPopupStack.Size, 0) << "the menu closed";
    EXPECT_EQ(picker.choices.camera.has_value(), how != Close::Choice);
  }
}

TEST_F(StartPickerFrames, DesiredHeightFollowsTheMenuButtonsAndAHeldPointer) {
  settle();
  EXPECT_EQ(picker.desired_height, 82);
  hover(settings_button());
  EXPECT_EQ(picker.desired_height, 600) << "before any menu opens";
  hover({bar().x + bar().width / 2, 100});
  EXPECT_EQ(picker.desired_height, 82);

  // Pressed on the settings button and dragged away: 600 until let go.
  gui.io().MousePos = settings_button();
  gui.io().MouseDown[0] = true;
  frame();
  gui.io().MousePos = {20, 20};
  frame();
  EXPECT_EQ(picker.desired_height, 600);
  gui.io().MouseDown[0] = false;
  frame();
  frame();
  EXPECT_EQ(picker.desired_height, 82);
}

TEST_F(StartPickerFrames, TheSettingsButtonShowsADotWhileAnUpdateWaits) {
  app.services.updater = std::make_shared<update::Updater>();
  const ImU32 dot = ui::to_imgui_u32(ui::palette_colour(ui::kAccentLight));
  const auto dot_shown = [&](update::UpdateState state) {
    app.services.updater->set_state(std::move(state));
    settle();
    const ImVec2 button{settings_button().x - 23, middle() - 16};
    return gui.count_colour(dot, {button.x + 16, button.y + 3}, {button.x + 24, button.y + 11}) > 0;
  };
  EXPECT_TRUE(dot_shown(update::UpdateState::Available{"1.2.0", "https://example.com"}));
  EXPECT_TRUE(dot_shown(update::UpdateState::Ready{"1.2.0"}));
  EXPECT_FALSE(dot_shown(update::UpdateState::Idle{}));
  EXPECT_FALSE(dot_shown(update::UpdateState::CheckFailed{"offline"}));
}

TEST_F(StartPickerFrames, CaptureButtonLabelsAndWidths) {
  const std::vector<app::DeviceChoice> cameras{{"/dev/video0", "Desk camera"}};
  EXPECT_EQ(capture_label(cameras, std::nullopt, "No camera"), "No camera");
  EXPECT_EQ(capture_label(cameras, "/dev/video0", "No camera"), "Desk camera");
  EXPECT_EQ(capture_label(cameras, "/dev/video9", "No camera"), "No camera") << "an unplugged camera";

  settle();
  const float short_width = picker.bar_width;
  picker.sources.cameras = {{"/dev/video0", std::string(80, 'W')}};
  picker.choices.camera = "/dev/video0";
  settle();
  // The camera button grew from "No camera" to the longest label it shows.
  // (cut at a character, so up to one character narrower than 170).
  const float grown = picker.bar_width - short_width;
  EXPECT_LE(grown, 170 - ui::text_width("No camera", 13) + 1);
  EXPECT_GE(grown, 170 - ui::text_width("No camera", 13) - ui::text_width("W", 13) - 1);

  // Clicking the camera button opens its menu, which closes an open panel.
  click(recent_button());
  EXPECT_TRUE(picker.panel_open);
  click(camera_button());
  EXPECT_FALSE(picker.panel_open);
  EXPECT_EQ(picker.desired_height, 600);
}

TEST_F(StartPickerFrames, MicrophoneMeterPreselectionAndRetries) {
  test::ScopedEnv mic("KR_TEST_MIC", "sine");
  frame();
  EXPECT_FALSE(picker.choices.microphone) << "no list yet";
  // The list arrives: the microphone is chosen and metered in that frame.
  picker.sources.microphones = {{"default", "Default"}, {"kr_sine", "kr_sine source"}, {"kr_sine2", "kr_sine two"}};
  meter_level->store(1.0f);
  frame();
  EXPECT_EQ(picker.choices.microphone, "kr_sine");
  ASSERT_TRUE(picker.mic_meter);
  EXPECT_EQ(picker.mic_meter->device_key, "kr_sine");
  host.clear_requests();
  EXPECT_EQ(keep_mic_meter(picker, environment, host), 1.0f);
  EXPECT_EQ(host.repaint_after, 50ms);
  meter_level->store(0.003f);
  EXPECT_EQ(keep_mic_meter(picker, environment, host), 0.0f) << "below -50 dB";

  // Another microphone replaces the meter; a failing one is tried once a
  // second, not every frame.
  meter_works = false;
  picker.choices.microphone = "kr_sine2";
  const int opens = meter_opens;
  frame();
  EXPECT_FALSE(picker.mic_meter);
  frame();
  later(500ms);
  frame();
  EXPECT_EQ(meter_opens, opens + 1);
  later(500ms);
  frame();
  EXPECT_EQ(meter_opens, opens + 2);

  // An unlisted choice has no meter and is not replaced by the variable.
  picker.choices.microphone = "gone";
  frame();
  EXPECT_FALSE(picker.mic_meter);
  EXPECT_EQ(picker.choices.microphone, "gone");
}

// A package with a preview picture (a small PNG).
fs::path make_package(const fs::path& folder, const std::string& name) {
  const fs::path package = folder / (name + ".kestrova");
  fs::create_directories(package / "QuickLook");
  std::vector<std::uint8_t> rgba(16 * 10 * 4, 200);
  const auto png = render::encode_png_rgba(rgba, 16, 10);
  std::ofstream(package / "QuickLook" / "Preview.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  std::ofstream(package / "project.json") << "{}";
  return package;
}

TEST_F(StartPickerFrames, RecentPanelSizesDotsAndClosing) {
  test::TempFolder folder;
  settle();
  click(recent_button());
  ASSERT_TRUE(picker.panel_open);
  ASSERT_TRUE(picker.panel_rect);
  EXPECT_EQ(picker.panel_rect->height, 220) << "no projects";
  EXPECT_EQ(picker.panel_rect->y, bar().y - 8 - 220);
  EXPECT_EQ(picker.desired_height, 600) << "the pointer rests on the button";
  hover({20, 20});
  EXPECT_EQ(picker.desired_height, 323);

  for (int i = 0; i < 6; ++i) app.prefs.recent.push_back(make_package(folder.path(), "p" + std::to_string(i)));
  app.prefs.recent.push_back(folder.path() / "gone.kestrova");
  frame();
  frame();
  EXPECT_EQ(picker.panel_rect->height, 239) << "six cards do not fit";
  // Two page dots under the strip; the second asks for the sixth card.
  const ImVec2 second_dot{picker.panel_rect->x + picker.panel_rect->width / 2 + 7,
                          picker.panel_rect->y + picker.panel_rect->height - 18};
  gui.io().MousePos = second_dot;
  gui.io().MouseDown[0] = true;
  frame();
  gui.io().MouseDown[0] = false;
  gui.frame([&] {
    draw();
    EXPECT_EQ(picker.scroll_request, 5u) << "set in the frame of the click";
  });
  frame();
  EXPECT_EQ(picker.scroll_request, std::nullopt) << "taken by the strip";
  EXPECT_TRUE(picker.panel_open) << "a click inside the panel keeps it";

  // Closed with the pointer resting over the bar: the height stays until the
  // pointer leaves and 0.45 s have passed.
  click(recent_button());
  EXPECT_FALSE(picker.panel_open);
  later(1s);
  hover({bar().x + 5, middle()});
  EXPECT_EQ(picker.desired_height, 323) << "kept while over the bar";
  hover({20, 20});
  EXPECT_EQ(picker.desired_height, 82);
  EXPECT_FALSE(picker.panel_closed_at);
}

TEST_F(StartPickerFrames, ThePanelClosesOnActionsButNotOnTrash) {
  settle();
  const auto closes_on = [&](app::PickerAction action) {
    picker.panel_open = true;
    gui.frame([&] { close_recent_panel_when_left(picker, action, false, environment.now, host); });
    return !picker.panel_open;
  };
  EXPECT_FALSE(closes_on(app::picker_action::None{}));
  EXPECT_FALSE(closes_on(app::picker_action::MoveToTrash{"/p.kestrova"}));
  EXPECT_TRUE(closes_on(app::picker_action::OpenPath{"/p.kestrova"}));
  EXPECT_TRUE(closes_on(app::picker_action::OpenProject{}));

  // Escape closes it; the notice goes with it at the end of that frame.
  picker.panel_open = true;
  picker.notice = app::Notice{"Import of “x” cancelled", environment.now};
  gui.press(ImGuiKey_Escape, body());
  EXPECT_FALSE(picker.panel_open);
  EXPECT_FALSE(picker.notice);
}

TEST_F(StartPickerFrames, APreviewBeingRenderedIsLoadedAgainOnceDone) {
  test::TempFolder folder;
  const fs::path package = make_package(folder.path(), "busy");
  app.prefs.recent = {package};
  rendering.insert(package);
  const auto wait_for_thumbnail = [&] {
    for (int i = 0; i < 500 && !picker.thumbnails->textures.contains(package); ++i) {
      std::this_thread::sleep_for(5ms);
      keep_thumbnails(app, picker, environment, host);
    }
    return picker.thumbnails->textures.contains(package);
  };
  frame();
  EXPECT_EQ(picker.thumbnails->refreshing, std::vector<fs::path>{package});
  ASSERT_TRUE(wait_for_thumbnail()) << "loaded at once";
  EXPECT_EQ(picker.thumbnails->textures[package].width, 352);
  picker.thumbnails->textures.clear();
  host.clear_requests();
  keep_thumbnails(app, picker, environment, host);
  EXPECT_EQ(host.repaint_after, 50ms) << "waiting for the rendering";
  EXPECT_FALSE(picker.thumbnails->textures.contains(package));
  rendering.clear();
  ASSERT_TRUE(wait_for_thumbnail()) << "loaded again";
  EXPECT_TRUE(picker.thumbnails->refreshing.empty());
  for (const auto limit = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
       picker.thumbnail_loader->running->load() > 0 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(5ms);
  host.clear_requests();
  keep_thumbnails(app, picker, environment, host);
  EXPECT_EQ(host.repaint_after, std::nullopt) << "nothing loading, nothing waiting";
}

}  // namespace
}  // namespace kr::studio
