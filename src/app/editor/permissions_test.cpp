#include "app/permissions/permissions.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

using recording::PermissionKind;
using testing::AppFixture;
constexpr PermissionState G = PermissionState::Granted, D = PermissionState::Denied,
                          N = PermissionState::NotDetermined;

TEST(PermissionsFromEnv, OnlyTheExactWordDenies) {
  const std::vector<std::pair<std::optional<std::string>, PermissionStates>> cases{
      {"denied", {D, D, N, N, N}},  {"Denied", {G, G, G, G, G}}, {" denied", {G, G, G, G, G}},
      {"", {G, G, G, G, G}},        {"1", {G, G, G, G, G}},      {std::nullopt, {G, G, G, G, G}},
  };
  for (const auto& [value, states] : cases) {
    kr::test::ScopedEnv env("KR_SHOW_PERMISSIONS", value);
    EXPECT_EQ(permissions_from_env().value_or(PermissionStates{}), states) << value.value_or("(unset)");
  }
}

TEST(PermissionRows, TextsAndWidths) {
  ASSERT_EQ(required_permission_rows().size(), 2u);
  ASSERT_EQ(optional_permission_rows().size(), 3u);
  const PermissionRow& input = required_permission_rows()[1];
  EXPECT_EQ(input.title, "Input Monitoring");
  EXPECT_EQ(permission_description(input, G), "Smooth cursor and automatic zooms from clicks and keys.");
  EXPECT_EQ(permission_description(input, D), "Click + in System Settings, add Kestrova.");
  EXPECT_EQ(permission_description(required_permission_rows()[0], D), "Capture the display or a window.");
  EXPECT_EQ(optional_permission_rows()[2].kind, PermissionKind::Accessibility);
  // 436 points of card: the icon column, the status area and the margin off.
  EXPECT_EQ(permission_text_width(436, G), 436 - 48 - 84 - 24);
  EXPECT_EQ(permission_text_width(436, D), 436 - 48 - 108 - 24);
  EXPECT_EQ(permission_text_width(436, N), 436 - 48 - 72 - 24);
  EXPECT_EQ(permission_text_width(436, PermissionState::Unavailable), 436 - 48 - 84 - 24);
  EXPECT_EQ(permission_text_width(200, D), 80);
  EXPECT_EQ(permission_row_height(10, 10), 52);
  EXPECT_EQ(permission_row_height(18, 30), 18 + 3 + 30 + 18);
  EXPECT_TRUE(permissions_ready({G, G, N, D, N}));
  EXPECT_FALSE(permissions_ready({G, D, G, G, G}));
}

TEST(PermissionsHeight, FollowsTheContentBeyondAPoint) {
  // Content ending at 478 fills 500 with the margin.
  EXPECT_EQ(permissions_new_height(500, 478), std::nullopt);
  EXPECT_EQ(permissions_new_height(500, 478.5f), std::nullopt);
  EXPECT_EQ(permissions_new_height(500, 480), 502);
  EXPECT_EQ(permissions_new_height(500, 300.2f), 323);
}

struct ButtonFixture {
  ButtonFixture() {
    services.permission_override = [this] {
      ++reads;
      return std::optional<PermissionStates>(PermissionStates{D, D, N, N, N});
    };
    services.open_privacy_settings = [this](PermissionKind kind) { opened.push_back(kind); };
    window.states = {D, D, N, N, N};
  }
  AppServices services;
  PermissionsWindow window;
  std::vector<PermissionKind> opened;
  int reads = 0;
};

TEST(PermissionButtons, AllowOnlyRereadsOpenSettingsOpensAndAccessibilityOpensOnTheSecondClick) {
  ButtonFixture b;
  permission_button_clicked(b.window, PermissionKind::Camera, b.services.permission_override, b.services.open_privacy_settings);
  EXPECT_TRUE(b.opened.empty());
  EXPECT_EQ(b.reads, 1);
  permission_button_clicked(b.window, PermissionKind::ScreenRecording, b.services.permission_override, b.services.open_privacy_settings);
  EXPECT_EQ(b.opened, std::vector{PermissionKind::ScreenRecording});
  permission_button_clicked(b.window, PermissionKind::Accessibility, b.services.permission_override, b.services.open_privacy_settings);
  EXPECT_TRUE(b.window.accessibility_asked);
  EXPECT_EQ(b.opened.size(), 1u);
  permission_button_clicked(b.window, PermissionKind::Accessibility, b.services.permission_override, b.services.open_privacy_settings);
  EXPECT_EQ(b.opened.back(), PermissionKind::Accessibility);
  EXPECT_EQ(b.reads, 4);
}

TEST(PermissionsRelaunch, StartsTheProgramAgainThenQuitsWithTheExitSave) {
  std::vector<platform::Command> launched;
  const update::HandOverLauncher fake = [&](const platform::Command& command) -> Result<void, std::string> {
    launched.push_back(command);
    return {};
  };
  AppFixture f;
  int saves = 0;
  f.app->services.save_editor = [&](EditorState&) { ++saves; };
  f.app->services.relaunch = [&] { return relaunch_program(fake); };
  EditorState& editor = f.open_in_editor("Unsaved");
  editor.dirty = true;
  f.app->hooks.draw_editor = [](App& app, Frame& frame, EditorState&) {
    quit_and_reopen(app, frame);
    return false;
  };
  f.frame();
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].program, "/proc/self/exe");
  EXPECT_TRUE(launched[0].args.empty());
  EXPECT_TRUE(f.app->quitting);
  EXPECT_TRUE(f.host.closed);
  // The host's close runs the exit hook, which saves the unsaved edits.
  f.app->on_exit();
  EXPECT_EQ(saves, 1);
  // A launcher that fails still quits.
  const update::HandOverLauncher failing = [](const platform::Command&) -> Result<void, std::string> {
    return tl::unexpected(std::string("no such file"));
  };
  EXPECT_FALSE(relaunch_program(failing));
}

}  // namespace
}  // namespace kr::app
