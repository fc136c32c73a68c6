#pragma once
// Helpers for the tests of the agent's tools: slices and a fixture project
// with a cut, a speed change and a title card; running a tool call and
// checking that a failed call left the document as it was.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "agent/bridge/project_value.hpp"
#include "agent/testing/fake_host.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"
#include "engine/engine_test_support.hpp"
#include "project/config/config.hpp"
#include "project/document/items.hpp"
#include "project/test_support.hpp"

namespace kr::agent::testing {

using core::Json;
using project::testing::compact;
using project::testing::parse;

// Slices: a piece of the recording, or a title card held at a source time.
using engine::testing::card_slice;
using engine::testing::video_slice;

// A project with the default configuration and one scene of `slices`.
inline project::Project project_with_slices(std::vector<project::Slice> slices) {
  project::Project p;
  p.version = "4.0.0";
  p.id = "p1";
  p.name = "Demo";
  p.createdAt = core::Instant{1740823200, 0};
  p.updatedAt = p.createdAt;
  p.config = project::default_config();
  project::Scene scene = project::new_recording_scene("Default", 0);
  scene.id = "sc1";
  scene.slices = std::move(slices);
  p.scenes.push_back(std::move(scene));
  return p;
}

// The fixture: a 42 s timeline of
//   a: source 0..10,000 at 1x        output 0..10,000
//      (source 10,000..12,000 cut)
//   b: source 12,000..40,000 at 2x   output 10,000..24,000
//   c: a 2 s title card at 40,000     output 24,000..26,000
//   d: source 40,000..56,000 at 1x   output 26,000..42,000
// with zoom z1 (source 2,000..4,000), mask m1 (inside the cut) and camera
// layout l1 (source 20,000..30,000).
inline constexpr double kFixtureDurationMs = 42000;

inline project::Project fixture_project() {
  project::Project p = project_with_slices({video_slice("a", 0, 10000),
                                            video_slice("b", 12000, 40000, 0.5),
                                            card_slice("c", 40000, 2000),
                                            video_slice("d", 40000, 56000)});
  project::Scene& scene = p.scenes.front();
  project::Zoom zoom = project::new_click_zoom(2000, 4000, 1.5);
  zoom.id = "z1";
  scene.zooms.push_back(zoom);
  project::Mask mask = project::new_mask(10500, 11500, "sensitive-data", {{0, 0, 100, 100}});
  mask.id = "m1";
  scene.masks.push_back(mask);
  project::Layout layout = project::new_layout(20000, 30000, "split-screen");
  layout.id = "l1";
  scene.layouts.push_back(layout);
  return p;
}

// A context on `project`, with a FakeHost when `host` is given.
inline ToolContext context_on(project::Project project,
                              std::shared_ptr<FakeHost> host = nullptr) {
  ToolContext context;
  context.project = std::move(project);
  context.frame_size = {1920, 1080};
  context.host = std::move(host);
  return context;
}

// The two-piece timeline: source 0..1,500 at output 0 and 2,000..10,000 at
// output 1,500 (source 1,500..2,000 cut), 9,500 ms long.
inline ToolContext two_piece_context() {
  return context_on(
      project_with_slices({video_slice("a", 0, 1500), video_slice("b", 2000, 10000)}));
}

// The first scene's slices as the project's JSON view holds them, one
// "id source-start..source-end xtimeScale" per slice, joined by ", ".
inline std::string slices_of(const project::Project& project) {
  const Json view = project_to_value(project);
  std::string text;
  for (const Json& slice : view["scenes"][0]["slices"]) {
    if (!text.empty()) text += ", ";
    text += slice["id"].get<std::string>() + " " + compact(slice["sourceStartMs"]) + ".." +
            compact(slice["sourceEndMs"]) + " x" + compact(slice["timeScale"]);
  }
  return text;
}

// The error text of an answer, or "ok".
inline std::string error_of(const ToolAnswer& answer) {
  return answer ? std::string("ok") : answer.error();
}

// Runs `call(context)`; when it fails, expects the project's JSON view, the
// playhead request, the panel actions and the answer snapshots to be as they
// were before the call.
template <class Call>
ToolAnswer run_checked(ToolContext& context, Call&& call) {
  const Json before = project_to_value(context.project);
  const auto seek_to = context.seek_to;
  const auto actions = context.panel_actions;
  const auto snapshots = context.answer_snapshots;
  ToolAnswer answer = call(context);
  if (!answer) {
    EXPECT_TRUE(core::json_identical(before, project_to_value(context.project)))
        << "the failed call (" << answer.error() << ") changed the project";
    EXPECT_EQ(context.seek_to, seek_to) << answer.error();
    EXPECT_EQ(context.panel_actions, actions) << answer.error();
    EXPECT_EQ(context.answer_snapshots, snapshots) << answer.error();
  }
  return answer;
}

// Runs the tool `name` of a tool family (`run_item_tool`, `apply_layer_tool`,
// `run_chapter_tool`) on `context` with the JSON text `input`; a failed call
// must leave the context as it was (run_checked). A name the family passes
// on gives the error "passed".
template <class Family>
ToolAnswer call_family(Family&& family, ToolContext& context, std::string_view name, std::string_view input) {
  const Json value = parse(input);
  return run_checked(context, [&](ToolContext& c) {
    FamilyAnswer answer = family(c, name, value);
    if (!answer) return ToolAnswer(fail(std::string("passed")));
    return std::move(*answer);
  });
}

}  // namespace kr::agent::testing
