#include "agent/layers/title_tools.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/layers/layer_tools.hpp"
#include "agent/testing/tool_test_support.hpp"
#include "core/id.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::FakeHost;
using testing::Json;
using testing::parse;
using testing::video_slice;

project::Clip title(std::string id, double start, double length, std::string content) {
  project::Clip clip = project::new_text_clip(start, length, std::move(content));
  clip.id = std::move(id);
  return clip;
}

project::Track lane(std::string id, project::TimelineTrackKind kind,
                    std::vector<project::Clip> clips) {
  project::Track track{.id = std::move(id), .kind = kind};
  if (kind == project::TimelineTrackKind::Video) track.role = "overlay";
  track.clips = std::move(clips);
  return track;
}

// The fixture of tool_test_support (42 s: a 0..10,000, b 12,000..40,000 at
// 2x on 10,000..24,000, card c on 24,000..26,000, d 40,000..56,000 on
// 26,000..42,000) with
//   t1 (text):    T1 1,000 +3,000; T2 pinned to source 44,000 (shown at
//                 30,000), stored at 29,000, +2,000
//   t2 (text):    T3 2,000 +3,000; T4 45,000 +1,000 (past the end)
//   o1 (overlay): O1 5,000 +4,000 showing m1 (media/card.png)
project::Project layered_project() {
  project::Project p = testing::fixture_project();
  project::Scene& scene = p.scenes.front();
  project::Clip pinned = title("T2", 29000, 2000, "Pinned");
  pinned.link = project::Link{44000};
  const project::MediaItem card{.id = "m1", .path = "media/card.png"};
  project::Clip overlay = project::new_media_clip(card, 5000, 4000);
  overlay.id = "O1";
  project::write_scene_tracks(
      scene, {lane("t1", project::TimelineTrackKind::Text, {title("T1", 1000, 3000, "First"), pinned}),
              lane("t2", project::TimelineTrackKind::Text,
                   {title("T3", 2000, 3000, "Third"), title("T4", 45000, 1000, "Late")}),
              lane("o1", project::TimelineTrackKind::Video, {overlay})});
  project::write_scene_media(scene, {card});
  return p;
}

// The scene's lanes as the project's JSON view holds them: "lane kind:" and
// its clips as "id start+length", with "@source" for a pinned clip; lanes
// joined by " | ".
std::string lanes_of(const ToolContext& context) {
  const Json scene = project_to_value(context.project)["scenes"][0];
  std::string text;
  if (!scene.contains("krTracks")) return text;
  for (const Json& track : scene["krTracks"]) {
    if (!text.empty()) text += " | ";
    text += track["id"].get<std::string>() + " " + track["kind"].get<std::string>();
    if (track.value("hidden", false)) text += " hidden";
    text += ":";
    for (const Json& clip : track["clips"]) {
      const double length = (clip["sourceEndMs"].get<double>() - clip["sourceStartMs"].get<double>()) /
                            clip["speed"].get<double>();
      text += " " + clip["id"].get<std::string>() + " " + compact(clip["outputStartMs"]) + "+" +
              compact(Json(length));
      if (clip.contains("link")) text += " @" + compact(clip["link"]["sourceMs"]);
    }
  }
  return text;
}

std::string media_of(const ToolContext& context) {
  const Json scene = project_to_value(context.project)["scenes"][0];
  std::string text;
  if (!scene.contains("krMedia")) return text;
  for (const Json& item : scene["krMedia"]) {
    if (!text.empty()) text += ", ";
    text += item["id"].get<std::string>() + " " + item["path"].get<std::string>();
  }
  return text;
}

// A clip of the scene as the JSON view writes it.
Json clip_of(const ToolContext& context, std::string_view id) {
  const Json scene = project_to_value(context.project)["scenes"][0];
  if (!scene.contains("krTracks")) return nullptr;
  for (const Json& track : scene["krTracks"]) {
    for (const Json& clip : track["clips"]) {
      if (clip["id"].get<std::string>() == id) return clip;
    }
  }
  return nullptr;
}

