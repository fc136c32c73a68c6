#include "app/frame/capture_overlays_step.hpp"

#include <gtest/gtest.h>

#include "platform/fake/windows.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/recorder/recorder_start.hpp"

namespace kr::app {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;

// Overlay windows that answer what the test queues (still choosing when
// nothing is queued) and remember what they showed.
class ScriptedOverlayWindows final : public OverlayWindows {
 public:
  OverlayAnswer show_area(AreaSelect& overlay) override {
    shown.push_back(kAreaOverlayTitle);
    area_backdrops.push_back(overlay.backdrop.has_value());
    return next();
  }
  OverlayAnswer show_window(WindowSelect& overlay) override {
    shown.push_back(kWindowOverlayTitle);
    offered = overlay.selection.windows;
    return next();
  }
  void close(std::string_view title) override { closed.emplace_back(title); }

  OverlayAnswer next() {
    if (answers.empty()) return overlay_answer::Choosing{};
    OverlayAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  std::vector<OverlayAnswer> answers;
  std::vector<std::string> shown;
  std::vector<std::string> closed;
  std::vector<bool> area_backdrops;
  std::vector<WindowChoice> offered;
};

// A display whose rectangle in points is `bounds`.
platform::Display display(std::uint32_t id, recording::Rect bounds, bool primary, double scale = 1) {
  const recording::Rect pixels{bounds.x * scale, bounds.y * scale, bounds.width * scale, bounds.height * scale};
  return {.id = id, .device_name = "DP-" + std::to_string(id), .pixels = pixels, .scale = scale, .primary = primary};
}

recording::WindowInfo listed(std::uint32_t id, recording::Rect bounds) {
  return {"Editor", "editor", "editor", bounds, id, 77, true};
}

struct OverlayFixture {
  OverlayFixture() {
    overlays->windows = &windows;
    auto& s = overlays->services;
    s.pickable_windows = [this] { return pickable; };
    s.windows = [this] {
      ++listings;
      return listings >= found_on_listing ? relisted : std::vector<recording::WindowInfo>{};
    };
    s.activate_window = [this](std::uint32_t id) {
      activated.push_back(id);
      return true;
    };
    s.screen_backdrop = [this](const OverlayDisplay& d) -> std::optional<platform::Screenshot> {
      backdrop_displays.push_back(d);
      return platform::Screenshot{2, 2, std::vector<std::uint8_t>(16, 255)};
    };
    s.sleep = [this](std::chrono::milliseconds wait) { sleeps.push_back(wait); };
    f.app->hooks.capture_overlays = capture_overlays_step(overlays);
  }

  void picker_gives(PickerAction action) {
    auto pending = std::make_shared<std::optional<PickerAction>>(std::move(action));
    f.app->hooks.draw_picker = [pending](App&, Frame&, PickerState&) -> PickerAction {
      if (!*pending) return picker_action::None{};
      return *std::exchange(*pending, std::nullopt);
    };
  }

  // The request the picker builds from its listing of `displays`.
  RecordRequest picked(SourceKind kind) const {
    PickerState picker;
    picker.sources.displays = displays;
    return build_record_request(picker, kind);
  }

