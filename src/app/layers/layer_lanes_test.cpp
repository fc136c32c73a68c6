// What the layer lanes show of an item: its output range (none for a pinned
// item whose moment is cut) and its label.

#include "app/layers/layer_lanes.hpp"

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "project/timeline/text_style.hpp"

namespace kr::app {
namespace {

TEST(LayerLaneItems, APinnedItemWhoseMomentIsCutHasNoPlace) {
  const engine::SegmentList segments = engine::timeline_segments(
      std::vector<project::Slice>{engine::testing::video_slice("a", 0, 3000), engine::testing::video_slice("b", 5000, 8000)});
  project::Clip item;
  item.outputStartMs = 100;
  item.sourceEndMs = 1000;
  item.speed = 2;
  const auto free = layer_item_range(item, segments);
  ASSERT_TRUE(free);
  EXPECT_DOUBLE_EQ(free->start_ms, 100);
  EXPECT_DOUBLE_EQ(free->end_ms, 600);
  item.link = project::Link{6000};
  const auto pinned = layer_item_range(item, segments);
  ASSERT_TRUE(pinned);
  EXPECT_DOUBLE_EQ(pinned->start_ms, 4000);
  item.link = project::Link{4000};
  EXPECT_FALSE(layer_item_range(item, segments));
}

TEST(LayerLaneItems, LabelsOfTitlesAndMedia) {
  const std::unordered_map<std::string, project::MediaItem> media{
      {"m1", {"m1", "media/3f9a21-Intro clip.mov"}},
      {"m2", {"m2", "media/plain.png"}},
      {"m3", {"m3", "media/ab-c-d.png/"}},
  };
  project::Clip title;
  title.text = project::default_text_style("Your *title*\nhere");
  EXPECT_EQ(layer_item_label(title, media), "Your title here");
  struct Case {
    std::optional<std::string> media;
    std::string label;
  };
  for (const Case& c : {Case{"m1", "Intro clip.mov"}, Case{"m2", "plain.png"}, Case{"m3", "c-d.png"},
                        Case{"missing", "Media"}, Case{std::nullopt, "Media"}}) {
    project::Clip item;
    item.media = c.media;
    EXPECT_EQ(layer_item_label(item, media), c.label) << c.label;
  }
}

}  // namespace
}  // namespace kr::app