ToolAnswer call(ToolContext& context, std::string_view name, std::string_view input) {
  return testing::call_family(apply_layer_tool, context, name, input);
}

ToolContext sixty_seconds() {
  return testing::context_on(testing::project_with_slices({video_slice("a", 0, 60000)}));
}

// One call, and what the document and the answer are after it: the lanes,
// and the content and summary, or the error (the document then unchanged).
struct Row {
  const char* input;
  const char* lanes;
  const char* answer;
};

void run_rows(std::string_view tool, const Row* begin, const Row* end,
              ToolContext (*make)(), std::shared_ptr<FakeHost> host = nullptr) {
  for (const Row* row = begin; row != end; ++row) {
    ToolContext context = make();
    context.host = host;
    core::ScopedIdSource ids(core::sequential_id_source());
    const std::string before = lanes_of(context);
    const ToolAnswer answer = call(context, tool, row->input);
    const std::string said = answer ? answer->content + " " + answer->summary : answer.error();
    EXPECT_EQ(said, row->answer) << tool << " " << row->input;
    EXPECT_EQ(lanes_of(context), row->lanes ? std::string(row->lanes) : before)
        << tool << " " << row->input;
    if (answer) {
      EXPECT_TRUE(answer->changed);
    }
  }
}

ToolContext layered() { return testing::context_on(layered_project()); }

TEST(AddTitle, TimesAreCheckedAgainstTheVideo) {
  const Row rows[] = {
      {R"({"content": "The *probability* of success\r\nsecond line", "start_ms": 58000,
           "duration_ms": 5000})",
       "GHIJKLMNOP text: 0123456789 58000.0+2000.0 @58000.0",
       "{\"id\":\"0123456789\"} Title \u201cThe probability of success\u201d 0:58.0 \u2013 1:00.0"},
      {R"({"content": "\nBelow", "start_ms": 0, "pinned": false})",
       "GHIJKLMNOP text: 0123456789 0.0+3000.0",
       "{\"id\":\"0123456789\"} Title \u201c\u201d 0:00.0 \u2013 0:03.0"},
      {R"({"content": "Hi", "start_ms": 59900})", nullptr,
       "a title or overlay must be at least 0.2 s long (and inside the video)"},
      {R"({"content": "Hi", "start_ms": 1000, "duration_ms": 150})", nullptr,
       "a title or overlay must be at least 0.2 s long (and inside the video)"},
      {R"({"content": "Hi", "start_ms": 60000})", nullptr,
       "start 1:00.0 is outside the video (1:00.0 long)"},
      {R"({"content": "Hi", "start_ms": -1})", nullptr,
       "start 0:00.0 is outside the video (1:00.0 long)"},
      {R"({"content": " \t\n", "start_ms": 0})", nullptr, "`content` is required"},
      {R"({"content": 3, "start_ms": 0})", nullptr, "`content` is required"},
      {R"(["content", "Hi"])", nullptr, "`content` is required"},
      {R"({"content": "Hi"})", nullptr, "`start_ms` must be a number"},
      {R"({"content": "Hi", "start_ms": 0, "duration_ms": "long"})", nullptr,
       "`duration_ms` must be a number"},
      // Options are read after the clip is made; their errors still add nothing.
      {R"({"content": "Hi", "start_ms": 0, "accent_color": "blue"})", nullptr,
       "`accent_color` must be #rrggbb, not blue"},
      {R"({"content": "Hi", "start_ms": 0, "anim_out": "spin"})", nullptr,
       "unknown anim_out spin (none, fade, blur, words, rise, zoom, slide-left, slide-right, "
       "slide-up, slide-down)"},
  };
  run_rows("add_title", std::begin(rows), std::end(rows), sixty_seconds);
}

