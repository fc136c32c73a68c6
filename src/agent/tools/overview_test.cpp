#include "agent/tools/overview.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "agent/tools/dispatch.hpp"
#include "agent/tools/ranges.hpp"
#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::card_slice;
using testing::compact;
using testing::Json;
using testing::parse;
using testing::two_piece_context;
using testing::video_slice;

project::Zoom zoom(std::string id, std::string type, double start, double end,
                   std::optional<project::Point> point = std::nullopt) {
  project::Zoom z = project::new_click_zoom(start, end, 2);
  z.id = std::move(id);
  z.type = std::move(type);
  z.manualTargetPoint = point;
  return z;
}

project::Clip title(std::string id, double output_start, double length, double speed = 1) {
  project::Clip clip;
  clip.id = std::move(id);
  clip.outputStartMs = output_start;
  clip.sourceEndMs = length;
  clip.speed = speed;
  clip.text = project::default_text_style("Hello");
  return clip;
}

project::Clip pinned(std::string id, double source_ms) {
  project::Clip clip = title(std::move(id), 0, 1000);
  clip.link = project::Link{source_ms};
  return clip;
}

project::Track text_track(std::vector<project::Clip> clips) {
  return {.id = "t", .kind = project::TimelineTrackKind::Text, .clips = std::move(clips)};
}

// "startMs" and "endMs" of an overview item, as "start..end".
std::string times(const Json& item) {
  return compact(item["startMs"]) + ".." + compact(item["endMs"]);
}

TEST(ProjectOverview, ItemsAreMappedOntoTheTimelineAndThoseInACutHaveNoTimes) {
  ToolContext context = two_piece_context();
  project::Scene& scene = context.project.scenes.front();
  scene.zooms.push_back(zoom("z1", "follow-click-groups", 1000, 3000));
  scene.masks.push_back(project::new_mask(1600, 1900, "sensitive-data", {{0, 0, 10, 10}}));
  scene.masks.push_back(project::new_mask(2000, 4000, "highlight", {{0, 0, 10, 10}}));
  scene.layouts.push_back(project::new_layout(500, 1000, "split-screen"));
  scene.masks[0].id = "m1";
  scene.layouts[0].id = "l1";
  scene.layouts[0].isDisabled = true;

  const Json overview = project_overview_json(context);
  std::vector<std::string> keys;
  for (const auto& [key, value] : overview.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "durationMs", "clips", "titles", "overlays",
                                            "zooms", "masks", "cameraLayouts", "audio",
                                            "hasTranscript", "hasClicksForAutoZoom",
                                            "answersToUndo"}));
  EXPECT_EQ(compact(overview["durationMs"]), "9500.0");
  EXPECT_EQ(compact(overview["zooms"][0]),
            R"({"id":"z1","startMs":1000.0,"endMs":2500.0,"level":2.0,"followsCursor":true,)"
            R"("target":null,"disabled":false})");
  EXPECT_EQ(compact(overview["masks"][0]),
            R"({"id":"m1","startMs":null,"endMs":null,"kind":"blur","disabled":false})");
  EXPECT_EQ(compact(overview["masks"][1]["kind"]), R"("highlight")");
  EXPECT_EQ(times(overview["masks"][1]), "1500.0..3500.0");
  EXPECT_EQ(compact(overview["cameraLayouts"]),
            R"([{"id":"l1","startMs":500.0,"endMs":1000.0,"type":"split-screen","disabled":true}])");
  EXPECT_EQ(compact(overview["clips"][1]),
            R"({"index":1,"startMs":1500.0,"endMs":9500.0,"sourceStartMs":2000.0,)"
            R"("sourceEndMs":10000.0,"speed":1.0,"transition":null,"titleCard":null})");
  EXPECT_EQ(compact(overview["hasTranscript"]), "false");
  EXPECT_EQ(compact(overview["answersToUndo"]), "0");
}

