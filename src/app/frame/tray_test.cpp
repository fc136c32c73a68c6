#include "app/frame/tray.hpp"

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "platform/fake/tray.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "app/host/app_icon.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;

// A 256 x 256 icon: a blue square with a transparent border.
platform::Screenshot generated_icon() {
  platform::Screenshot icon{256, 256, std::vector<std::uint8_t>(256 * 256 * 4, 0)};
  for (std::uint32_t y = 32; y < 224; ++y) {
    for (std::uint32_t x = 32; x < 224; ++x) {
      std::uint8_t* p = &icon.rgba[(y * 256 + x) * 4];
      p[0] = 30, p[1] = 144, p[2] = 255, p[3] = 255;
    }
  }
  return icon;
}

struct TrayFixture {
  TrayFixture() {
    shell->service = &service;
    shell->app_icon = [this]() -> Result<platform::Screenshot> {
      ++icon_reads;
      return generated_icon();
    };
    shell->now_ms = [this] { return now_ms; };
    f.app->hooks.tray = tray_step(shell);
  }

  void record(RecordingSessions sessions) {
    f.app->screen = RecordingScreen{RecorderScreen{{}, {}, std::move(sessions)}};
  }
  const std::vector<std::string>& tooltips() const { return service.icons.at(0)->tooltips; }

  kr::test::ScopedEnv tray_on{"KR_NO_TRAY", std::nullopt};
  AppFixture f;
  platform::FakeTrayService service;
  std::shared_ptr<TrayShell> shell = std::make_shared<TrayShell>();
  int icon_reads = 0;
  double now_ms = 0;
};

TEST(TrayCreation, MakesTheMenuInOrderWithTheResampledIconOnce) {
  TrayFixture t;
  t.f.frame();
  EXPECT_TRUE(t.f.app->tray_initialised);
  ASSERT_EQ(t.service.icons.size(), 1u);
  const auto& menu = t.service.icons[0]->menu;
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].label, "New Recording…");
  EXPECT_EQ(menu[1].label, "Open Project…");
  EXPECT_TRUE(menu[2].separator);
  EXPECT_EQ(menu[3].label, "Quit Kestrova");
  for (const auto& item : menu) EXPECT_TRUE(item.enabled);
  EXPECT_EQ(t.tooltips(), std::vector<std::string>{"Kestrova"});
  const auto& image = t.service.icons[0]->image.rgba;
  ASSERT_EQ(image.size(), 32u * 32 * 4);
  // The border stays clear and the middle keeps the square's colour.
  EXPECT_EQ(image[3], 0);
  const std::uint8_t* middle = &image[(16 * 32 + 16) * 4];
  EXPECT_EQ((std::vector<int>{middle[0], middle[1], middle[2], middle[3]}), (std::vector<int>{30, 144, 255, 255}));
  // Every frame keeps the loop alive for the tooltip and the menu.
  EXPECT_EQ(t.f.host.repaint_after, 250ms);

  t.f.frame();
  EXPECT_EQ(t.service.icons.size(), 1u);
  EXPECT_EQ(t.icon_reads, 1);
}

TEST(TrayCreation, NoTrayForKrNoTrayOrAFailureAndNoSecondTry) {
  {
    TrayFixture t;
    kr::test::ScopedEnv off{"KR_NO_TRAY", ""};
    t.f.frame();
    t.f.frame();
    EXPECT_TRUE(t.f.app->tray_initialised);
    EXPECT_TRUE(t.service.icons.empty());
    EXPECT_EQ(t.icon_reads, 0);
    EXPECT_FALSE(t.f.host.repaint_after);
  }
  {
    TrayFixture t;
    t.service.create_failure = "There is no tray host on the session bus.";
    t.f.frame();
    t.service.create_failure.reset();
    t.f.frame();
    EXPECT_FALSE(t.shell->tray);
    EXPECT_EQ(t.icon_reads, 1);
    EXPECT_FALSE(t.f.app->error_message);
  }
  {
    TrayFixture t;
    t.shell->app_icon = []() -> Result<platform::Screenshot> { return platform::Screenshot{3, 3, {1, 2}}; };
    t.f.frame();
    EXPECT_FALSE(t.shell->tray);
    EXPECT_TRUE(t.service.icons.empty());
  }
}