TEST(AddTitle, OverlappingTitlesTakeFurtherLanesAndPinsFollowTheRecording) {
  const Row rows[] = {
      // Over T1 (t1) and T3 (t2): a new lane.
      {R"({"content": "Both", "start_ms": 2500, "duration_ms": 1000, "pinned": false})",
       "t1 text: T1 1000.0+3000.0 T2 29000.0+2000.0 @44000.0 | t2 text: T3 2000.0+3000.0 T4 "
       "45000.0+1000.0 | o1 video: O1 5000.0+4000.0 | GHIJKLMNOP text: 0123456789 2500.0+1000.0",
       "{\"id\":\"0123456789\"} Title \u201cBoth\u201d 0:02.5 \u2013 0:03.5"},
      // Starting where T1 ends: back on the first lane.
      {R"({"content": "After", "start_ms": 4000, "duration_ms": 1000, "pinned": false})",
       "t1 text: T1 1000.0+3000.0 0123456789 4000.0+1000.0 T2 29000.0+2000.0 @44000.0 | t2 text: "
       "T3 2000.0+3000.0 T4 45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"id\":\"0123456789\"} Title \u201cAfter\u201d 0:04.0 \u2013 0:05.0"},
      // On the 2x piece: output 15,000 shows source 22,000.
      {R"({"content": "Fast", "start_ms": 15000, "duration_ms": 1000})",
       "t1 text: T1 1000.0+3000.0 0123456789 15000.0+1000.0 @22000.0 T2 29000.0+2000.0 @44000.0 "
       "| t2 text: T3 2000.0+3000.0 T4 45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"id\":\"0123456789\"} Title \u201cFast\u201d 0:15.0 \u2013 0:16.0"},
      // On the card: pinned asks for a link, the card's standing time gives none.
      {R"({"content": "Card", "start_ms": 24500, "duration_ms": 1000, "pinned": "no"})",
       "t1 text: T1 1000.0+3000.0 0123456789 24500.0+1000.0 T2 29000.0+2000.0 @44000.0 | t2 "
       "text: T3 2000.0+3000.0 T4 45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"id\":\"0123456789\"} Title \u201cCard\u201d 0:24.5 \u2013 0:25.5"},
  };
  run_rows("add_title", std::begin(rows), std::end(rows), layered);
}

TEST(AddTitle, OptionsLandInTheNewTitle) {
  ToolContext context = sixty_seconds();
  const auto answer = call(context, "add_title", R"({"content": "Hi", "start_ms": 0,
      "subtitle": "There", "font": "serif", "size_ratio": 0.5, "color": "#FFAA00",
      "align": "center", "position": {"x": 1.5, "y": -0.2}, "shadow": 1,
      "anim_in": "none", "anim_ms": 800})");
  ASSERT_TRUE(answer) << answer.error();
  const Json clip = clip_of(context, parse(answer->content)["id"].get<std::string>());
  EXPECT_EQ(compact(clip["text"]),
            R"({"content":"Hi","subtitle":"There","font":"serif","sizeRatio":0.2,"color":"#ffaa00","accentColor":"#8ea2ff","subtitleColor":"#a1a1aa","align":"center","position01":{"x":1.0,"y":0.0},"shadow":true})");
  EXPECT_FALSE(clip.contains("animIn"));
  EXPECT_EQ(compact(clip["animOut"]), R"({"kind":"blur","durationMs":800.0})");
  EXPECT_FALSE(clip.contains("shadow"));
  EXPECT_FALSE(clip.contains("media"));
}

project::MediaItem media_item(std::string id, std::string path, project::MediaKind kind,
                              std::optional<double> duration = std::nullopt) {
  return {.id = std::move(id), .path = std::move(path), .kind = kind, .durationMs = duration};
}