TEST(ProjectOverview, ClipsCarrySpeedTransitionAndTitleCard) {
  project::Slice card = card_slice("c", 0, 3000);
  card.krCard->background = "#0f1220";
  project::Slice fade = video_slice("f", 0, 1000, 0.5);
  fade.krTransition = project::Transition{"crossfade", 500};
  ToolContext context = testing::context_on(testing::project_with_slices(
      {card, fade, video_slice("g", 1000, 2000, 0.3), video_slice("h", 2000, 3000, 4),
       card_slice("plain", 3000, 1000)}));
  const Json clips = project_overview_json(context)["clips"];
  ASSERT_EQ(clips.size(), 5u);
  EXPECT_EQ(compact(clips[0]),
            R"({"index":0,"startMs":0.0,"endMs":3000.0,"sourceStartMs":0.0,"sourceEndMs":0.0,)"
            R"("speed":1.0,"transition":null,"titleCard":{"background":"#0f1220"}})");
  EXPECT_EQ(compact(clips[1]["speed"]), "2.0");
  EXPECT_EQ(compact(clips[1]["transition"]), R"({"kind":"crossfade","durationMs":500.0})");
  EXPECT_EQ(compact(clips[2]["speed"]), "3.3");
  EXPECT_EQ(compact(clips[3]["speed"]), "0.3");
  EXPECT_EQ(compact(clips[4]["titleCard"]), R"({"background":null})");
  EXPECT_EQ(compact(clips[4]["index"]), "4");
}

TEST(ProjectOverview, ZoomTargets) {
  ToolContext context = two_piece_context();
  auto& zooms = context.project.scenes.front().zooms;
  zooms.push_back(zoom("a", "manual", 0, 500, project::Point{0.25, 0.75}));
  zooms.push_back(zoom("b", "manual", 600, 900));
  zooms.push_back(zoom("c", "follow-click-groups", 2000, 2500, project::Point{0.25, 0.75}));
  zooms.push_back(zoom("d", "Manual", 2600, 2900, project::Point{0.5, 0.5}));
  const Json listed = project_overview_json(context)["zooms"];
  const char* expected[][2] = {{"false", R"({"x":0.25,"y":0.75})"},
                               {"false", "null"},
                               {"true", "null"},
                               {"true", "null"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(compact(listed[i]["followsCursor"]), expected[i][0]) << i;
    EXPECT_EQ(compact(listed[i]["target"]), expected[i][1]) << i;
  }
}

TEST(ProjectOverview, TitlesPinnedUnpinnedAndInACut) {
  ToolContext context = two_piece_context();
  project::Scene& scene = context.project.scenes.front();
  project::Clip free = title("free", 1000, 3000, 2);
  free.text->subtitle = "sub";
  free.animIn = project::ClipAnim{"words", 450};
  project::write_scene_tracks(
      scene, {text_track({free, title("slow", 0, 100, 0), pinned("cut", 1700),
                          pinned("start", 2000), pinned("end", 1500), pinned("last", 10000)})});
  const Json titles = project_overview_json(context)["titles"];
  ASSERT_EQ(titles.size(), 6u);
  EXPECT_EQ(compact(titles[0]),
            R"({"id":"free","lane":0,"startMs":1000.0,"endMs":2500.0,"pinned":false,)"
            R"("hiddenBecauseCut":false,"laneHidden":false,"animIn":"words","animOut":null,)"
            R"("content":"Hello","subtitle":"sub","font":"sans-serif","sizeRatio":0.06,)"
            R"("align":"left","position":{"x":0.06,"y":0.8}})");
  EXPECT_EQ(times(titles[1]), "0.0..10000.0");  // speed 0 counts as 0.01
  EXPECT_EQ(times(titles[2]), "null..null");
  EXPECT_EQ(compact(titles[2]["pinned"]) + compact(titles[2]["hiddenBecauseCut"]), "truetrue");
  EXPECT_EQ(times(titles[3]), "1500.0..2500.0");  // at a piece's source start
  // At the first piece's source end: no piece starts at 1,500, so it was cut.
  EXPECT_EQ(compact(titles[4]["hiddenBecauseCut"]), "true");
  EXPECT_EQ(compact(titles[5]["hiddenBecauseCut"]), "true");  // the video's source end
}

TEST(ProjectOverview, LanesNumberTheTextAndOverlayTracksOnly) {
  ToolContext context = two_piece_context();
  project::Scene& scene = context.project.scenes.front();
  project::Clip picture;
  picture.id = "o1";
  picture.media = "md1";
  picture.outputStartMs = 100;
  picture.sourceEndMs = 400;
  picture.placement = "pip-br";
  picture.backdropDim = 0.25;
  project::Clip lost = picture;
  lost.id = "o2";
  lost.media = "gone";
  lost.placement.reset();
  project::Clip unseen = picture;
  unseen.id = "v1";
  project::Track overlay{.id = "o", .kind = project::TimelineTrackKind::Video,
                         .role = std::string(project::kOverlayRole), .hidden = true,
                         .clips = {picture, lost}};
  project::Track recording{.id = "r", .kind = project::TimelineTrackKind::Video,
                           .clips = {unseen}};
  project::write_scene_tracks(scene, {text_track({title("t1", 0, 500)}), overlay, recording,
                                      text_track({title("t2", 0, 500)})});
  project::MediaItem item;
  item.id = "md1";
  item.path = "media/4f2a.png";
  project::write_scene_media(scene, {item});

  const Json overview = project_overview_json(context);
  ASSERT_EQ(overview["titles"].size(), 2u);
  EXPECT_EQ(compact(overview["titles"][0]["lane"]), "0");
  EXPECT_EQ(compact(overview["titles"][1]["lane"]), "2");
  ASSERT_EQ(overview["overlays"].size(), 2u);
  EXPECT_EQ(compact(overview["overlays"][0]),
            R"({"id":"o1","lane":1,"startMs":100.0,"endMs":500.0,"pinned":false,)"
            R"("hiddenBecauseCut":false,"laneHidden":true,"animIn":null,"animOut":null,)"
            R"("file":"4f2a.png","kind":"image","placement":"pip-br","backdropBlur":0.0,)"
            R"("backdropDim":0.25})");
  EXPECT_EQ(compact(overview["overlays"][1]["file"]) + compact(overview["overlays"][1]["kind"]) +
                compact(overview["overlays"][1]["placement"]),
            "nullnullnull");
}

TEST(ProjectOverview, NoSceneAndASceneWithoutSlices) {
  ToolContext context = two_piece_context();
  context.project.scenes.clear();
  EXPECT_EQ(compact(project_overview_json(context)), R"({"error":"the project has no scene"})");

  context = testing::context_on(testing::project_with_slices({}));
  project::Scene& scene = context.project.scenes.front();
  scene.zooms.push_back(zoom("z", "manual", 0, 1000));
  project::write_scene_tracks(scene, {text_track({title("free", 700, 500), pinned("pin", 0)})});
  context.transcript_words.push_back({"hi", 0, 100});
  context.auto_zoom_suggestions.push_back(zoom("a", "follow-click-groups", 0, 600));
  const auto earlier = std::make_shared<const project::Project>(context.project);
  context.answer_snapshots = {earlier, earlier};
  const Json overview = project_overview_json(context);
  EXPECT_EQ(compact(overview["durationMs"]), "0.0");
  EXPECT_EQ(compact(overview["clips"]), "[]");
  EXPECT_EQ(times(overview["zooms"][0]), "null..null");
  EXPECT_EQ(times(overview["titles"][0]), "700.0..1200.0");
  EXPECT_EQ(times(overview["titles"][1]), "null..null");
  EXPECT_EQ(compact(overview["hasTranscript"]) + compact(overview["hasClicksForAutoZoom"]) +
                compact(overview["answersToUndo"]),
            "truetrue2");
}

TEST(ProjectOverview, GetProjectIsAReading) {
  ToolContext context = testing::context_on(testing::fixture_project());
  const auto answer = dispatch_tool(context, "get_project", parse("{}"));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->summary, "Read the timeline");
  EXPECT_FALSE(answer->changed);
  EXPECT_EQ(answer->content, compact(project_overview_json(context)));
}

TEST(ItemRanges, ZoomsAndMasksOfTheFirstSceneAsStored) {
  project::Project p = testing::fixture_project();
  EXPECT_TRUE(collect_zoom_ranges({}).empty());
  EXPECT_TRUE(collect_mask_ranges(testing::project_with_slices({}).scenes).empty());
  auto& zooms = p.scenes.front().zooms;
  zooms.push_back(zoom("z2", "manual", 9000, 7000));
  zooms.push_back(zoom("z3", "manual", 20000, 21000));
  zooms.back().sourceStartMs = 20000.25;
  const std::vector<ItemRange> ranges = collect_zoom_ranges(p.scenes);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].id, "z1");
  EXPECT_EQ(ranges[1].start_ms, 9000);
  EXPECT_EQ(ranges[1].end_ms, 7000);
  EXPECT_EQ(ranges[2].start_ms, 20000.25);
  zooms.clear();
  EXPECT_EQ(ranges.size(), 3u);  // a copy
  const std::vector<ItemRange> masks = collect_mask_ranges(p.scenes);
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0].id, "m1");
  EXPECT_EQ(masks[0].start_ms, 10500);
}

// The whole overview of the one-hour project. Set KR_WRITE_GOLDEN=1 to write
// the file anew after a deliberate change, and read the difference.
TEST(ProjectOverview, OneHourProjectMatchesTheGolden) {
  const char* path = KR_SOURCE_DIR "/tests/fixtures/agent/one-hour-overview.json";
  const ToolContext context = test::one_hour_context();
  const Json overview = project_overview_json(context);
  EXPECT_EQ(overview["clips"].size(), 300u);
  EXPECT_EQ(overview["titles"].size(), 200u);
  EXPECT_EQ(overview["overlays"].size(), 10u);
  EXPECT_EQ(overview["zooms"].size(), 300u);
  EXPECT_EQ(overview["masks"].size(), 60u);
  EXPECT_LE(overview["audio"]["voiceOvers"].size(), 40u);
  const std::string written = core::write_json_pretty(overview) + "\n";
  if (std::getenv("KR_WRITE_GOLDEN")) {
    ASSERT_TRUE(core::atomic_write(path, written));
  }
  const auto golden = core::read_file(path);
  ASSERT_TRUE(golden);
  EXPECT_TRUE(*golden == written) << "the overview differs from " << path;
}

}  // namespace
}  // namespace kr::agent
