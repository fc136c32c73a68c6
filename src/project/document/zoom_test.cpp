#include "project/document/zoom.hpp"

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::edited;

std::string zoom(const Json& value) {
  return testing::round_trip(testing::compact(value), deserialize_zoom, serialize_zoom);
}

constexpr const char* kZoom = R"({"id": "z1", "zoom": 2, "type": "follow-click-groups",
  "sourceStartMs": 500, "sourceEndMs": 1500})";

TEST(Zoom, ReadsAndWrites) {
  struct Case {
    Json input;
    std::string expected;
  };
  const Case cases[] = {
      {testing::parse(kZoom),
       canonical(R"({"id": "z1", "zoom": 2.0, "type": "follow-click-groups", "isDisabled": false,
         "sourceStartMs": 500.0, "sourceEndMs": 1500.0, "hasInstantAnimation": false})")},
      {edited(kZoom, {{"manualTargetPoint", "null"}, {"presentation", "null"},
                      {"loupeOptions", "null"}}),
       canonical(R"({"id": "z1", "zoom": 2.0, "type": "follow-click-groups", "isDisabled": false,
         "sourceStartMs": 500.0, "sourceEndMs": 1500.0, "hasInstantAnimation": false})")},
      {edited(kZoom, {{"type", R"("auto")"}, {"loupeOptions", R"({"r": [1, 0.5]})"},
                      {"presentation", R"("pip")"}, {"manualTargetPoint", "[0.25, 1]"},
                      {"isDisabled", "true"}}),
       canonical(R"({"id": "z1", "zoom": 2.0, "type": "auto",
         "manualTargetPoint": {"x": 0.25, "y": 1.0}, "isDisabled": true,
         "sourceStartMs": 500.0, "sourceEndMs": 1500.0, "hasInstantAnimation": false,
         "presentation": "pip", "loupeOptions": {"r": [1, 0.5]}})")},
      // Unknown keys between named ones keep their order after the named keys.
      {testing::parse(R"({"id": "z1", "A": 1, "zoom": 2, "type": "manual", "B": {"c": null},
         "sourceStartMs": 0, "sourceEndMs": 1})"),
       canonical(R"({"id": "z1", "zoom": 2.0, "type": "manual", "isDisabled": false,
         "sourceStartMs": 0.0, "sourceEndMs": 1.0, "hasInstantAnimation": false,
         "A": 1, "B": {"c": null}})")},
      {edited(kZoom, {{"sourceEndMs", nullptr}}), "error: missing field `sourceEndMs`"},
      {edited(kZoom, {{"zoom", nullptr}, {"type", nullptr}}), "error: missing field `zoom`"},
      {edited(kZoom, {{"isDisabled", "null"}}), "error: invalid type: null, expected a boolean"},
      {edited(kZoom, {{"zoom", R"("2")"}}), "error: invalid type: string \"2\", expected f64"},
      {edited(kZoom, {{"presentation", "1"}}), "error: invalid type: integer `1`, expected a string"},
      {edited(kZoom, {{"manualTargetPoint", "[1]"}}),
       "error: invalid length 1, expected struct Point with 2 elements"},
      {testing::parse("3"), "error: invalid type: integer `3`, expected struct Zoom"},
      {testing::parse(R"("z")"), "error: invalid type: string \"z\", expected struct Zoom"},
  };
  for (const Case& c : cases) EXPECT_EQ(zoom(c.input), c.expected) << testing::compact(c.input);
}

TEST(Zoom, ConstructorsFloorTimesAndTakeFreshIds) {
  core::ScopedIdSource ids(core::sequential_id_source());
  Zoom click = new_click_zoom(1234.9, 5000.2, 1.5);
  EXPECT_EQ(testing::compact(serialize_zoom(click)),
            canonical(R"({"id": "0123456789", "zoom": 1.5, "type": "follow-click-groups",
              "isDisabled": false, "sourceStartMs": 1234.0, "sourceEndMs": 5000.0,
              "hasInstantAnimation": false})"));
  Zoom manual = new_manual_zoom(-0.5, 3000, 2, 0.25, 1.75);
  EXPECT_EQ(testing::compact(serialize_zoom(manual)),
            canonical(R"({"id": "GHIJKLMNOP", "zoom": 2.0, "type": "manual",
              "manualTargetPoint": {"x": 0.25, "y": 1.75}, "isDisabled": false,
              "sourceStartMs": -1.0, "sourceEndMs": 3000.0, "hasInstantAnimation": false})"));
}

TEST(Zoom, ConstructorsWithoutInjectedIdsDiffer) {
  const Zoom a = new_click_zoom(0, 1, 1);
  const Zoom b = new_click_zoom(0, 1, 1);
  EXPECT_EQ(a.id.size(), 10u);
  EXPECT_NE(a.id, b.id);
}

}  // namespace
}  // namespace kr::project