TEST(AddOverlay, LengthsFollowTheFile) {
  struct OverlayRow {
    project::MediaItem item;
    const char* input;
    const char* lanes;
    const char* answer;
  };
  const char* const kOthers =
      "t1 text: T1 1000.0+3000.0 T2 29000.0+2000.0 @44000.0 | t2 text: T3 2000.0+3000.0 T4 "
      "45000.0+1000.0 | o1 video: O1 5000.0+4000.0";
  const OverlayRow rows[] = {
      {media_item("m2", "media/shot.png", project::MediaKind::Image),
       R"({"path": "~/shot.png", "start_ms": 10000, "pinned": false})",
       "o1 video: O1 5000.0+4000.0 0123456789 10000.0+4000.0",
       "{\"id\":\"0123456789\"} Overlay shot.png 0:10.0 \u2013 0:14.0"},
      {media_item("m2", "media/roll.mp4", project::MediaKind::Video, 2500),
       R"({"path": "roll.mp4", "start_ms": 6000})",
       "o1 video: O1 5000.0+4000.0 | GHIJKLMNOP video: 0123456789 6000.0+2500.0 @6000.0",
       "{\"id\":\"0123456789\"} Overlay roll.mp4 0:06.0 \u2013 0:08.5"},
      // The clip plays the video once; the summary names the asked length.
      {media_item("m2", "media/roll.mp4", project::MediaKind::Video, 2500),
       R"({"path": "roll.mp4", "start_ms": 27000, "duration_ms": 6000})",
       "o1 video: O1 5000.0+4000.0 0123456789 27000.0+2500.0 @41000.0",
       "{\"id\":\"0123456789\"} Overlay roll.mp4 0:27.0 \u2013 0:33.0"},
      // Cut at the video's end.
      {media_item("m2", "shot.png", project::MediaKind::Image),
       R"({"path": "shot.png", "start_ms": 40000, "duration_ms": 6000, "pinned": false})",
       "o1 video: O1 5000.0+4000.0 0123456789 40000.0+2000.0",
       "{\"id\":\"0123456789\"} Overlay shot.png 0:40.0 \u2013 0:42.0"},
      {media_item("m2", "media/song.mp3", project::MediaKind::Audio),
       R"({"path": "song.mp3", "start_ms": 1000})", nullptr,
       "that is an audio file: use import_file with use_as music, or add_narration"},
      {media_item("m2", "media/shot.png", project::MediaKind::Image),
       R"({"path": "shot.png", "start_ms": 1000, "rect": {"x": 0.1}})", nullptr,
       "`y` must be a number"},
      {media_item("m2", "media/shot.png", project::MediaKind::Image),
       R"({"path": "shot.png", "start_ms": 41900})", nullptr,
       "a title or overlay must be at least 0.2 s long (and inside the video)"},
  };
  for (const OverlayRow& row : rows) {
    ToolContext context = layered();
    auto host = std::make_shared<FakeHost>();
    host->add_media_file = FakeHost::answers<project::MediaItem>({row.item});
    context.host = host;
    core::ScopedIdSource ids(core::sequential_id_source());
    const ToolAnswer answer = call(context, "add_overlay", row.input);
    const std::string said = answer ? answer->content + " " + answer->summary : answer.error();
    EXPECT_EQ(said, row.answer) << row.input;
    const std::string lanes = lanes_of(context);
    if (row.lanes) {
      EXPECT_EQ(lanes, std::string(kOthers).substr(0, std::string(kOthers).find(" | o1")) +
                           " | " + row.lanes)
          << row.input;
      EXPECT_EQ(media_of(context), "m1 media/card.png, m2 " + row.item.path) << row.input;
    } else {
      EXPECT_EQ(lanes, kOthers) << row.input;
      EXPECT_EQ(media_of(context), "m1 media/card.png") << row.input;
    }
    // The file is brought in before the later checks, with the path as sent.
    ASSERT_EQ(host->call_texts().size(), 1u) << row.input;
    EXPECT_EQ(host->call_texts()[0],
              "host_add_media_file {\"path\":" + compact(parse(row.input)["path"]) + "}");
  }
}