  AppFixture f;
  ScriptedOverlayWindows windows;
  std::shared_ptr<CaptureOverlays> overlays = std::make_shared<CaptureOverlays>();
  std::vector<platform::Display> displays{display(1, {0, 0, 1920, 1080}, false),
                                          display(2, {1920, 0, 1280, 720}, true, 1.5)};
  std::vector<WindowChoice> pickable;
  std::vector<recording::WindowInfo> relisted;
  int listings = 0;
  int found_on_listing = 1;
  std::vector<std::uint32_t> activated;
  std::vector<OverlayDisplay> backdrop_displays;
  std::vector<std::chrono::milliseconds> sleeps;
};

TEST(CaptureOverlayOpening, NoDisplayOpensNothingAndNoPrimaryTakesTheFirst) {
  OverlayFixture o;
  const auto displays = std::exchange(o.displays, {});
  o.picker_gives(picker_action::SelectArea{o.picked(SourceKind::Area)});
  o.f.frame();
  EXPECT_FALSE(o.overlays->area);
  EXPECT_FALSE(o.f.app->area_select);
  EXPECT_TRUE(o.windows.shown.empty());

  o.displays = {display(1, {0, 0, 1920, 1080}, false), display(2, {1920, 0, 1280, 720}, false)};
  o.picker_gives(picker_action::SelectArea{o.picked(SourceKind::Area)});
  o.f.frame();
  ASSERT_TRUE(o.overlays->area);
  EXPECT_EQ(o.overlays->area->display.display, o.displays[0]);
  EXPECT_EQ(overlay_display(displays[1]), (OverlayDisplay{{1920, 0, 1280, 720}, 1.5, displays[1]}));
}

TEST(CaptureOverlayArea, OpensInTheSameFrameKeepsItsPictureAndCancelsBackToThePicker) {
  OverlayFixture o;
  o.picker_gives(picker_action::SelectArea{o.picked(SourceKind::Area)});
  o.f.frame();
  ASSERT_TRUE(o.overlays->area);
  EXPECT_TRUE(o.f.app->area_select);
  EXPECT_EQ(o.overlays->area->display.display.id, 2u);
  EXPECT_EQ(o.windows.shown, std::vector<std::string>{"Select area"});
  o.f.frame();
  o.f.frame();
  // The still picture is made once, before the first frame shows.
  EXPECT_EQ(o.backdrop_displays.size(), 1u);
  EXPECT_EQ(o.windows.area_backdrops, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(o.f.host.repaint_after, 16ms);

  o.windows.answers = {overlay_answer::Cancelled{}};
  o.f.frame();
  EXPECT_FALSE(o.overlays->area);
  EXPECT_FALSE(o.f.app->area_select);
  EXPECT_EQ(o.windows.closed, std::vector<std::string>{"Select area"});
  EXPECT_EQ(o.f.screen(), "picker");
  o.f.frame();
  EXPECT_EQ(o.windows.shown.size(), 4u);
}

TEST(CaptureOverlayArea, AFailedStillPictureIsTriedAgainEachFrame) {
  OverlayFixture o;
  int tries = 0;
  o.overlays->services.screen_backdrop = [&](const OverlayDisplay&) -> std::optional<platform::Screenshot> {
    if (++tries < 3) return std::nullopt;
    return platform::Screenshot{2, 2, std::vector<std::uint8_t>(16, 255)};
  };
  o.picker_gives(picker_action::SelectArea{o.picked(SourceKind::Area)});
  for (int i = 0; i < 4; ++i) o.f.frame();
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(o.windows.area_backdrops, (std::vector<bool>{false, false, true, true}));
}

TEST(CaptureOverlayArea, AChosenAreaStartsTheRecordingOnTheDisplay) {
  OverlayFixture o;
  std::optional<RecordRequest> prepared;
  o.f.app->services.prepare_recording = [&](const RecordRequest& request) {
    prepared = request;
    return RecorderScreen{.request = request};
  };
  o.picker_gives(picker_action::SelectArea{o.picked(SourceKind::Area)});
  o.windows.answers = {overlay_answer::Choosing{}, overlay_answer::AreaChosen{{2000, 100, 640, 360}}};
  o.f.frame();
  o.f.host.clear_requests();
  o.f.frame();
  EXPECT_EQ(o.f.screen(), "recording");
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->area, (project::Rect{2000, 100, 640, 360}));
  EXPECT_EQ(prepared->display, o.displays[1]);
  EXPECT_EQ(prepared->window_id, std::nullopt);
  EXPECT_EQ(o.f.host.command_texts().front(), "inner size 520x110");
  EXPECT_FALSE(o.f.app->area_select);
}

// With the program's own preparation, the chosen area reaches the recorder's
// configuration as an area of the display the overlay covered.
TEST(CaptureOverlayArea, AChosenAreaIsRecordedAsAnAreaOfItsDisplay) {
  OverlayFixture o;
  o.picker_gives(picker_action::SelectArea{o.picked(SourceKind::Area)});
  o.windows.answers = {overlay_answer::AreaChosen{{2000, 100, 641, 360}}};
  o.f.frame();
  ASSERT_EQ(o.f.screen(), "recording");
  const RecorderScreen& screen = std::get<RecordingScreen>(o.f.app->screen).state;
  RecorderStartServices services = system_recorder_start_services();
  services.displays = [&] { return o.displays; };
  services.own_windows = [] { return std::vector<std::uint32_t>{}; };
  auto config = build_recording_config(screen, services);
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->source, recording::CaptureSource(recording::CaptureSource::Area{2, {2000, 100, 640, 360}}));
}

TEST(CaptureOverlayWindow, OffersOnScreenWindowsAndRecordsTheChosenOneWhereItIsNow) {
  OverlayFixture o;
  o.pickable = {{"editor", "notes.txt", {10, 10, 800, 600}, 11, 77, true},
                {"player", "film", {0, 0, 640, 480}, 12, 78, false},
                {"shell", "~", {50, 50, 700, 400}, 13, 79, true}};
  o.picker_gives(picker_action::SelectWindow{o.picked(SourceKind::Window)});
  o.f.frame();
  ASSERT_TRUE(o.overlays->window);
  EXPECT_EQ(o.overlays->window->selection.display, (PointRect{1920, 0, 1280, 720}));
  ASSERT_EQ(o.windows.offered.size(), 2u);
  EXPECT_EQ(o.windows.offered[0].id, 11u);
  EXPECT_EQ(o.windows.offered[1].id, 13u);

  // Found on the third listing: its bounds then.
  o.relisted = {listed(99, {0, 0, 100, 100}), listed(13, {60, 40, 720, 420})};
  o.found_on_listing = 3;
  o.windows.answers = {overlay_answer::WindowChosen{13, {50, 50, 700, 400}, false}};
  o.f.frame();
  EXPECT_EQ(o.f.screen(), "recording");
  EXPECT_EQ(o.activated, std::vector<std::uint32_t>{13});
  EXPECT_EQ(o.sleeps, (std::vector<std::chrono::milliseconds>(3, 120ms)));
  const RecordRequest& request = std::get<RecordingScreen>(o.f.app->screen).state.request;
  EXPECT_EQ(request.area, (project::Rect{60, 40, 720, 420}));
  EXPECT_EQ(request.window_id, "13");
  EXPECT_EQ(request.display, o.displays[1]);
  EXPECT_EQ(o.windows.closed, std::vector<std::string>{"Select window"});
  EXPECT_FALSE(o.f.app->window_select);
}

TEST(CaptureOverlayWindow, AClickedPresetResizesTheWindowAndTheOverlayStays) {
  OverlayFixture o;
  o.pickable = {{"editor", "notes.txt", {2000, 100, 800, 600}, 11, 77, true}};
  std::vector<project::Rect> moves;
  o.overlays->services.move_window = [&](std::uint32_t pid, const project::Rect&, const project::Rect& target) {
    EXPECT_EQ(pid, 77u);
    moves.push_back(target);
    return true;
  };
  o.picker_gives(picker_action::SelectWindow{o.picked(SourceKind::Window)});
  o.f.frame();
  ASSERT_TRUE(o.overlays->window);
  o.overlays->window->selection.hovered = 0;
  o.windows.answers = {overlay_answer::PresetClicked{3}};
  o.f.frame();
  ASSERT_TRUE(o.overlays->window);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].width, moves[0].height);
  const WindowSelection& selection = o.overlays->window->selection;
  EXPECT_EQ(selection.preset, 3u);
  ASSERT_TRUE(selection.chosen);
  EXPECT_EQ(selection.chosen->bounds, moves[0]);
  EXPECT_EQ(o.f.screen(), "picker");
  EXPECT_TRUE(o.windows.closed.empty());
}

