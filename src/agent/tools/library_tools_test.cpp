#include "agent/tools/library_tools.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "agent/tools/dispatch.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::FakeHost;
using testing::Json;
using testing::parse;

// The content and summary of an answer ("(no change)" after a reading), or
// its error.
std::string said(const ToolAnswer& answer) {
  if (!answer) return answer.error();
  return answer->content + " " + answer->summary + (answer->changed ? "" : " (no change)");
}

// One call through the dispatcher on the fixture with `host` (none when
// null): the answer, the host's calls, and what of the project changed.
struct Outcome {
  std::string answer;
  std::vector<std::string> calls;
  ToolContext context;
};

Outcome run(std::string_view name, std::string_view input, std::shared_ptr<FakeHost> host,
            void (*prepare)(ToolContext&) = nullptr) {
  Outcome outcome{"", {}, testing::context_on(testing::fixture_project(), host)};
  if (prepare) prepare(outcome.context);
  const Json value = parse(input);
  const ToolAnswer answer = testing::run_checked(
      outcome.context, [&](ToolContext& c) { return dispatch_tool(c, name, value); });
  outcome.answer = said(answer);
  if (host) outcome.calls = host->call_texts();
  return outcome;
}

using Calls = std::vector<std::string>;

Json config_of(const ToolContext& context) {
  return project::serialize_config(context.project.config);
}

TEST(LibraryTools, SearchPhotosAndMusic) {
  auto host = std::make_shared<FakeHost>();
  host->search_photos = FakeHost::answers<Json>({parse(R"([{"id": "a"}, {"id": "b"}])")});
  Outcome out = run("search_photos", "{}", host);
  EXPECT_EQ(out.answer, R"({"photos":[{"id":"a"},{"id":"b"}]} Searched Unsplash for "" (2 photos) (no change))");
  EXPECT_EQ(out.calls, Calls{R"(host_search_photos {"query":""})"});

  host = std::make_shared<FakeHost>();
  host->search_photos = FakeHost::answers<Json>({parse(R"({"odd": true})")});
  EXPECT_EQ(run("search_photos", R"({"query": "sea"})", host).answer,
            R"({"photos":{"odd":true}} Searched Unsplash for "sea" (0 photos) (no change))");

  host = std::make_shared<FakeHost>();
  host->search_music = FakeHost::answers<Json>({parse(R"([{"id": "7"}])")});
  out = run("search_music", R"({"query": "calm piano", "instrumental": false})", host);
  EXPECT_EQ(out.answer,
            R"({"tracks":[{"id":"7"}]} Searched Jamendo for "calm piano" (1 tracks) (no change))");
  EXPECT_EQ(out.calls, Calls{R"(host_search_music {"query":"calm piano","instrumental":false})"});
  out = run("search_music", R"({"instrumental": "no"})", host);
  EXPECT_EQ(out.calls.back(), Calls{R"(host_search_music {"query":"","instrumental":true})"}.back());

  host = std::make_shared<FakeHost>();
  host->search_music = FakeHost::answers<Json>({fail(std::string("Jamendo is not answering"))});
  EXPECT_EQ(run("search_music", "{}", host).answer, "Jamendo is not answering");
}

