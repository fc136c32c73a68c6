#include "agent/tools/zoom.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/dispatch.hpp"
#include "core/id.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::error_of;
using testing::Json;
using testing::parse;
using testing::video_slice;

ToolAnswer call(ToolContext& context, std::string_view name, std::string_view input) {
  const Json value = parse(input);
  return testing::run_checked(context,
                              [&](ToolContext& c) { return dispatch_tool(c, name, value); });
}

// The first scene's zooms as the project's JSON view holds them.
std::string zooms_of(const ToolContext& context) {
  return compact(project_to_value(context.project)["scenes"][0]["zooms"]);
}

// One minute of recording, uncut.
ToolContext minute_context() {
  return testing::context_on(testing::project_with_slices({video_slice("a", 0, 60000)}));
}

project::Zoom zoom_at(std::string id, double start, double end) {
  project::Zoom zoom = project::new_click_zoom(start, end, 2);
  zoom.id = std::move(id);
  return zoom;
}

TEST(AddZoom, PlacesOneZoomOverTheRange) {
  struct Row {
    const char* input;
    const char* zoom;  // the stored zoom, its id left out
    const char* summary;
  };
  const Row rows[] = {
      {R"({"start_ms": 1000, "end_ms": 3000})",
       R"("zoom":1.5,"type":"follow-click-groups","isDisabled":false,"sourceStartMs":1000.0,)"
       R"("sourceEndMs":3000.0,"hasInstantAnimation":false})",
       "Zoom 1.5\u00d7 0:01.0 \u2013 0:03.0"},
      {R"({"start_ms": 1000, "end_ms": 3000, "level": 9})",
       R"("zoom":4.0,"type":"follow-click-groups","isDisabled":false,"sourceStartMs":1000.0,)"
       R"("sourceEndMs":3000.0,"hasInstantAnimation":false})",
       "Zoom 4\u00d7 0:01.0 \u2013 0:03.0"},
      {R"({"start_ms": 1000, "end_ms": 3000, "level": 0.5, "target": null})",
       R"("zoom":1.0,"type":"follow-click-groups","isDisabled":false,"sourceStartMs":1000.0,)"
       R"("sourceEndMs":3000.0,"hasInstantAnimation":false})",
       "Zoom 1\u00d7 0:01.0 \u2013 0:03.0"},
      {R"({"start_ms": 1000, "end_ms": 3000, "level": 2.25, "target": {"x": 1.7, "y": -0.2}})",
       R"("zoom":2.25,"type":"manual","manualTargetPoint":{"x":1.0,"y":0.0},"isDisabled":false,)"
       R"("sourceStartMs":1000.0,"sourceEndMs":3000.0,"hasInstantAnimation":false})",
       "Zoom 2.25\u00d7 0:01.0 \u2013 0:03.0"},
      // Stored rounded down; the summary keeps the times as given.
      {R"({"start_ms": 10200.7, "end_ms": 12000.9})",
       R"("zoom":1.5,"type":"follow-click-groups","isDisabled":false,"sourceStartMs":10200.0,)"
       R"("sourceEndMs":12000.0,"hasInstantAnimation":false})",
       "Zoom 1.5\u00d7 0:10.2 \u2013 0:12.0"},
      // Clamped onto the video.
      {R"({"start_ms": 59000, "end_ms": 90000})",
       R"("zoom":1.5,"type":"follow-click-groups","isDisabled":false,"sourceStartMs":59000.0,)"
       R"("sourceEndMs":60000.0,"hasInstantAnimation":false})",
       "Zoom 1.5\u00d7 0:59.0 \u2013 1:30.0"},
  };
  for (const Row& row : rows) {
    ToolContext context = minute_context();
    const auto answer = call(context, "add_zoom", row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    const auto& zooms = context.project.scenes.front().zooms;
    ASSERT_EQ(zooms.size(), 1u) << row.input;
    EXPECT_EQ(answer->content, R"({"id":")" + zooms[0].id + R"("})") << row.input;
    EXPECT_EQ(zooms_of(context), R"([{"id":")" + zooms[0].id + R"(",)" + row.zoom + "]")
        << row.input;
    EXPECT_EQ(answer->summary, row.summary) << row.input;
    EXPECT_TRUE(answer->changed);
  }
}

TEST(AddZoom, RefusalsChangeNothing) {
  struct Row {
    const char* input;
    const char* error;
  };
  const Row rows[] = {
      {R"({"end_ms": 3000})", "`start_ms` must be a number"},
      {R"({"start_ms": 1000, "end_ms": "3000"})", "`end_ms` must be a number"},
      {R"({"start_ms": 5000, "end_ms": 7000, "target": {"x": 0.5}})", "`y` must be a number"},
      {R"({"start_ms": 5000, "end_ms": 7000, "target": "centre"})", "`x` must be a number"},
      {R"({"start_ms": 5000, "end_ms": 7000, "level": "big"})", "`level` must be a number"},
      {R"({"start_ms": 5000, "end_ms": 5400})", "a zoom must be at least 0.5 s long"},
      {R"({"start_ms": 3000, "end_ms": 5000})",
       "this overlaps zoom z1 (0:02.0 \u2013 0:04.0); zooms cannot overlap, so change or remove "
       "that one first"},
      {R"({"start_ms": 70000, "end_ms": 80000})",
       "the range 1:00.0\u20131:00.0 is empty or outside the video (1:00.0 long)"},
  };
  for (const Row& row : rows) {
    ToolContext context = minute_context();
    context.project.scenes.front().zooms.push_back(zoom_at("z1", 2000, 4000));
    EXPECT_EQ(error_of(call(context, "add_zoom", row.input)), row.error) << row.input;
  }
}

TEST(AddZoom, RangesAcrossTheCutAreStoredInRecordingTime) {
  // The fixture's b plays source 12,000..40,000 at 2x from 10,000.
  ToolContext context = testing::context_on(testing::fixture_project());
  const auto answer = call(context, "add_zoom", R"({"start_ms": 9000, "end_ms": 11000})");
  ASSERT_TRUE(answer) << answer.error();
  const project::Zoom& added = context.project.scenes.front().zooms.back();
  // The end is the source time half a millisecond before 11,000 plus half a
  // millisecond: 13,999.5, rounded down.
  EXPECT_EQ(added.sourceStartMs, 9000);
  EXPECT_EQ(added.sourceEndMs, 13999);
}

// Zooms z1 (2,000..4,000, manual at 0.25, 0.75) and z2 (5,000..7,000) on a
// minute.
ToolContext two_zoom_context() {
  ToolContext context = minute_context();
  project::Zoom first = project::new_manual_zoom(2000, 4000, 2, 0.25, 0.75);
  first.id = "z1";
  context.project.scenes.front().zooms = {first, zoom_at("z2", 5000, 7000)};
  return context;
}

TEST(UpdateZoom, ChangesWhatTheInputNames) {
  struct Row {
    const char* input;
    const char* z1;  // the stored z1 after the call
  };
  const Row rows[] = {
      // Only an end: the visible start stays, and z1 is not checked against
      // itself.
      {R"({"id": "z1", "end_ms": 4999.6})",
       R"({"id":"z1","zoom":2.0,"type":"manual","manualTargetPoint":{"x":0.25,"y":0.75},)"
       R"("isDisabled":false,"sourceStartMs":2000.0,"sourceEndMs":4999.0,)"
       R"("hasInstantAnimation":false})"},
      {R"({"id": "z1", "start_ms": 1000, "level": 7})",
       R"({"id":"z1","zoom":4.0,"type":"manual","manualTargetPoint":{"x":0.25,"y":0.75},)"
       R"("isDisabled":false,"sourceStartMs":1000.0,"sourceEndMs":4000.0,)"
       R"("hasInstantAnimation":false})"},
      // Null follows the clicks again; the point stays stored.
      {R"({"id": "z1", "target": null, "disabled": true, "instant": true})",
       R"({"id":"z1","zoom":2.0,"type":"follow-click-groups",)"
       R"("manualTargetPoint":{"x":0.25,"y":0.75},"isDisabled":true,"sourceStartMs":2000.0,)"
       R"("sourceEndMs":4000.0,"hasInstantAnimation":true})"},
      // Values other than booleans are ignored.
      {R"({"id": "z1", "target": {"x": 2, "y": 0.5}, "disabled": "yes", "instant": 1})",
       R"({"id":"z1","zoom":2.0,"type":"manual","manualTargetPoint":{"x":1.0,"y":0.5},)"
       R"("isDisabled":false,"sourceStartMs":2000.0,"sourceEndMs":4000.0,)"
       R"("hasInstantAnimation":false})"},
  };
  for (const Row& row : rows) {
    ToolContext context = two_zoom_context();
    const auto answer = call(context, "update_zoom", row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    EXPECT_EQ(answer->content, R"({"ok":true})");
    EXPECT_EQ(answer->summary, "Changed a zoom");
    EXPECT_TRUE(answer->changed);
    EXPECT_EQ(compact(project::serialize_zoom(context.project.scenes.front().zooms[0])), row.z1)
        << row.input;
  }
}

TEST(UpdateZoom, RefusalsStoreNothingOfTheCall) {
  struct Row {
    const char* input;
    const char* error;
  };
  const Row rows[] = {
      {R"({"start_ms": 1000})", "`id` is required"},
      {R"({"id": "zz"})", "no zoom zz"},
      {R"({"id": "zz", "end_ms": 9000})", "no zoom zz"},
      {R"({"id": "z1", "end_ms": 6000})",
       "this overlaps zoom z2 (0:05.0 \u2013 0:07.0); zooms cannot overlap, so change or remove "
       "that one first"},
      {R"({"id": "z1", "start_ms": 3800})", "a zoom must be at least 0.5 s long"},
      // A valid range before a bad level or target: nothing is stored.
      {R"({"id": "z1", "start_ms": 1000, "level": "max"})", "`level` must be a number"},
      {R"({"id": "z1", "end_ms": 4500, "level": 3, "target": {"x": 0.2}})",
       "`y` must be a number"},
      {R"({"id": "z1", "end_ms": "4500"})", "`end_ms` must be a number"},
  };
  for (const Row& row : rows) {
    ToolContext context = two_zoom_context();
    EXPECT_EQ(error_of(call(context, "update_zoom", row.input)), row.error) << row.input;
  }
}

// Suggestions: s1 2,000..2,400 (too short), s2 3,000..5,000, s3 8,000..9,000
// and s4 20,000..22,000.
ToolContext suggestion_context() {
  ToolContext context = minute_context();
  context.project.scenes.front().zooms = {zoom_at("z1", 12000, 14000), zoom_at("z2", 1000, 3500),
                                          zoom_at("z3", 30000, 31000)};
  context.auto_zoom_suggestions = {zoom_at("s1", 2000, 2400), zoom_at("s2", 3000, 5000),
                                   zoom_at("s3", 8000, 9000), zoom_at("s4", 20000, 22000)};
  return context;
}

std::string zoom_ids(const ToolContext& context) {
  std::string ids;
  for (const project::Zoom& zoom : context.project.scenes.front().zooms) {
    if (!ids.empty()) ids += " ";
    ids += zoom.id + "@" + compact(Json(zoom.zoom));
  }
  return ids;
}

TEST(AddAutoZooms, ReplacesOrKeepsTheZooms) {
  struct Row {
    const char* input;
    const char* zooms;
    const char* content;
    const char* summary;
  };
  const Row rows[] = {
      {"{}", "s2@1.5 s3@1.5 s4@1.5", R"({"added":3})", "Added 3 automatic zooms"},
      {R"({"keep_existing": "yes", "level": 0.2})", "s2@1.0 s3@1.0 s4@1.0", R"({"added":3})",
       "Added 3 automatic zooms"},
      // s2 overlaps z2: left out; the list ends ordered by start.
      {R"({"keep_existing": true, "level": 3})", "z2@2.0 s3@3.0 z1@2.0 s4@3.0 z3@2.0",
       R"({"added":2})", "Added 2 automatic zooms"},
  };
  for (const Row& row : rows) {
    ToolContext context = suggestion_context();
    const auto answer = call(context, "add_auto_zooms", row.input);
    ASSERT_TRUE(answer) << row.input << ": " << answer.error();
    EXPECT_EQ(zoom_ids(context), row.zooms) << row.input;
    EXPECT_EQ(answer->content, row.content) << row.input;
    EXPECT_EQ(answer->summary, row.summary) << row.input;
    EXPECT_TRUE(answer->changed);
  }

  ToolContext blocked = suggestion_context();
  blocked.auto_zoom_suggestions = {zoom_at("s1", 2000, 2400), zoom_at("s2", 12500, 13500)};
  const auto none = call(blocked, "add_auto_zooms", R"({"keep_existing": true})");
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->summary, "Added 0 automatic zooms");
  EXPECT_TRUE(none->changed);

  ToolContext bare = minute_context();
  EXPECT_EQ(error_of(call(bare, "add_auto_zooms", "{}")),
            "the recording has no clicks to zoom to");
  ToolContext bad_level = suggestion_context();
  EXPECT_EQ(error_of(call(bad_level, "add_auto_zooms", R"({"level": [2]})")),
            "`level` must be a number");
}

TEST(Split, CutsTheClipUnderTheTime) {
  ToolContext context = testing::context_on(testing::fixture_project());
  core::ScopedIdSource ids(core::sequential_id_source());
  // 15,000 on the timeline is source 22,000 in b (2x from 10,000).
  const auto answer = call(context, "split", R"({"at_ms": 15000})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->content, R"({"ok":true})");
  EXPECT_EQ(answer->summary, "Split at 0:15.0");
  EXPECT_TRUE(answer->changed);
  EXPECT_EQ(testing::slices_of(context.project),
            "a 0.0..10000.0 x1.0, b 12000.0..22000.0 x0.5, 0123456789 22000.0..40000.0 x0.5, "
            "c 40000.0..40000.0 x1.0, d 40000.0..56000.0 x1.0");

  const char* nothing[] = {R"({"at_ms": 10000})", R"({"at_ms": 0})", R"({"at_ms": 25000})",
                           R"({"at_ms": 50000})"};
  for (const char* input : nothing) {
    const Json value = parse(input);
    EXPECT_EQ(error_of(call(context, "split", input)),
              "nothing to split at " + format_clock_ms(value["at_ms"].get<double>()) +
                  " (outside the video, or on an existing cut)")
        << input;
  }
  EXPECT_EQ(error_of(call(context, "split", R"({"at_ms": "5000"})")),
            "`at_ms` must be a number");
  // An id names an audio item; the video clips stay whole.
  EXPECT_EQ(error_of(call(context, "split", R"({"at_ms": 5000, "id": "vo1"})")),
            "no audio clip, voice-over or music part vo1");
}

}  // namespace
}  // namespace kr::agent
