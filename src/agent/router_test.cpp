#include "agent/router.hpp"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "agent/layers/layer_tools.hpp"
#include "agent/testing/fake_host.hpp"
#include "core/files.hpp"
#include "core/id.hpp"
#include "core/json/json_pointer.hpp"
#include "core/json/json_writer.hpp"
#include "engine/audio_lanes.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::FakeHost;
using testing::Json;
using testing::compact;
using testing::context_on;
using testing::fixture_project;
using testing::parse;

// The catalogue byte for byte. Set KR_WRITE_GOLDEN=1 to write the file anew
// after a deliberate change, and read the difference.
TEST(ToolCatalogue, AllDefinitionsMatchTheGolden) {
  const char* path = KR_SOURCE_DIR "/tests/fixtures/agent/all-tool-definitions.json";
  const Json catalogue = all_tool_definitions();
  const std::string written = core::write_json_compact(catalogue) + "\n";
  if (std::getenv("KR_WRITE_GOLDEN")) {
    ASSERT_TRUE(core::atomic_write(path, written));
  }
  const auto golden = core::read_file(path);
  ASSERT_TRUE(golden);
  EXPECT_EQ(written, *golden);

  std::vector<std::string> names;
  std::set<std::string> unique;
  for (const Json& definition : catalogue) {
    names.push_back(definition["name"].get<std::string>());
    unique.insert(names.back());
  }
  EXPECT_EQ(names.size(), 48u);
  EXPECT_EQ(unique.size(), names.size());
  const std::vector<std::string> expected = {
      "get_project", "get_transcript", "get_activity", "get_motion", "view_frames",
      "get_config", "cut", "set_speed", "split", "add_zoom", "update_zoom", "add_auto_zooms",
      "patch_project", "get_options", "apply_preset", "search_photos", "use_photo",
      "search_music", "use_music", "favorite_music", "import_file", "transcribe", "open_export",
      "undo_answers", "seek",
      "add_mask", "update_mask", "add_layout", "update_layout", "remove", "set_audio_detached",
      "update_audio", "add_narration", "update_narration", "set_music", "add_music",
      "add_title", "add_overlay", "update_clip", "remove_clip", "add_title_card",
      "remove_title_card", "set_transition",
      "get_chapters", "set_chapters", "add_chapter", "update_chapter", "remove_chapter"};
  EXPECT_EQ(names, expected);
  // A new array each time, equal to the last.
  EXPECT_TRUE(core::json_identical(catalogue, all_tool_definitions()));
}

