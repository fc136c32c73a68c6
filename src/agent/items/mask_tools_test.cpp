#include "agent/items/mask_tools.hpp"

#include <string>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"

namespace kr::agent {
namespace {

using testing::call_item;
using testing::Json;
using testing::said;
using testing::value_text;
using testing::video_slice;

// A 10 s recording shown whole at 1x on a 1920 x 1080 frame.
ToolContext ten_seconds() {
  return testing::context_on(testing::project_with_slices({video_slice("a", 0, 10000)}));
}

// The same with a blur mask m0 over 1:00..3:00 and a highlight m1 over
// 5:00..7:00.
ToolContext with_masks() {
  ToolContext context = ten_seconds();
  project::Mask m0 = project::new_mask(1000, 3000, "sensitive-data", {{0, 0, 100, 100}});
  m0.id = "m0";
  project::Mask m1 = project::new_mask(5000, 7000, "highlight", {{10, 10, 50, 50}});
  m1.id = "m1";
  context.project.scenes.front().masks = {m0, m1};
  return context;
}

// The first scene's masks as the project's view holds them: "id type
// start..end x,y,w,h (one per area) blur b dim d", "off" for a disabled one.
std::string masks_of(const ToolContext& context) {
  const Json view = project_to_value(context.project);
  std::string text;
  for (const Json& mask : view["scenes"][0]["masks"]) {
    if (!text.empty()) text += " | ";
    text += value_text(mask["id"]) + " " + value_text(mask["type"]) + " " +
            value_text(mask["sourceStartMs"]) + ".." + value_text(mask["sourceEndMs"]);
    for (const Json& r : mask["bounds"]) {
      text += " " + value_text(r["x"]) + "," + value_text(r["y"]) + "," + value_text(r["width"]) +
              "," + value_text(r["height"]);
    }
    text += " blur " + value_text(mask["blur"]) + " dim " + value_text(mask["highlightMaskOpacity"]);
    if (mask["isDisabled"].get<bool>()) text += " off";
  }
  return text;
}

constexpr const char* kArea = R"("areas": [{"x": 0.5, "y": 0.5, "width": 0.8, "height": 0.1}])";

std::string with_area(std::string head) { return "{" + head + ", " + kArea + "}"; }

TEST(AddMask, PlacesAMaskOfPixelAreasOverASourceRange) {
  const std::string blur = with_area(R"("start_ms": 1000, "end_ms": 3000, "kind": "blur")");
  const std::string no_kind = with_area(R"("start_ms": 1000, "end_ms": 3000)");
  const std::string highlight = with_area(R"("start_ms": 1000, "end_ms": 3000, "kind": "highlight")");
  const std::string bad_kind =
      with_area(R"("start_ms": 1000, "end_ms": 3000, "kind": "sensitive-data")");
  const std::string past_end = with_area(R"("start_ms": 8000, "end_ms": 15000)");
  const std::string outside = with_area(R"("start_ms": 12000, "end_ms": 15000)");
  const std::string too_short = with_area(R"("start_ms": 2000, "end_ms": 2400)");
  const std::string half_second = with_area(R"("start_ms": 2000, "end_ms": 2500)");
  const std::string touching = with_area(R"("start_ms": 3000, "end_ms": 5000)");
  const std::string overlapping = with_area(R"("start_ms": 2999, "end_ms": 5000)");
  const testing::ItemRow rows[] = {
      {ten_seconds, blur, "0123456789 sensitive-data 1000..3000 960,540,960,108 blur 32 dim 0.5",
       R"({"id":"0123456789"} Blur 0:01.0 – 0:03.0)"},
      {ten_seconds, no_kind, "0123456789 sensitive-data 1000..3000 960,540,960,108 blur 32 dim 0.5",
       R"({"id":"0123456789"} Blur 0:01.0 – 0:03.0)"},
      {ten_seconds, highlight, "0123456789 highlight 1000..3000 960,540,960,108 blur 32 dim 0.5",
       R"({"id":"0123456789"} Highlight 0:01.0 – 0:03.0)"},
      {ten_seconds, bad_kind, "", "unknown mask kind sensitive-data (blur or highlight)"},
      // The stored range ends with the video; the summary keeps the times given.
      {ten_seconds, past_end, "0123456789 sensitive-data 8000..10000 960,540,960,108 blur 32 dim 0.5",
       R"({"id":"0123456789"} Blur 0:08.0 – 0:15.0)"},
      {ten_seconds, outside, "",
       "the range 0:10.0–0:10.0 is empty or outside the video (0:10.0 long)"},
      {ten_seconds, too_short, "", "a mask must be at least 0.5 s long"},
      {ten_seconds, half_second, "0123456789 sensitive-data 2000..2500 960,540,960,108 blur 32 dim 0.5",
       R"({"id":"0123456789"} Blur 0:02.0 – 0:02.5)"},
      // Width 0 is the smallest area, 1 % of each side; negatives count as 0.
      {ten_seconds,
       R"({"start_ms": 0, "end_ms": 1000, "areas": [{"x": -1, "y": -0.5, "width": 0, "height": 0}, {"x": 0.25, "y": 0.5, "width": 0.25, "height": 2}]})",
       "0123456789 sensitive-data 0..1000 0,0,19,11 480,540,480,540 blur 32 dim 0.5",
       R"({"id":"0123456789"} Blur 0:00.0 – 0:01.0)"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": 1000, "areas": []})", "",
       "`areas` needs at least one area"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": 1000})", "", "`areas` needs at least one area"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": 1000, "areas": {"x": 0}})", "",
       "`areas` needs at least one area"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": 1000, "areas": [{"x": 0, "y": 0, "width": 1}]})",
       "", "`height` must be a number"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": 1000, "areas": [1]})", "",
       "`x` must be a number"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": null})", "", "`end_ms` must be a number"},
      {with_masks, touching,
       "m0 sensitive-data 1000..3000 0,0,100,100 blur 32 dim 0.5 | m1 highlight 5000..7000 10,10,50,50 blur 32 dim 0.5 | "
       "0123456789 sensitive-data 3000..5000 960,540,960,108 blur 32 dim 0.5",
       R"({"id":"0123456789"} Blur 0:03.0 – 0:05.0)"},
      {with_masks, overlapping, "",
       "this overlaps mask m0 (0:01.0 – 0:03.0); masks cannot overlap, so change or remove that one first"},
  };
  testing::run_item_rows("add_mask", rows, masks_of, {"/scenes/0/masks"});
}

TEST(AddMask, TheSmallestAreaOfASmallFrameIsOnePixel) {
  ToolContext context = ten_seconds();
  context.frame_size = {50, 50};
  ASSERT_TRUE(call_item(context, "add_mask",
                        R"({"start_ms": 0, "end_ms": 1000, "areas": [{"x": 0.2, "y": 0.2, "width": 0, "height": 0}]})"));
  EXPECT_EQ(masks_of(context).substr(11), "sensitive-data 0..1000 10,10,1,1 blur 32 dim 0.5");
}

TEST(UpdateMask, ChangesOnlyWhatItIsGiven) {
  constexpr const char* kM1 = "m1 highlight 5000..7000 10,10,50,50 blur 32 dim 0.5";
  const std::string m0_moved =
      std::string("m0 sensitive-data 1500..3500 0,0,100,100 blur 32 dim 0.5 | ") + kM1;
  const testing::ItemRow rows[] = {
      {with_masks, R"({"id": "m0", "disabled": true})",
       (std::string("m0 sensitive-data 1000..3000 0,0,100,100 blur 32 dim 0.5 off | ") + kM1),
       R"({"ok":true} Changed a mask)"},
      {with_masks, R"({"id": "m0", "disabled": "yes"})", "", R"({"ok":true} Changed a mask)"},
      {with_masks, R"({"id": "m0", "areas": []})", "", R"({"ok":true} Changed a mask)"},
      {with_masks, R"({"id": "m1", "blur": 2, "dim": -1})",
       "m0 sensitive-data 1000..3000 0,0,100,100 blur 32 dim 0.5 | m1 highlight 5000..7000 10,10,50,50 blur 4 dim 0",
       R"({"ok":true} Changed a mask)"},
      {with_masks, R"({"id": "m1", "blur": 500, "dim": 3})",
       "m0 sensitive-data 1000..3000 0,0,100,100 blur 32 dim 0.5 | m1 highlight 5000..7000 10,10,50,50 blur 100 dim 1",
       R"({"ok":true} Changed a mask)"},
      {with_masks, R"({"id": "m0", "kind": "highlight", "areas": [{"x": 0.1, "y": 0.1, "width": 0.2, "height": 0.2}]})",
       (std::string("m0 highlight 1000..3000 192,108,384,216 blur 32 dim 0.5 | ") + kM1),
       R"({"ok":true} Changed a mask)"},
      // A new range may cover the mask's own, and keeps the visible end not given.
      {with_masks, R"({"id": "m0", "start_ms": 1500, "end_ms": 3500})", m0_moved,
       R"({"ok":true} Changed a mask)"},
      {with_masks, R"({"id": "m0", "start_ms": 500})",
       (std::string("m0 sensitive-data 500..3000 0,0,100,100 blur 32 dim 0.5 | ") + kM1),
       R"({"ok":true} Changed a mask)"},
      {with_masks, R"({"id": "m0", "start_ms": 4000, "end_ms": 6000})", "",
       "this overlaps mask m1 (0:05.0 – 0:07.0); masks cannot overlap, so change or remove that one first"},
      {with_masks, R"({"id": "m0", "blur": "x"})", "", "`blur` must be a number"},
      // A bad blur or dim after a good range and kind keeps the mask whole.
      {with_masks, R"({"id": "m0", "start_ms": 1500, "end_ms": 3500, "kind": "highlight", "blur": "x"})",
       "", "`blur` must be a number"},
      {with_masks, R"({"id": "m0", "areas": [{"x": 0.1, "y": 0.1, "width": 0.2, "height": 0.2}], "dim": [1]})",
       "", "`dim` must be a number"},
      {with_masks, R"({"id": "m0", "kind": "box"})", "", "unknown mask kind box (blur or highlight)"},
      {with_masks, R"({"id": "m0", "areas": [{"y": 0}]})", "", "`x` must be a number"},
      {with_masks, R"({"id": "M0"})", "", "no mask M0"},
      {with_masks, R"({"id": 5})", "", "`id` is required"},
  };
  testing::run_item_rows("update_mask", rows, masks_of, {"/scenes/0/masks"});
}

TEST(UpdateMask, AMaskOutOfViewHasNoEndToKeep) {
  ToolContext context = ten_seconds();
  project::Mask hidden = project::new_mask(12000, 13000, "sensitive-data", {{0, 0, 10, 10}});
  hidden.id = "mh";
  context.project.scenes.front().masks.push_back(hidden);
  EXPECT_EQ(said(call_item(context, "update_mask", R"({"id": "mh", "start_ms": 1000})")),
            "the range 0:01.0–0:00.0 is empty or outside the video (0:10.0 long)");
}

}  // namespace
}  // namespace kr::agent