TEST(TrayTooltip, TimeTexts) {
  const std::vector<std::pair<double, std::string>> cases{
      {187'000, "● 3:07"}, {4'500'000, "● 75:00"}, {3'725'999, "● 62:05"}, {999, "● 0:00"}, {-4'000, "● 0:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(tray_time_text(ms), text) << ms;
}

TEST(TrayTooltip, FollowsTheRecordingAtMostOnceASecond) {
  TrayFixture t;
  t.f.frame();
  // During the countdown there is no time yet.
  t.f.app->screen = RecordingScreen{};
  t.f.frame();
  EXPECT_EQ(t.tooltips().size(), 1u);

  // 1 h 2 min of finished sessions, then a session running for 5.2 s.
  t.record({{{0, 1000, 1000 + 3'720'000, 0, 0}}, 4'000'000});
  t.now_ms = 4'005'200;
  t.f.frame();
  t.now_ms = 4'005'900;
  t.f.frame();
  EXPECT_EQ(t.tooltips(), (std::vector<std::string>{"Kestrova", "Kestrova ● 62:05"}));
  // Paused: the time stays where it was, however late it is.
  t.record({{{0, 1000, 3'721'000, 0, 0}, {1, 4'000'000, 4'005'200, 0, 0}}, std::nullopt});
  t.now_ms = 9'000'000;
  t.f.frame();
  EXPECT_EQ(t.tooltips().size(), 2u);
  EXPECT_EQ(t.shell->tray->shown_time, "● 62:05");

  // A refused write still counts as shown, so it is not retried every frame.
  t.service.tooltip_failure = "The tray host is gone.";
  t.record({{}, 9'000'000});
  t.now_ms = 9'003'000;
  t.f.frame();
  t.f.frame();
  EXPECT_EQ(t.tooltips().size(), 3u);
  EXPECT_EQ(t.shell->tray->shown_time, "● 0:03");
  t.service.tooltip_failure.reset();

  // The recording ended: the plain name again, once.
  t.f.app->screen = PickerScreen{};
  t.f.frame();
  t.f.frame();
  EXPECT_EQ(t.tooltips().back(), "Kestrova");
  EXPECT_EQ(t.tooltips().size(), 4u);
  EXPECT_FALSE(t.shell->tray->shown_time);
}

TEST(TrayMenu, MapsIdsInOrderAndDropsForeignOnes) {
  TrayFixture t;
  t.f.frame();
  t.service.events = {"elsewhere", t.service.id_of("Quit Kestrova"), t.service.id_of("New Recording…"),
                      t.service.id_of("Open Project…")};
  EXPECT_EQ(poll_tray_menu(*t.shell),
            (std::vector<TrayCommand>{TrayCommand::Quit, TrayCommand::NewRecording, TrayCommand::OpenProject}));
  EXPECT_TRUE(poll_tray_menu(*t.shell).empty());
}

TEST(TrayMenu, OpenProjectThenQuitInOneFrameRunInThatOrder) {
  TrayFixture t;
  t.f.frame();
  const std::filesystem::path chosen = t.f.folder.path() / "chosen.kestrova";
  bool closed_before_dialog = true;
  t.f.app->services.pick_project_folder = [&]() -> std::optional<std::filesystem::path> {
    closed_before_dialog = t.f.host.closed;
    return chosen;
  };
  t.service.events = {t.service.id_of("Open Project…"), t.service.id_of("Quit Kestrova")};
  t.f.frame();
  EXPECT_FALSE(closed_before_dialog);
  EXPECT_TRUE(t.f.app->quitting);
  EXPECT_TRUE(t.f.host.closed);
  // The chosen package became the frame's open request.
  ASSERT_EQ(t.f.jobs.started.size(), 1u);
  EXPECT_EQ(t.f.jobs.started[0].path, chosen);

  // A cancelled dialog changes nothing.
  TrayFixture u;
  u.f.frame();
  u.f.chosen_folder.reset();
  u.service.events = {u.service.id_of("Open Project…")};
  u.f.frame();
  EXPECT_TRUE(u.f.jobs.started.empty());
}

TEST(TrayMenu, NewRecordingReturnsToThePickerButOnlyRaisesDuringARecording) {
  TrayFixture t;
  t.f.frame();
  t.f.open_in_editor("tray");
  t.f.host.clear_requests();
  t.service.events = {t.service.id_of("New Recording…")};
  t.f.frame();
  EXPECT_EQ(t.f.screen(), "picker");
  EXPECT_FALSE(t.f.app->full_window);
  EXPECT_EQ(t.f.host.command_texts().back(), "focus");

  t.record({});
  t.f.host.clear_requests();
  int dialogs = 0;
  t.f.app->services.pick_project_folder = [&]() -> std::optional<std::filesystem::path> {
    ++dialogs;
    return t.f.folder.path();
  };
  t.service.events = {t.service.id_of("New Recording…"), t.service.id_of("Open Project…")};
  t.f.frame();
  EXPECT_EQ(t.f.screen(), "recording");
  EXPECT_EQ(t.f.host.command_texts(), std::vector<std::string>{"focus"});
  // Opening a project during a recording would drop it: no dialog at all.
  EXPECT_EQ(dialogs, 0);
}

// The tray's picture of the program's own icon. The digest pins the
// resampled pixels (the PNG beside the test shows them).
TEST(TrayIconPicture, TheApplicationIconAt32Pixels) {
  auto icon = decode_app_icon();
  ASSERT_TRUE(icon) << icon.error().text();
  ASSERT_EQ(icon->width, 256u);
  auto image = tray_icon_image(*icon);
  ASSERT_TRUE(image) << image.error().text();
  ASSERT_EQ(image->rgba.size(), 32u * 32 * 4);
  kr::test::write_screenshot_png(platform::Screenshot{32, 32, image->rgba}, "tray-icon.png");
  std::uint64_t digest = 1469598103934665603ull;
  for (std::uint8_t byte : image->rgba) digest = (digest ^ byte) * 1099511628211ull;
  EXPECT_EQ(digest, 2320915943913464659ull) << "digest " << digest;

  // Errors: no pixels, or pixels that do not fill the size.
  EXPECT_FALSE(tray_icon_image(platform::Screenshot{}));
  EXPECT_FALSE(tray_icon_image(platform::Screenshot{4, 4, std::vector<std::uint8_t>(10)}));
}

}  // namespace
}  // namespace kr::app
