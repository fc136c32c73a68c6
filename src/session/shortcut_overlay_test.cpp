#include "session/shortcut_overlay.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "render/testing/test_gpu.hpp"

namespace kr::session {
namespace {

using render::testing::test_gpu;

SessionShortcuts shortcuts_at(std::vector<double> times) {
  SessionShortcuts shortcuts;
  for (double t : times) shortcuts.labels.push_back({{"⌘", "K"}, t});
  return shortcuts;
}

project::CaptionsConfig enabled() {
  project::CaptionsConfig config = project::default_captions_config();
  config.enableShortcuts = true;
  config.enableTranscript = false;
  config.shortcutsSizeRatio = 0.06;
  return config;
}

// The caps drawn at source time `s` in a 1920 x 1080 frame, if any.
std::optional<render::Layer::Cursor> caps_at(SessionShortcuts& shortcuts, const project::CaptionsConfig& config,
                                             double s) {
  std::vector<render::Layer> layers;
  shortcut_layers(shortcuts, config, test_gpu(), s, 1920, 1080, layers);
  if (layers.empty()) return std::nullopt;
  EXPECT_EQ(layers.size(), 1u);
  return std::get<render::Layer::Cursor>(layers[0].kind);
}

TEST(ShortcutLayers, ALabelShowsFor1200MsFadingInAndOut) {
  struct Case {
    double s;
    std::optional<double> alpha;  // none: no caps
  };
  SessionShortcuts alone = shortcuts_at({5000});
  for (const Case& c : {Case{4999, {}}, Case{5000, 0}, Case{5040, 0.5}, Case{5080, 1}, Case{5500, 1},
                        Case{6075, 0.5}, Case{6199, 0.004}, Case{6200, {}}}) {
    const auto caps = caps_at(alone, enabled(), c.s);
    ASSERT_EQ(caps.has_value(), c.alpha.has_value()) << c.s;
    if (caps) {
      EXPECT_NEAR(caps->alpha, *c.alpha, 1e-6) << c.s;
    }
  }

  // Caps that replace caps still on screen appear at once; after a longer
  // pause they fade in again.
  SessionShortcuts close = shortcuts_at({4700, 5000});
  EXPECT_NEAR(caps_at(close, enabled(), 5000)->alpha, 1, 1e-6);
  EXPECT_NEAR(caps_at(close, enabled(), 5040)->alpha, 1, 1e-6);
  SessionShortcuts apart = shortcuts_at({3800, 5000});
  EXPECT_NEAR(caps_at(apart, enabled(), 5040)->alpha, 0.5, 1e-6);

  project::CaptionsConfig off = enabled();
  off.enableShortcuts = false;
  EXPECT_FALSE(caps_at(alone, off, 5500));
  SessionShortcuts none;
  EXPECT_FALSE(caps_at(none, enabled(), 5500));
}

TEST(ShortcutLayers, CapsSitCentredAboveTheMarginOrAboveLowCaptions) {
  SessionShortcuts shortcuts = shortcuts_at({0});
  struct Case {
    bool transcript;
    double caption_y;
    double bottom;
  };
  for (const Case& c : {Case{false, 0.9, 1031.4}, Case{true, 0.9, 928.8}, Case{true, 0.5, 1031.4}}) {
    project::CaptionsConfig config = enabled();
    config.enableTranscript = c.transcript;
    config.position01 = {0.5, c.caption_y};
    config.sizeRatio = 0.05;
    const auto caps = caps_at(shortcuts, config, 500);
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->rect.y, std::round(c.bottom - caps->rect.h)) << c.transcript << " " << c.caption_y;
    EXPECT_EQ(caps->rect.x, std::round((1920 - caps->rect.w) / 2));
    EXPECT_EQ(caps->rect.w, shortcuts.cached_image.width);
    EXPECT_EQ(caps->rect.h, shortcuts.cached_image.height);
    EXPECT_EQ(caps->pivot, (render::Vec2{float(caps->rect.x + caps->rect.w / 2), float(caps->rect.y + caps->rect.h / 2)}));
    EXPECT_EQ(caps->rotation, 0);
  }
}

TEST(ShortcutLayers, CapsRenderAgainOnlyWhenTheirPictureChanges) {
  SessionShortcuts shortcuts = shortcuts_at({0, 2000});
  project::CaptionsConfig config = enabled();
  ASSERT_TRUE(caps_at(shortcuts, config, 10));
  // 0.7 x 0.06 x 1080 = 45.36 pixels high keys.
  EXPECT_EQ(shortcuts.cached_key, "⌘ K|45|#000000|1920");
  EXPECT_EQ(shortcuts.cached_image.image.label(), "shortcut");
  const render::GpuImage first = shortcuts.cached_image.image;
  ASSERT_TRUE(caps_at(shortcuts, config, 900));
  ASSERT_TRUE(caps_at(shortcuts, config, 2100));  // another label with the same keys
  EXPECT_EQ(shortcuts.cached_image.image, first);

  config.backgroundColor = "#202040";
  ASSERT_TRUE(caps_at(shortcuts, config, 2200));
  EXPECT_FALSE(shortcuts.cached_image.image == first);
  EXPECT_EQ(shortcuts.cached_key, "⌘ K|45|#202040|1920");

  // The smallest size is 0.02 of the height.
  config.shortcutsSizeRatio = 0.01;
  ASSERT_TRUE(caps_at(shortcuts, config, 2300));
  EXPECT_EQ(shortcuts.cached_key, "⌘ K|15|#202040|1920");
}

TEST(BuildShortcuts, LabelsFollowTheSingleLetterSetting) {
  engine::InputTimeline timeline;
  timeline.keystrokes = {{.modifiers = {"command"}, .character = "k", .key_code = 40, .time_ms = 100},
                         {.modifiers = {}, .character = "a", .key_code = 0, .time_ms = 50}};
  project::CaptionsConfig config = enabled();
  SessionShortcuts shortcuts = build_shortcuts(timeline, config);
  ASSERT_EQ(shortcuts.labels.size(), 1u);
  EXPECT_EQ(shortcuts.labels[0].keys, (std::vector<std::string>{"⌘", "K"}));
  EXPECT_FALSE(shortcuts.cached_key);
  config.showShortcutsWithSingleLetters = true;
  shortcuts = build_shortcuts(timeline, config);
  ASSERT_EQ(shortcuts.labels.size(), 2u);
  EXPECT_EQ(shortcuts.labels[0].time_ms, 50);
}

}  // namespace
}  // namespace kr::session
