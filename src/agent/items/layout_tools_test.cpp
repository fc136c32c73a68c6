#include "agent/items/layout_tools.hpp"

#include <string>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"

namespace kr::agent {
namespace {

using testing::ItemRow;
using testing::video_slice;

// One minute: source 0..50,000 at 1x, then 50,000..70,000 at 2x on
// 50,000..60,000. Camera layouts l1 (camera-overlay, 10,000..20,000) and l2
// (disabled, 30,000..35,000); a mask m1.
ToolContext one_minute() {
  ToolContext context = testing::context_on(testing::project_with_slices(
      {video_slice("a", 0, 50000), video_slice("b", 50000, 70000, 0.5)}));
  project::Scene& scene = context.project.scenes.front();
  project::Layout l1 = project::new_layout(10000, 20000, "camera-overlay");
  l1.id = "l1";
  project::Layout l2 = project::new_layout(30000, 35000, "screen-only");
  l2.id = "l2";
  l2.isDisabled = true;
  scene.layouts = {l1, l2};
  project::Mask mask = project::new_mask(40000, 41000, "sensitive-data", {{0, 0, 10, 10}});
  mask.id = "m1";
  scene.masks = {mask};
  return context;
}

// The same with l3 stored past the end of the recording, so none of it shows.
ToolContext with_hidden_layout() {
  ToolContext context = one_minute();
  project::Layout l3 = project::new_layout(80000, 90000, "split-screen");
  l3.id = "l3";
  context.project.scenes.front().layouts.push_back(l3);
  return context;
}

std::string layouts_of(const ToolContext& context) {
  return testing::list_of(context, "/scenes/0/layouts",
                          {"id", "type", "sourceStartMs", "sourceEndMs", "isDisabled"});
}

constexpr const char* kL1 = "l1 camera-overlay 10000 20000 false";
constexpr const char* kL2 = "l2 screen-only 30000 35000 true";

std::string after_both(const std::string& added) {
  return std::string(kL1) + " | " + kL2 + " | " + added;
}

TEST(AddLayout, PlacesARangeOfSourceTime) {
  const ItemRow rows[] = {
      {one_minute, R"({"start_ms": -2000, "end_ms": 3000, "type": "screen-only"})",
       after_both("0123456789 screen-only 0 3000 false"),
       R"({"id":"0123456789"} Layout screen-only 0:00.0 – 0:03.0)"},
      // Cut at the end of the video (2x there); the summary keeps the end given.
      {one_minute, R"({"start_ms": 45000, "end_ms": 70000, "type": "split-screen"})",
       after_both("0123456789 split-screen 45000 69999.5 false"),
       R"({"id":"0123456789"} Layout split-screen 0:45.0 – 1:10.0)"},
      {one_minute, R"({"start_ms": 61000, "end_ms": 70000, "type": "split-screen"})", "",
       "the range 1:00.0–1:00.0 is empty or outside the video (1:00.0 long)"},
      {one_minute, R"({"start_ms": 40000, "end_ms": 40400, "type": "screen-only"})", "",
       "a camera layout must be at least 0.5 s long"},
      // 400 ms of the timeline at 2x cover about 800 ms of the recording.
      {one_minute, R"({"start_ms": 52000, "end_ms": 52400, "type": "cutout-camera"})",
       after_both("0123456789 cutout-camera 54000 54799.5 false"),
       R"({"id":"0123456789"} Layout cutout-camera 0:52.0 – 0:52.4)"},
      {one_minute, R"({"start_ms": 20000, "end_ms": 25000, "type": "fullscreen-camera"})",
       after_both("0123456789 fullscreen-camera 20000 25000 false"),
       R"({"id":"0123456789"} Layout fullscreen-camera 0:20.0 – 0:25.0)"},
      {one_minute, R"({"start_ms": 32000, "end_ms": 33000, "type": "screen-only"})", "",
       "this overlaps camera layout l2 (0:30.0 – 0:35.0); camera layouts cannot overlap, so "
       "change or remove that one first"},
      // The overlap is reported before the type.
      {one_minute, R"({"start_ms": 15000, "end_ms": 25000, "type": "Camera-Overlay"})", "",
       "this overlaps camera layout l1 (0:10.0 – 0:20.0); camera layouts cannot overlap, so "
       "change or remove that one first"},
      {one_minute, R"({"start_ms": 1000, "end_ms": 3000, "type": "Camera-Overlay"})", "",
       "unknown layout Camera-Overlay"},
      {one_minute, R"({"start_ms": 1000, "end_ms": 3000})", "", "`type` is required"},
      {one_minute, R"({"start_ms": 1000, "end_ms": 3000, "type": 5})", "", "`type` is required"},
      {one_minute, R"({"start_ms": 1000, "type": "screen-only"})", "", "`end_ms` must be a number"},
  };
  testing::run_item_rows("add_layout", rows, layouts_of, {"/scenes/0/layouts"});
}

TEST(AddLayout, ATimelineWithoutSegmentsRefusesEveryRange) {
  ToolContext context = testing::context_on(testing::project_with_slices({}));
  EXPECT_EQ(testing::said(testing::call_item(context, "add_layout",
                                             R"({"start_ms": 0, "end_ms": 5000, "type": "screen-only"})")),
            "the range 0:00.0–0:00.0 is empty or outside the video (0:00.0 long)");
}

TEST(UpdateLayout, ChangesOnlyWhatItIsGiven) {
  const ItemRow rows[] = {
      {one_minute, R"({"id": "l1", "disabled": true})",
       std::string("l1 camera-overlay 10000 20000 true | ") + kL2,
       R"({"ok":true} Changed a camera layout)"},
      {one_minute, R"({"id": "l1", "disabled": "no"})", "", R"({"ok":true} Changed a camera layout)"},
      {one_minute, R"({"id": "l1"})", "", R"({"ok":true} Changed a camera layout)"},
      {one_minute, R"({"id": "l1", "end_ms": 25000})",
       std::string("l1 camera-overlay 10000 25000 false | ") + kL2,
       R"({"ok":true} Changed a camera layout)"},
      {one_minute, R"({"id": "l1", "start_ms": 5000, "end_ms": 15000, "type": "split-screen"})",
       std::string("l1 split-screen 5000 15000 false | ") + kL2,
       R"({"ok":true} Changed a camera layout)"},
      {one_minute, R"({"id": "l1", "start_ms": 29000, "end_ms": 31000})", "",
       "this overlaps camera layout l2 (0:30.0 – 0:35.0); camera layouts cannot overlap, so "
       "change or remove that one first"},
      {one_minute, R"({"id": "l1", "start_ms": 1000, "end_ms": 3000, "type": "bogus"})", "",
       "unknown layout bogus"},
      {one_minute, R"({"id": "l1", "start_ms": "1000"})", "", "`start_ms` must be a number"},
      {one_minute, R"({"id": "m1", "disabled": true})", "", "no camera layout m1"},
      {one_minute, R"({"disabled": true})", "", "`id` is required"},
      // Nothing of l3 shows: the start not given is 0.
      {with_hidden_layout, R"({"id": "l3", "end_ms": 5000})",
       after_both("l3 split-screen 0 5000 false"), R"({"ok":true} Changed a camera layout)"},
  };
  testing::run_item_rows("update_layout", rows, layouts_of, {"/scenes/0/layouts"});
}

}  // namespace
}  // namespace kr::agent