TEST(CaptureOverlayWindow, AWindowNeverListedAgainKeepsItsBoundsAfterEightTries) {
  OverlayFixture o;
  o.found_on_listing = 1000;
  const project::Rect chosen{5, 6, 300, 200};
  EXPECT_EQ(refind_window_bounds(o.overlays->services, 21, chosen), chosen);
  EXPECT_EQ(o.listings, 8);
  EXPECT_EQ(o.sleeps.size(), 8u);
}

TEST(CaptureOverlayWindow, AMinimisedWindowIsRestoredAndRaisedBeforeTheRecording) {
  // The desktop's own window service: activating restores and raises.
  platform::fake::FakeWindowService desktop;
  desktop.windows = {{"film", "player", 31, {0, 0, 640, 480}, 1.0, 78, true}};
  OverlayFixture o;
  o.overlays->services.activate_window = [&](std::uint32_t id) { return desktop.activate_window(id); };
  o.overlays->services.windows = [&] { return recording::list_windows(false, desktop); };
  o.picker_gives(picker_action::SelectWindow{o.picked(SourceKind::Window)});
  o.windows.answers = {overlay_answer::WindowChosen{31, {0, 0, 640, 480}, true}};
  o.f.frame();
  EXPECT_EQ(desktop.activated, std::vector<platform::WindowHandle>{31});
  EXPECT_EQ(o.f.screen(), "recording");
  EXPECT_TRUE(o.sleeps.size() >= 1u);
}

TEST(WindowSelection, KeepsOnlyOfferedWindowsInOrderAndPickableOnesByName) {
  const WindowSelection none = new_window_selection(PointRect{0, 0, 10, 10},
                                                    std::vector<WindowChoice>{{"a", "t", {}, 1, 1, false}});
  EXPECT_TRUE(none.windows.empty());
  EXPECT_FALSE(none.hovered);

  const auto window = [](std::string app, double w, double h, std::string id = "") {
    recording::WindowInfo info{"title", std::move(app), std::move(id), {0, 0, w, h}, 1, 1, true};
    if (info.app_id.empty()) info.app_id = info.app_name;
    return info;
  };
  const std::vector<std::pair<recording::WindowInfo, bool>> cases{
      {window("firefox", 800, 600), true},
      {window("firefox", 63, 600), false},
      {window("firefox", 800, std::nan("")), false},
      {window("", 800, 600), false},
      {window("kestrova", 800, 600), false},
      {window("Kestrova", 800, 600), false},
      {window("kestrovA", 800, 600), true},
      {window("SEARCHHOST", 800, 600), false},
      {window("Open and Save Panel Service x", 800, 600), false},
      {window("UpdateAgent", 800, 600), false},
      {window("agent", 800, 600), true},
      {window("helper", 800, 600, "com.apple.controlcenter.x"), false},
  };
  for (const auto& [info, pickable] : cases) EXPECT_EQ(is_pickable_window(info), pickable) << info.app_name;

  platform::fake::FakeWindowService desktop;
  desktop.windows = {{"B", "second", 2, {0, 0, 300, 300}, 1.0, 2, false},
                     {"tiny", "tool", 3, {0, 0, 20, 20}, 1.0, 3, false},
                     {"A", "first", 1, {0, 0, 300, 300}, 1.0, 1, false}};
  const auto choices = list_pickable_windows(desktop);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].title, "B");
  EXPECT_EQ(choices[1].title, "A");
}

}  // namespace
}  // namespace kr::app