TEST(AddOverlay, TheLookOfANewOverlayAndAKnownFile) {
  ToolContext context = layered();
  auto host = std::make_shared<FakeHost>();
  // The host answers the item the scene already lists.
  host->add_media_file = FakeHost::answers<project::MediaItem>(
      {media_item("m1", "media/card.png", project::MediaKind::Image)});
  context.host = host;
  const auto answer = call(context, "add_overlay", R"({"path": "card.png", "start_ms": 10000,
      "placement": "full", "shadow": true, "backdrop_dim": 0.4, "anim_out": "none"})");
  ASSERT_TRUE(answer) << answer.error();
  const Json clip = clip_of(context, parse(answer->content)["id"].get<std::string>());
  EXPECT_EQ(compact(clip),
            R"({"id":")" + parse(answer->content)["id"].get<std::string>() +
                R"(","media":"m1","outputStartMs":10000.0,"sourceStartMs":0.0,"sourceEndMs":4000.0,"speed":1.0,"volume":0.0,"link":{"sourceMs":12000.0},"placement":"full","animIn":{"kind":"fade","durationMs":450.0},"cornerRatio":0.03,"shadow":0.5,"backdropDim":0.4})");
  EXPECT_EQ(media_of(context), "m1 media/card.png");
}

TEST(AddOverlay, ErrorsBeforeTheFileIsAsked) {
  struct ErrorRow {
    const char* input;
    bool with_host;
    const char* error;
  };
  const ErrorRow rows[] = {
      {R"({"start_ms": 1000})", true, "`path` is required"},
      {R"({"path": 7, "start_ms": 1000})", true, "`path` is required"},
      {R"({"path": "a.png"})", false, "`start_ms` must be a number"},
      {R"({"path": "a.png", "start_ms": 1000})", false, "not available here (no editor)"},
      {R"({"path": "gone.png", "start_ms": 1000})", true, "no file at gone.png"},
  };
  for (const ErrorRow& row : rows) {
    ToolContext context = layered();
    auto host = std::make_shared<FakeHost>();
    host->add_media_file =
        FakeHost::answers<project::MediaItem>({fail(std::string("no file at gone.png"))});
    if (row.with_host) context.host = host;
    const ToolAnswer answer = call(context, "add_overlay", row.input);
    EXPECT_EQ(testing::error_of(answer), row.error) << row.input;
  }
}