// A host that answers every operation.
std::shared_ptr<FakeHost> scripted_host() {
  auto host = std::make_shared<FakeHost>();
  host->options = parse(R"({"wallpapers": ["sky"]})");
  host->apply_preset = [](std::string_view, project::Project& project) -> TextResult<void> {
    project.config.styles.screenBorderRadius = 30;
    return {};
  };
  host->search_photos = FakeHost::answers<Json>({parse(R"([{"id": "p1"}])")});
  host->use_photo = FakeHost::answers<Json>(
      {parse(R"({"id": "p1", "credit": "Photo by Ann", "author": "Ann", "color": "#112233"})")});
  host->search_music = FakeHost::answers<Json>({parse(R"([{"id": "7"}])")});
  host->use_music = FakeHost::answers<Json>({parse(
      R"({"fileName": "jamendo-7.mp3", "name": "Calm", "artist": "Bo", "credit": "Calm by Bo"})")});
  host->favorite_music = FakeHost::answers<Json>({parse(R"({"ok": true})")});
  host->import_audio = FakeHost::answers<std::string>({std::string("song.mp3")});
  host->import_file = FakeHost::answers<std::string>({std::string("photo.png")});
  host->read_motion_frames = FakeHost::answers<std::vector<MotionSection>>(
      {std::vector<MotionSection>{{0, 42000, MotionLevel::Still}}});
  host->grab_stills = FakeHost::answers<std::vector<JpegImage>>({std::vector<JpegImage>{{1, 2}}});
  host->add_media_file = FakeHost::answers<project::MediaItem>(
      {project::MediaItem{.id = "m9", .path = "media/card.png", .kind = project::MediaKind::Image}});
  host->synthesize_narration =
      FakeHost::answers<NarrationTake>({NarrationTake{"take-1.wav", 4300}});
  return host;
}

// The fixture with a transcript, the microphone, an automatic zoom, music, a
// chapter k1 and a title t1, an earlier answer, and a host.
ToolContext routed_fixture() {
  ToolContext context = context_on(fixture_project(), scripted_host());
  context.transcript_words = {{"Hello", 500, 900}, {"there", 1000, 1400}};
  context.recorded_tracks = {project::AudioTrackKind::Microphone};
  project::Zoom suggestion = project::new_click_zoom(30000, 32000, 1.5);
  suggestion.id = "az1";
  context.auto_zoom_suggestions = {suggestion};
  context.project.config.audio.backgroundAudioFileName = "song.mp3";
  EXPECT_TRUE(*apply_layer_tool(context, "add_title",
                                parse(R"({"content": "Title", "start_ms": 30000, "pinned": false})")));
  project::Scene& scene = context.project.scenes.front();
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  tracks.front().clips.front().id = "t1";
  project::write_scene_tracks(scene, std::move(tracks));
  project::Chapter chapter;
  chapter.id = "k1";
  chapter.title = "Start";
  project::write_scene_chapters(scene, {chapter});
  context.answer_snapshots.push_back(std::make_shared<const project::Project>(context.project));
  return context;
}

// One call: the tool, its input, and what it must give: the summary (an
// edit ends in " (edit)") or the error; for an edit, optionally a pointer
// into the project's JSON view and that value's compact text afterwards.
struct RouteRow {
  const char* name;
  const char* input;
  const char* answer;
  const char* pointer = nullptr;
  const char* value = nullptr;
};

std::string answer_text(const ToolAnswer& answer) {
  if (!answer) return answer.error();
  return answer->summary + (answer->changed ? " (edit)" : "");
}

void run_route_rows(std::span<const RouteRow> rows) {
  for (const RouteRow& row : rows) {
    ToolContext context = routed_fixture();
    core::ScopedIdSource ids(core::sequential_id_source());
    const Json input = parse(row.input);
    const ToolAnswer answer = testing::run_checked(
        context, [&](ToolContext& c) { return run_tool(c, row.name, input); });
    EXPECT_EQ(answer_text(answer), row.answer) << row.name << " " << row.input;
    if (row.pointer) {
      const Json view = project_to_value(context.project);
      const Json* found = core::json_pointer_find(view, row.pointer);
      EXPECT_EQ(found ? compact(*found) : std::string("absent"), row.value)
          << row.name << " " << row.pointer;
    }
  }
}

TEST(RunTool, EveryToolThroughTheRouter) {
  const std::vector<RouteRow> rows = {
      {"get_project", R"({})", R"(Read the timeline)"},
      {"get_transcript", R"({})", R"(Read the transcript (2 words))"},
      {"get_activity", R"({})", R"(No input log)"},
      {"get_motion", R"({})", R"(Measured motion (1 sections))"},
      {"view_frames", R"({"at_ms": [1000]})", R"(Looked at 1 frames)"},
      {"get_config", R"({"path": "/name"})", R"(Read settings /name)"},
      {"cut", R"({"ranges": [{"start_ms": 1000, "end_ms": 2000}]})", R"(Cut 0:01.0 – 0:02.0 (edit))", "/scenes/0/slices/1/sourceStartMs", R"(2000.0)"},
      {"set_speed", R"({"start_ms": 0, "end_ms": 5000, "speed": 2})", R"(Speed 2× for 0:00.0 – 0:05.0 (edit))", "/scenes/0/slices/0/timeScale", R"(0.5)"},
      {"split", R"({"at_ms": 5000})", R"(Split at 0:05.0 (edit))", "/scenes/0/slices/1/sourceStartMs", R"(5000.0)"},
      {"add_zoom", R"({"start_ms": 5000, "end_ms": 7000})", R"(Zoom 1.5× 0:05.0 – 0:07.0 (edit))", "/scenes/0/zooms/1/sourceStartMs", R"(5000.0)"},
      {"update_zoom", R"({"id": "z1", "level": 2})", R"(Changed a zoom (edit))", "/scenes/0/zooms/0/zoom", R"(2.0)"},
      {"add_auto_zooms", R"({})", R"(Added 1 automatic zooms (edit))", "/scenes/0/zooms/0/id", R"("az1")"},
      {"patch_project", R"({"ops": [{"op": "replace", "path": "/name", "value": "New"}]})", R"(Changed name (edit))", "/name", R"("New")"},
      {"get_options", R"({})", R"(Read the options)"},
      {"apply_preset", R"({"name": "Warm"})", R"(Applied preset Warm (edit))", "/config/styles/screenBorderRadius", R"(30.0)"},
      {"search_photos", R"({"query": "sea"})", R"(Searched Unsplash for "sea" (1 photos))"},
      {"use_photo", R"({"id": "p1"})", R"(Background: photo by Ann (edit))", "/config/styles/background/type", R"("unsplash")"},
      {"search_music", R"({"query": "calm"})", R"(Searched Jamendo for "calm" (1 tracks))"},
      {"use_music", R"({"id": "7"})", R"(Music: "Calm" by Bo (edit))", "/config/audio/backgroundAudioFileName", R"("jamendo-7.mp3")"},
      {"favorite_music", R"({"track": "jamendo:7"})", R"(Added "jamendo:7" to favorites)"},
      {"import_file", R"({"path": "/tmp/photo.png", "use_as": "background"})", R"(Imported photo.png (edit))", "/config/styles/background/type", R"("image")"},
      {"transcribe", R"({})", R"(Started transcribing)"},
      {"open_export", R"({})", R"(Opened the export dialog)"},
      {"undo_answers", R"({})", R"(Undid your last answer (edit))", "/scenes/0/krChapters", R"([{"id":"k1","title":"Start","sourceMs":0.0}])"},
      {"seek", R"({"at_ms": 5000})", R"(Moved the playhead to 0:05.0)"},
      {"add_mask", R"({"start_ms": 1000, "end_ms": 3000, "areas": [{"x": 0, "y": 0, "width": 0.5, "height": 0.5}]})", R"(Blur 0:01.0 – 0:03.0 (edit))", "/scenes/0/masks/1/id", R"("0123456789")"},
      {"update_mask", R"({"id": "m1", "kind": "highlight"})", R"(Changed a mask (edit))", "/scenes/0/masks/0/type", R"("highlight")"},
      {"add_layout", R"({"start_ms": 30000, "end_ms": 35000, "type": "screen-only"})", R"(Layout screen-only 0:30.0 – 0:35.0 (edit))", "/scenes/0/layouts/1/type", R"("screen-only")"},
      {"update_layout", R"({"id": "l1", "type": "screen-only"})", R"(Changed a camera layout (edit))", "/scenes/0/layouts/0/type", R"("screen-only")"},
      {"remove", R"({"ids": ["z1", "t1"]})", R"(Removed 2 items (edit))", "/scenes/0/zooms", R"([])"},
      {"remove", R"({"ids": ["nope"]})", R"(nothing matched: check the ids with get_project)"},
      {"set_audio_detached", R"({"detached": true})", R"(Detached the audio (edit))", "/scenes/0/krAudioClips/0/id", R"("0123456789")"},
      {"update_audio", R"({"id": "nope", "volume": 0.5})", R"(no audio clip, voice-over or music part nope)"},
      {"add_narration", R"({"text": "Welcome", "start_ms": 1000})", R"(Narration 0:01.0 – 0:05.3 (edit))"},
      {"update_narration", R"({"id": "nope", "text": "Hi"})", R"(no voice-over nope)"},
      {"set_music", R"({"track": null})", R"(Removed the music (edit))"},
      {"add_music", R"({"start_ms": 0, "end_ms": 5000})", R"(Music 0:00.0 – 0:05.0 (edit))", "/scenes/0/krMusicClips/1/durationMs", R"(5000.0)"},
      {"add_title", R"({"content": "Hello", "start_ms": 1000})", R"(Title “Hello” 0:01.0 – 0:04.0 (edit))", "/scenes/0/krTracks/0/clips/0/outputStartMs", R"(1000.0)"},
      {"add_overlay", R"({"path": "card.png", "start_ms": 1000})", R"(Overlay card.png 0:01.0 – 0:05.0 (edit))", "/scenes/0/krMedia/0/id", R"("m9")"},
      {"update_clip", R"({"id": "t1", "content": "x"})", R"(Changed a title or overlay (edit))", "/scenes/0/krTracks/0/clips/0/text/content", R"("x")"},
      {"update_clip", R"({"id": "nope", "content": "x"})", R"(no title or overlay nope)"},
      {"remove_clip", R"({"id": "t1"})", R"(Removed a title or overlay (edit))", "/scenes/0/krTracks", R"(absent)"},
      {"add_title_card", R"({"content": "Intro"})", R"(Added a title card (edit))", "/scenes/0/slices/0/krCard", R"({"durationMs":3000.0,"background":"#0f1220"})"},
      {"remove_title_card", R"({"index": 2})", R"(Removed a title card (edit))", "/scenes/0/slices/2/id", R"("d")"},
      {"set_transition", R"({"kind": "blur", "index": 1})", R"(blur at 0:10.0 (edit))", "/scenes/0/slices/1/krTransition", R"({"kind":"blur","durationMs":500.0})"},
      {"get_chapters", R"({})", R"(Read 1 chapters)"},
      {"set_chapters", R"({"chapters": []})", R"(Removed the chapters (edit))", "/scenes/0/krChapters", R"(absent)"},
      {"add_chapter", R"({"title": "Two", "start_ms": 5000})", R"(Chapter “Two” at 0:05.0 (edit))", "/scenes/0/krChapters/1/sourceMs", R"(5000.0)"},
      {"update_chapter", R"({"id": "k1", "title": "First"})", R"(Updated chapter “First” (edit))", "/scenes/0/krChapters/0/title", R"("First")"},
      {"remove_chapter", R"({"id": "k1"})", R"(Removed a chapter (edit))", "/scenes/0/krChapters", R"(absent)"},
      // Names go to their family byte for byte; what no family takes is an
      // unknown tool.
      {"Add_mask", R"({})", R"(unknown tool Add_mask)"},
      {"add_mask ", R"({})", R"(unknown tool add_mask )"},
      {"remove_all", R"({})", R"(unknown tool remove_all)"},
      {"add_chapter", R"({})", R"(`start_ms` must be a number)"},
      {"", R"({})", R"(unknown tool )"},
  };
  run_route_rows(rows);
}

TEST(RunTool, AProjectWithoutScenesRefusesEveryName) {
  ToolContext context = routed_fixture();
  context.project.scenes.clear();
  for (const char* name : {"get_project", "add_chapter", "add_title", "add_mask", "no_such_tool", ""}) {
    EXPECT_EQ(testing::error_of(run_tool(context, name, Json())), "the project has no scene") << name;
  }
}

// Two recorded audio clips overlapping on one lane.
ToolContext overlapping_audio() {
  ToolContext context = routed_fixture();
  project::Scene& scene = context.project.scenes.front();
  std::vector<project::AudioClip> clips(2);
  clips[0].id = "a1";
  clips[0].sourceStartMs = 0;
  clips[0].sourceEndMs = 5000;
  clips[1].id = "a2";
  clips[1].outputStartMs = 2000;
  clips[1].sourceStartMs = 2000;
  clips[1].sourceEndMs = 7000;
  project::write_scene_audio_clips(scene, clips);
  return context;
}

std::string lanes_of(const ToolContext& context) {
  return testing::list_of(context, "/scenes/0/krAudioClips", {"id", "layer"});
}

TEST(RunTool, LanesArePackedAfterAnEditOnly) {
  ToolContext context = overlapping_audio();
  EXPECT_EQ(lanes_of(context), "a1 0 | a2 0");
  // A reading and a failed edit leave the lanes as they are.
  ASSERT_TRUE(run_tool(context, "get_chapters", Json::object()));
  EXPECT_EQ(testing::error_of(run_tool(context, "add_chapter", parse(R"({"title": "x", "start_ms": -1})"))),
            "start_ms must be on the timeline, 0 to 42000");
  EXPECT_EQ(lanes_of(context), "a1 0 | a2 0");
  ASSERT_TRUE(run_tool(context, "add_chapter", parse(R"({"title": "x", "start_ms": 1})")));
  EXPECT_EQ(lanes_of(context), "a1 0 | a2 1");
}

// The overview keeps the scene's typed lists between readings; an edit
// through the router, failed or not, makes the next reading see the project
// as it is.
TEST(RunTool, ReadingsAfterAnEditSeeTheEdit) {
  ToolContext context = overlapping_audio();
  const auto titles = [&context] {
    const auto answer = run_tool(context, "get_project", Json::object());
    return answer ? parse(answer->content)["titles"] : Json();
  };
  const Json before = titles();
  ASSERT_TRUE(context.scene_lists);
  ASSERT_TRUE(run_tool(context, "add_title", parse(R"({"content": "Hi", "start_ms": 0})")));
  EXPECT_FALSE(context.scene_lists);
  const Json after = titles();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_NE(compact(after).find("\"Hi\""), std::string::npos) << compact(after);
  EXPECT_FALSE(run_tool(context, "add_title", parse(R"({"content": "", "start_ms": -5})")));
  EXPECT_EQ(compact(titles()), compact(after));
}

TEST(FailToolCalls, AnswersEveryCallInOrder) {
  const std::string reason = "The reply was cut off before this call could run.";
  std::vector<Json> conversation = {parse(R"({"role": "user", "content": [{"type": "text", "text": "hi"}]})"),
                                    parse(R"({"role": "assistant", "content": []})")};
  fail_tool_calls(conversation, {}, reason);
  EXPECT_EQ(conversation.size(), 2u);

  const std::vector<Json> calls = {parse(R"({"type": "tool_use", "id": "t1", "name": "cut", "input": {}})"),
                                   parse(R"({"type": "tool_use", "name": "seek", "input": {}})")};
  fail_tool_calls(conversation, calls, reason);
  ASSERT_EQ(conversation.size(), 3u);
  EXPECT_EQ(compact(conversation[2]),
            R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"The reply was cut off before this call could run.","is_error":true},)"
            R"({"type":"tool_result","tool_use_id":null,"content":"The reply was cut off before this call could run.","is_error":true}]})");
  // A last user message with a content list takes the results.
  fail_tool_calls(conversation, std::span(calls).first(1), "again");
  ASSERT_EQ(conversation.size(), 3u);
  EXPECT_EQ(conversation[2]["content"].size(), 3u);
  // One whose content is no list does not.
  conversation.push_back(parse(R"({"role": "user", "content": "text"})"));
  push_user_content(conversation, {parse(R"({"type": "text", "text": "x"})")});
  EXPECT_EQ(conversation.size(), 5u);
}

}  // namespace
}  // namespace kr::agent