TEST(LibraryTools, UsePhotoTakesTheCreditOutOfTheRecord) {
  auto host = std::make_shared<FakeHost>();
  host->use_photo = FakeHost::answers<Json>(
      {parse(R"({"id": "p1", "credit": "Photo by Ann", "author": "Ann", "color": "#112233"})")});
  Outcome out = run("use_photo", R"({"id": "p1"})", host);
  EXPECT_EQ(out.answer, R"({"ok":true,"credit":"Photo by Ann"} Background: photo by Ann)");
  const Json background = config_of(out.context)["styles"]["background"];
  EXPECT_EQ(background["type"], "unsplash");
  // The last member moved into the credit's place.
  EXPECT_EQ(compact(background["unsplash"]), R"({"id":"p1","color":"#112233","author":"Ann"})");

  host = std::make_shared<FakeHost>();
  host->use_photo = FakeHost::answers<Json>({parse(R"({"id": "p2", "author": 5})")});
  out = run("use_photo", R"({"id": "p2"})", host);
  EXPECT_EQ(out.answer, R"({"ok":true,"credit":null} Background: photo by Unsplash)");

  host = std::make_shared<FakeHost>();
  host->use_photo = FakeHost::answers<Json>(
      {fail(std::string("search_photos first: that id is not in the last results"))});
  EXPECT_EQ(run("use_photo", R"({"id": "zz"})", host).answer,
            "search_photos first: that id is not in the last results");
  EXPECT_EQ(run("use_photo", R"({"id": 3})", host).answer, "`id` is required");
}

TEST(LibraryTools, UseMusicSetsTheMusicThroughSetMusic) {
  const auto music_host = [](Json record) {
    auto host = std::make_shared<FakeHost>();
    host->use_music = FakeHost::answers<Json>({std::move(record)});
    return host;
  };
  auto host = music_host(parse(
      R"j({"fileName": "jamendo-7.mp3", "name": "Calm", "artist": "Bo", "credit": "Calm by Bo (CC BY)"})j"));
  Outcome out = run("use_music", R"({"id": "7", "volume": 0.25})", host);
  EXPECT_EQ(out.answer,
            R"j({"ok":true,"track":"jamendo-7.mp3","credit":"Calm by Bo (CC BY)"} Music: "Calm" by Bo)j");
  EXPECT_EQ(out.calls, Calls{R"(host_use_music {"id":"7"})"});
  Json audio = config_of(out.context)["audio"];
  EXPECT_EQ(audio["backgroundAudioFileName"], "jamendo-7.mp3");
  EXPECT_EQ(audio["backgroundAudioVolume"], 0.25);

  // Without a volume set_music raises quiet music to 0.3.
  out = run("use_music", R"({"id": "7"})", music_host(parse(R"({"fileName": "a.mp3", "name": "A"})")));
  EXPECT_EQ(out.answer, R"({"ok":true,"track":"a.mp3","credit":null} Music: a.mp3)");
  EXPECT_EQ(config_of(out.context)["audio"]["backgroundAudioVolume"], 0.3);

  EXPECT_EQ(run("use_music", R"({"id": "7"})", music_host(parse(R"({"name": "A"})"))).answer,
            "the download gave no file");
  EXPECT_EQ(run("use_music", R"({"id": "7", "volume": "loud"})",
                music_host(parse(R"({"fileName": "a.mp3"})")))
                .answer,
            "`volume` must be a number");
  EXPECT_EQ(run("use_music", R"({})", music_host(Json())).answer, "`id` is required");
}

void playing(ToolContext& context) {
  context.project.config.audio.backgroundAudioFileName = "Calm/piano.mp3";
}

TEST(LibraryTools, FavoriteMusicNamesTheTrackOrThePlayingMusic) {
  auto host = std::make_shared<FakeHost>();
  host->favorite_music = FakeHost::answers<Json>({parse(R"({"name": "Piano", "favorite": false})")});
  Outcome out = run("favorite_music", R"({"favorite": false, "track": "   "})", host, playing);
  EXPECT_EQ(out.answer,
            R"({"ok":true,"name":"Piano","favorite":false} Removed "Piano" from favorites (no change))");
  EXPECT_EQ(out.calls, Calls{R"(host_favorite_music {"track":"Calm/piano.mp3","favorite":false})"});

  host = std::make_shared<FakeHost>();
  host->favorite_music = FakeHost::answers<Json>({parse(R"({})")});
  out = run("favorite_music", R"({"track": " jamendo:9 "})", host);
  EXPECT_EQ(out.answer,
            R"({"ok":true,"name":"jamendo:9","favorite":true} Added "jamendo:9" to favorites (no change))");

  host = std::make_shared<FakeHost>();
  out = run("favorite_music", R"({})", host);
  EXPECT_EQ(out.answer, "no background music is playing: name the track");
  EXPECT_TRUE(out.calls.empty());
}

TEST(LibraryTools, ImportFileChecksTheKindBeforeTheHostCopiesAnything) {
  struct Row {
    const char* input;
    const char* answer;
    const char* call;  // the host's call, "" for none
  };
  const Row rows[] = {
      {R"({"use_as": "music"})", "`path` is required", ""},
      {R"({"path": "a.mp3"})", "`use_as` is required", ""},
      {R"({"path": "a.mp3", "use_as": "Music"})", "unknown use_as Music", ""},
      {R"({"path": " https://example.test/bg.png", "use_as": "background"})",
       "only music can be imported from a link; for a background photo use search_photos", ""},
      {R"({"path": "~/.ssh/id_rsa", "use_as": "background"})", "only an image can be a background",
       ""},
      {R"({"path": "/home/me/notes.txt", "use_as": "music"})", "only an audio file can be music", ""},
      {R"({"path": "/home/me/look.CUBE.txt", "use_as": "camera_look"})",
       "only a .cube file can be a camera look", ""},
      {R"({"path": "/home/me/Sea.JPG", "use_as": "background"})", "{\"fileName\":\"f.x\"} Imported f.x",
       R"(host_import_file {"path":"/home/me/Sea.JPG"})"},
      {R"({"path": "~/Music/song.AIFF", "use_as": "music"})", "{\"fileName\":\"f.x\"} Imported f.x",
       R"(host_import_file {"path":"~/Music/song.AIFF"})"},
      {R"({"path": "/luts/warm.cube", "use_as": "camera_look"})",
       "{\"fileName\":\"f.x\"} Imported f.x", R"(host_import_file {"path":"/luts/warm.cube"})"},
      {R"({"path": " http://example.test/song?id=4 ", "use_as": "music"})",
       "{\"fileName\":\"f.x\"} Imported f.x",
       R"(host_import_audio {"url":" http://example.test/song?id=4 "})"},
  };
  for (const Row& row : rows) {
    auto host = std::make_shared<FakeHost>();
    host->import_file = FakeHost::answers<std::string>({std::string("f.x")});
    host->import_audio = FakeHost::answers<std::string>({std::string("f.x")});
    const Outcome out = run("import_file", row.input, host);
    EXPECT_EQ(out.answer, row.answer) << row.input;
    EXPECT_EQ(out.calls, row.call[0] ? Calls{row.call} : Calls{}) << row.input;
  }
  // Without an editor a missing use_as is still reported first.
  EXPECT_EQ(run("import_file", R"({"path": "a.mp3"})", nullptr).answer, "`use_as` is required");
  EXPECT_EQ(run("import_file", R"({"path": "a.mp3", "use_as": "music"})", nullptr).answer,
            "not available here (no editor)");
}

TEST(LibraryTools, ImportFileUsesTheFileWhereItBelongs) {
  const auto import = [](const char* input, void (*prepare)(ToolContext&)) {
    auto host = std::make_shared<FakeHost>();
    host->import_file = FakeHost::answers<std::string>({std::string("assets/f.png")});
    return run("import_file", input, host, prepare);
  };
  Outcome out = import(R"({"path": "/a/b.png", "use_as": "background"})", nullptr);
  Json config = config_of(out.context);
  EXPECT_EQ(config["styles"]["background"]["type"], "image");
  EXPECT_EQ(config["styles"]["background"]["image"], "assets/f.png");

  out = import(R"({"path": "/a/b.cube", "use_as": "camera_look"})", nullptr);
  EXPECT_EQ(config_of(out.context)["camera"]["lut"], "assets/f.png");

  const auto quiet = [](ToolContext& context) {
    context.project.config.audio.backgroundAudioVolume = 0.1;
    context.project.config.audio.muteBackgroundAudio = true;
  };
  out = import(R"({"path": "/a/b.mp3", "use_as": "music"})", quiet);
  Json audio = config_of(out.context)["audio"];
  EXPECT_EQ(compact(audio["backgroundAudioFileName"]), R"("assets/f.png")");
  EXPECT_EQ(audio["backgroundAudioVolume"], 0.3);
  EXPECT_EQ(audio["muteBackgroundAudio"], false);
  const auto loud = [](ToolContext& context) {
    context.project.config.audio.backgroundAudioVolume = 0.5;
    context.project.config.audio.muteBackgroundAudio = true;
  };
  out = import(R"({"path": "/a/b.mp3", "use_as": "music"})", loud);
  EXPECT_EQ(config_of(out.context)["audio"]["backgroundAudioVolume"], 0.5);
  EXPECT_EQ(config_of(out.context)["audio"]["muteBackgroundAudio"], false);

  auto host = std::make_shared<FakeHost>();
  host->import_file = FakeHost::answers<std::string>({fail(std::string("no file at /a/b.png"))});
  EXPECT_EQ(run("import_file", R"({"path": "/a/b.png", "use_as": "background"})", host).answer,
            "no file at /a/b.png");
}

TEST(LibraryTools, ApplyPresetReplacesTheProjectOnlyOnSuccess) {
  auto host = std::make_shared<FakeHost>();
  host->apply_preset = [](std::string_view name, project::Project& project) -> TextResult<void> {
    project.config.styles.screenBorderRadius = 30;
    if (name == "Broken") return fail(std::string("the preset Broken cannot be read"));
    return {};
  };
  Outcome out = run("apply_preset", R"({"name": "Warm"})", host);
  EXPECT_EQ(out.answer, R"({"ok":true} Applied preset Warm)");
  EXPECT_EQ(out.context.project.config.styles.screenBorderRadius, 30);
  // run_checked fails the test when the failed call changed the project.
  out = run("apply_preset", R"({"name": "Broken"})", host);
  EXPECT_EQ(out.answer, "the preset Broken cannot be read");
  EXPECT_NE(out.context.project.config.styles.screenBorderRadius, 30);
  EXPECT_EQ(run("apply_preset", R"({})", host).answer, "`name` is required");
}

TEST(LibraryTools, EveryToolNeedsTheEditorAfterItsInputChecks) {
  for (const auto& [name, input] : std::vector<std::pair<const char*, const char*>>{
           {"apply_preset", R"({"name": "Warm"})"},
           {"search_photos", "{}"},
           {"use_photo", R"({"id": "p"})"},
           {"search_music", "{}"},
           {"use_music", R"({"id": "7"})"},
           {"favorite_music", R"({"track": "a"})"},
           {"import_file", R"({"path": "a.png", "use_as": "background"})"}}) {
    EXPECT_EQ(run(name, input, nullptr).answer, "not available here (no editor)") << name;
  }
}

}  // namespace
}  // namespace kr::agent