TEST(UpdateClip, TimesLanesAndPins) {
  const Row rows[] = {
      {R"({"id": "T1", "hidden": true})",
       "t1 text hidden: T1 1000.0+3000.0 T2 29000.0+2000.0 @44000.0 | t2 text: T3 2000.0+3000.0 "
       "T4 45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"ok\":true} Changed a title or overlay"},
      {R"({"id": "T1", "hidden": "yes"})", nullptr, "{\"ok\":true} Changed a title or overlay"},
      // Now over T2 on t1 and T3 on t2: a new lane of its own.
      {R"({"id": "T1", "duration_ms": 29000})",
       "t1 text: T2 29000.0+2000.0 @44000.0 | t2 text: T3 2000.0+3000.0 T4 45000.0+1000.0 | o1 "
       "video: O1 5000.0+4000.0 | 0123456789 text: T1 1000.0+29000.0",
       "{\"ok\":true} Changed a title or overlay"},
      // Moved clear of T3 within t2: it stays where it is.
      {R"({"id": "T3", "start_ms": 6000})",
       "t1 text: T1 1000.0+3000.0 T2 29000.0+2000.0 @44000.0 | t2 text: T3 6000.0+3000.0 T4 "
       "45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"ok\":true} Changed a title or overlay"},
      // A pinned title takes the recording time under its new start.
      {R"({"id": "T2", "start_ms": 27000})",
       "t1 text: T1 1000.0+3000.0 T2 27000.0+2000.0 @41000.0 | t2 text: T3 2000.0+3000.0 T4 "
       "45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"ok\":true} Changed a title or overlay"},
      // Unpinned where it shows now (30,000), not where it was stored.
      {R"({"id": "T2", "pinned": false})",
       "t1 text: T1 1000.0+3000.0 T2 30000.0+2000.0 | t2 text: T3 2000.0+3000.0 T4 "
       "45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"ok\":true} Changed a title or overlay"},
      {R"({"id": "T1", "pinned": true})",
       "t1 text: T1 1000.0+3000.0 @1000.0 T2 29000.0+2000.0 @44000.0 | t2 text: T3 "
       "2000.0+3000.0 T4 45000.0+1000.0 | o1 video: O1 5000.0+4000.0",
       "{\"ok\":true} Changed a title or overlay"},
      {R"({"id": "T1", "pinned": "no"})", nullptr, "{\"ok\":true} Changed a title or overlay"},
      // A null time still runs the range check, on the current start.
      {R"({"id": "T1", "start_ms": null})", nullptr, "{\"ok\":true} Changed a title or overlay"},
      {R"({"id": "T4", "start_ms": null})", nullptr,
       "start 0:45.0 is outside the video (0:42.0 long)"},
      {R"({"id": "T1", "duration_ms": 100})", nullptr,
       "a title or overlay must be at least 0.2 s long (and inside the video)"},
      {R"({"id": "T1", "start_ms": "soon"})", nullptr, "`start_ms` must be a number"},
      {R"({"id": "T1", "hidden": true, "content": "   "})", nullptr, "`content` is empty"},
      {R"({"id": "T1", "font": "comic", "anim_in": "spin"})", nullptr,
       "unknown font comic (sans-serif, heavy, serif, mono)"},
      {R"({"id": "O1", "rect": {"x": 0.2, "y": 0.2, "width": 0.5}})", nullptr,
       "`height` must be a number"},
      {R"({"id": "T9"})", nullptr, "no title or overlay T9"},
      {R"({"id": 5})", nullptr, "`id` is required"},
      {R"({})", nullptr, "`id` is required"},
  };
  run_rows("update_clip", std::begin(rows), std::end(rows), layered);
}

TEST(UpdateClip, EachKindTakesOnlyItsOwnOptions) {
  ToolContext context = layered();
  const Json title_before = clip_of(context, "T1");
  const Json overlay_before = clip_of(context, "O1");

  // The text options of an overlay and the look options of a title are
  // ignored, even with values either would refuse.
  ASSERT_TRUE(call(context, "update_clip", R"({"id": "O1", "font": "comic", "color": "red"})"));
  ASSERT_TRUE(call(context, "update_clip",
                   R"({"id": "T1", "placement": "middle", "rect": {"x": 0.1, "y": 0.1, "width": 0.2, "height": 0.2}})"));
  EXPECT_TRUE(core::json_identical(clip_of(context, "O1"), overlay_before));
  EXPECT_TRUE(core::json_identical(clip_of(context, "T1"), title_before));

  // shadow by kind: a title's true/false, an overlay's strength.
  ASSERT_TRUE(call(context, "update_clip", R"({"id": "T1", "shadow": 0.7, "content": "  Hello  "})"));
  ASSERT_TRUE(call(context, "update_clip", R"({"id": "O1", "shadow": true, "rect": {"x": 0.99, "y": 0, "width": 0.5, "height": 1}})"));
  EXPECT_EQ(compact(clip_of(context, "T1")["text"]["shadow"]), "true");
  EXPECT_EQ(compact(clip_of(context, "T1")["text"]["content"]), R"("  Hello  ")");
  EXPECT_FALSE(clip_of(context, "T1").contains("shadow"));
  EXPECT_EQ(compact(clip_of(context, "O1")["shadow"]), "0.5");
  EXPECT_EQ(compact(clip_of(context, "O1")["rect01"]), R"({"x":0.99,"y":0.0,"width":0.02,"height":1.0})");
  EXPECT_EQ(compact(clip_of(context, "O1")["placement"]), R"("custom")");
}

