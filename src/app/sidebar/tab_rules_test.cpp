#include "app/sidebar/tab_rules.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/config/layout.hpp"

namespace kr::app {
namespace {

TEST(TabRules, ANewProjectsCursorShowsTheDefaults) {
  const project::CursorConfig cursor = project::default_cursor_config();
  EXPECT_FALSE(cursor.hide);
  EXPECT_EQ(cursor.size, 48);
  EXPECT_EQ(cursor_set_choice(cursor.set.id), 0u);
  EXPECT_FALSE(cursor.hideNotMovingAfterMs);
  EXPECT_EQ(click_effect_choice(cursor.clickEffect), 0u);
  EXPECT_EQ(rotation_choice(cursor.rotationMode), 0u);
  EXPECT_EQ(cursor.rotateOnXMovementRatio, 0.5);
  EXPECT_EQ(cursor.stopMovementInLastPartMs, 0);
  EXPECT_EQ(cursor.removeShakeTreshold, 500);
  EXPECT_TRUE(cursor.optimizeOriginalTypes);
}

TEST(TabRules, CursorChoicesReadAndWriteTheirValues) {
  struct SetCase {
    const char* id;
    std::size_t tile;
  };
  for (const SetCase& c : {SetCase{"macos-tahoe", 0}, SetCase{"touch", 5}, SetCase{"pixel", 3},
                           SetCase{"my-own-set", 0}, SetCase{"", 0}}) {
    EXPECT_EQ(cursor_set_choice(c.id), c.tile) << c.id;
  }

  project::CursorConfig cursor = project::default_cursor_config();
  set_hide_not_moving(cursor, true);
  EXPECT_EQ(cursor.hideNotMovingAfterMs, 2000);
  cursor.hideNotMovingAfterMs = 4100;
  set_hide_not_moving(cursor, false);
  EXPECT_FALSE(cursor.hideNotMovingAfterMs);
  set_hide_not_moving(cursor, true);
  EXPECT_EQ(cursor.hideNotMovingAfterMs, 2000) << "starts again at 2000";

  pick_click_effect(cursor, 2);
  ASSERT_TRUE(cursor.clickEffect);
  const auto* ripple = std::get_if<project::ClickEffect::Ripple>(&cursor.clickEffect->effect);
  ASSERT_NE(ripple, nullptr);
  EXPECT_FALSE(ripple->pull_size01);
  EXPECT_EQ(click_effect_choice(cursor.clickEffect), 2u);
  pick_click_effect(cursor, 1);
  EXPECT_EQ(click_effect_choice(cursor.clickEffect), 1u);
  pick_click_effect(cursor, 0);
  EXPECT_FALSE(cursor.clickEffect);

  project::AudioConfig audio;
  for (const std::size_t index : {1u, 2u, 0u}) {
    pick_click_sound(audio, index);
    EXPECT_EQ(click_sound_choice(audio.clickSoundEffect), index);
  }
  EXPECT_FALSE(audio.clickSoundEffect);
  EXPECT_EQ(click_sound_choice(std::string("typewriter")), 0u);

  pick_rotation(cursor, 1);
  EXPECT_EQ(cursor.rotationMode, "directional");
  EXPECT_EQ(rotation_choice("spin"), 1u) << "Tilt only for velocity";
  pick_rotation(cursor, 0);
  EXPECT_EQ(cursor.rotationMode, "velocity");
}

TEST(TabRules, CursorPreviewsNeedWholePictures) {
  EXPECT_FALSE(cursor_preview_image(std::nullopt));
  session::CursorImage cursor;
  cursor.pixel_width = 4;
  cursor.pixel_height = 3;
  cursor.pixels.assign(4 * 3 * 4 - 1, 200);
  EXPECT_FALSE(cursor_preview_image(cursor)) << "one byte short";
  cursor.pixels.push_back(7);
  const std::optional<render::RgbaImage> image = cursor_preview_image(cursor);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 4u);
  EXPECT_EQ(image->height, 3u);
  EXPECT_EQ(image->pixels.back(), 7);
  // Every set but Regular (the recording's own) has an arrow drawn.
  for (std::size_t i = 1; i < kCursorSetTiles.size(); ++i) {
    EXPECT_TRUE(cursor_preview_image(session::cursor_set_catalog(kCursorSetTiles[i].id, "arrow")))
        << kCursorSetTiles[i].id;
  }
  EXPECT_EQ(cursor_preview_key("dot"), "cursor-set-dot");
}

TEST(TabRules, DeviceFramePicksKeepTheOtherHalfOfTheKey) {
  struct Case {
    const char* name;
    bool mockup;
    std::optional<std::string> key;
    std::size_t pick;
    std::optional<std::string> written;
  };
  const std::vector<Case> cases = {
      {"tablet without a frame", false, std::nullopt, 3, "tablet-black"},
      {"a key with the mock-up off is no frame", false, "phone-white", 3, "tablet-black"},
      {"punch-hole keeps white", true, "phone-white", 2, "punch-hole-white"},
      {"an unreadable key is no frame", true, "phone-gold", 1, "phone-black"},
      {"None removes the key", true, "tablet-silver", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project::DeviceConfig device;
    device.enableMockup = c.mockup;
    device.frameKey = c.key;
    pick_device_frame(device, c.pick);
    EXPECT_TRUE(device.enableMockup);
    EXPECT_EQ(device.frameKey, c.written);
  }

  project::DeviceConfig device;
  device.enableMockup = true;
  device.frameKey = "punch-hole-silver";
  const std::optional<DeviceFrame> shown = device_frame_shown(device);
  ASSERT_TRUE(shown);
  EXPECT_EQ(device_frame_choice(device), 2u);
  EXPECT_EQ(shown->color, 1u);
  device.enableMockup = false;
  pick_device_finish(device, *shown, 2);
  EXPECT_EQ(device.frameKey, "punch-hole-natural");
  EXPECT_FALSE(device.enableMockup) << "a finish leaves the switch alone";
  EXPECT_FALSE(device_frame_shown(device)) << "no frame: no Finish row";
  EXPECT_EQ(device_frame_choice(device), 0u);
}

TEST(TabRules, LayoutAndAspectChoices) {
  struct LayoutCase {
    const char* type;
    std::size_t shown;
  };
  for (const LayoutCase& c : {LayoutCase{"", 1}, LayoutCase{"camera-overlay", 1}, LayoutCase{"split-screen", 2},
                              LayoutCase{"cutout-camera", 4}, LayoutCase{"Split-Screen", 1}}) {
    EXPECT_EQ(layout_choice(c.type), c.shown) << c.type;
  }
  struct AspectCase {
    double ratio;
    std::size_t shown;
  };
  for (const AspectCase& c : {AspectCase{1.7778, 0}, AspectCase{2.0, 2}, AspectCase{4.0 / 3.0 + 0.0009, 1},
                              AspectCase{0.75 + 0.0011, 2}, AspectCase{0.5625, 4}, AspectCase{0, 2}}) {
    EXPECT_EQ(camera_aspect_choice(c.ratio), c.shown) << c.ratio;
  }
  project::Config config;
  pick_camera_aspect(config, 4);
  EXPECT_EQ(config.defaultLayout.cameraOverlay.overlayCameraAspectRatio, 0.5625);
  EXPECT_EQ(config.camera.aspectRatio, 0.5625);
}

TEST(TabRules, SpringPresets) {
  struct Case {
    std::size_t pick;
    double stiffness, damping, mass;
  };
  project::AnimationsConfig animations;
  for (const Case& c : {Case{0, 470, 70, 3}, Case{1, 340, 60, 3}, Case{2, 530, 40, 1}}) {
    pick_cursor_spring(animations, c.pick);
    ASSERT_TRUE(animations.mouseMovementSpring);
    EXPECT_EQ(*animations.mouseMovementSpring, (project::Spring{c.stiffness, c.damping, c.mass, true, 0.002}));
    EXPECT_EQ(cursor_spring_choice(animations.mouseMovementSpring), c.pick);
  }
  animations.mouseMovementSpring->stiffness = 400;
  EXPECT_EQ(cursor_spring_choice(animations.mouseMovementSpring), std::nullopt) << "Rigidity 400 is no preset";
  animations.mouseMovementSpring->stiffness = 530 + 1e-7;
  EXPECT_EQ(cursor_spring_choice(animations.mouseMovementSpring), 2u);
  pick_cursor_spring(animations, 3);
  EXPECT_FALSE(animations.mouseMovementSpring);
  EXPECT_EQ(cursor_spring_choice(animations.mouseMovementSpring), 3u) << "None";

  EXPECT_EQ(spring_preset_choice(kScreenSprings, spring_of(kScreenSprings[0])), 0u);
  EXPECT_EQ(spring_preset_choice(kScreenSprings, spring_of(kScreenSprings[1])), 1u);
  const project::Spring reset{kScreenStiffnessReset, kScreenDampingReset, kScreenMassReset, true, 0.002};
  EXPECT_EQ(spring_preset_choice(kScreenSprings, reset), std::nullopt);
}

TEST(TabRules, ShortcutAndTypingLines) {
  EXPECT_EQ(shortcut_count_line(0), "No shortcuts to show: turn on single keys to show plain key presses.");
  EXPECT_EQ(shortcut_count_line(1), "1 shortcut in this recording.");
  EXPECT_EQ(shortcut_count_line(5), "5 shortcuts in this recording.");
  project::ZoomsConfig zooms;
  EXPECT_TRUE(zoom_on_typing_shown(zooms));
  zooms.krZoomOnTyping = false;
  EXPECT_FALSE(zoom_on_typing_shown(zooms));
  zooms.krZoomOnTyping = true;
  EXPECT_TRUE(zoom_on_typing_shown(zooms));
  EXPECT_EQ(project_format_line("4.0.0", 1920, 1080, 59.94), "format v4.0.0 \u00b7 recorded 1920x1080 @ 60 fps");
}

}  // namespace
}  // namespace kr::app