TEST(UpdateClip, AMoveDropsEmptyLayerLanes) {
  project::Project p = layered_project();
  project::Scene& scene = p.scenes.front();
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  tracks.push_back(lane("o2", project::TimelineTrackKind::Video, {}));
  tracks.push_back(lane("a1", project::TimelineTrackKind::Audio, {}));
  project::write_scene_tracks(scene, tracks);
  ToolContext context = testing::context_on(std::move(p));
  core::ScopedIdSource ids(core::sequential_id_source());
  ASSERT_TRUE(call(context, "update_clip", R"({"id": "T1", "duration_ms": 29000})"));
  // T1 now overlaps T2: it moves to a new text lane, and the empty overlay
  // lane goes; the empty audio lane stays.
  EXPECT_EQ(lanes_of(context),
            "t1 text: T2 29000.0+2000.0 @44000.0 | t2 text: T3 2000.0+3000.0 T4 45000.0+1000.0 | "
            "o1 video: O1 5000.0+4000.0 | a1 audio: | 0123456789 text: T1 1000.0+29000.0");
}

TEST(RemoveClip, RemovesEveryCopyAndEmptiedLanes) {
  const Row rows[] = {
      {R"({"id": "T1"})",
       "t1 text: T2 29000.0+2000.0 @44000.0 | t2 text: T3 2000.0+3000.0 T4 45000.0+1000.0 | o1 "
       "video: O1 5000.0+4000.0",
       "{\"ok\":true} Removed a title or overlay"},
      {R"({"id": "O1"})",
       "t1 text: T1 1000.0+3000.0 T2 29000.0+2000.0 @44000.0 | t2 text: T3 2000.0+3000.0 T4 "
       "45000.0+1000.0",
       "{\"ok\":true} Removed a title or overlay"},
      {R"({"id": "T9"})", nullptr, "no title or overlay T9"},
      {R"({"id": ["T1"]})", nullptr, "`id` is required"},
  };
  run_rows("remove_clip", std::begin(rows), std::end(rows), layered);

  // The last titles of a lane take the lane with them; the media list stays.
  ToolContext context = layered();
  ASSERT_TRUE(call(context, "remove_clip", R"({"id": "T3"})"));
  ASSERT_TRUE(call(context, "remove_clip", R"({"id": "T4"})"));
  ASSERT_TRUE(call(context, "remove_clip", R"({"id": "O1"})"));
  EXPECT_EQ(lanes_of(context), "t1 text: T1 1000.0+3000.0 T2 29000.0+2000.0 @44000.0");
  EXPECT_EQ(media_of(context), "m1 media/card.png");
}

TEST(LayerClipRange, AnchorsAndOverlaps) {
  const engine::SegmentList segments = engine::timeline_segments(testing::fixture_project().scenes[0].slices);
  const auto range = check_layer_clip_range(segments, 41000, 5000);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->duration_ms, 1000);

  project::Clip clip = title("x", -50, 1000, "x");
  anchor_layer_clip(segments, clip, true);
  ASSERT_TRUE(clip.link);
  EXPECT_EQ(clip.link->sourceMs, 0);
  clip.outputStartMs = 1e9;  // past the end: the last piece's end
  anchor_layer_clip(segments, clip, true);
  ASSERT_TRUE(clip.link);
  EXPECT_EQ(clip.link->sourceMs, 56000);
  anchor_layer_clip(engine::SegmentList(), clip, true);
  EXPECT_FALSE(clip.link);

  const std::vector<project::Clip> clips = {title("a", 0, 1000, "a"), title("b", 2000, 1000, "b")};
  EXPECT_FALSE(find_overlapping_layer_clip(clips, "x", 1000, 2000));
  EXPECT_TRUE(find_overlapping_layer_clip(clips, "x", 999, 2000));
  EXPECT_FALSE(find_overlapping_layer_clip(clips, "a", 500, 2000));
  EXPECT_EQ(position_layer_clip(clips, "b"), 1u);
  EXPECT_FALSE(position_layer_clip(clips, "B"));
}

}  // namespace
}  // namespace kr::agent
