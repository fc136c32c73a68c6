#include "app/agent/agent_options.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent/agent_host_test_support.hpp"
#include "core/json/json_writer.hpp"
#include "library/voices/my_voice.hpp"
#include "project/preset/preset_edit.hpp"

namespace kr::app {
namespace {

using core::Json;
using library::testing::jamendo_track;
using testing::HostFixture;
using testing::write_file;
namespace fs = std::filesystem;

std::string compact(const Json& value) { return core::write_json_compact(value); }

speech::CloudVoiceRef cloud_voice(std::string id, std::string name, std::optional<std::string> language, bool female) {
  return std::make_shared<const speech::CloudVoice>(
      speech::CloudVoice{std::move(id), std::move(name), "warm", std::move(language), female});
}

TEST(AgentOptionsDocument, KeysEntriesAndOrder) {
  library::Track library_favorite;
  library_favorite.id = "library:calm-morning";
  library_favorite.kind = library::TrackKind::Library;
  AgentOptionsInputs inputs;
  inputs.wallpapers = {"sky/blue.jpg"};
  inputs.music = {"calm/Calm-Morning-8fK2pQz.mp3", "upbeat/drive.mp3"};
  inputs.favorites = {jamendo_track("77", library::testing::kLicenceBy), library_favorite};
  inputs.my_voices = {library::MyVoice{"my_voice:a", "Ann", "", 6}};
  inputs.cloud_voices = std::make_shared<const std::vector<speech::CloudVoiceRef>>(std::vector<speech::CloudVoiceRef>{
      cloud_voice("el_eric", "Eric", std::nullopt, false), cloud_voice("el_es_ana", "Ana", "es", true),
      cloud_voice("el_zz", "Zed", std::nullopt, false)});
  inputs.cloned_voice = cloud_voice("el_my_voice", "Tolva", std::nullopt, false);
  inputs.narration_language = "de";
  inputs.narration_voice = "af_heart";
  inputs.narration_voice_name = "Heart";
  inputs.camera_looks = {"Film.cube"};
  inputs.presets = {"Warm"};
  inputs.has_system_audio = true;
  inputs.has_transcript = true;

  EXPECT_EQ(compact(agent_options_document(inputs)),
            R"({"wallpapers":["sky/blue.jpg"],)"
            R"("music":[{"track":"calm/Calm-Morning-8fK2pQz.mp3","label":"Calm-Morning","favorite":true},)"
            R"({"track":"upbeat/drive.mp3","label":"drive","favorite":false}],)"
            R"("favoriteMusic":[{"id":"77","name":"Song 77","artist":"Artist 77","seconds":120,"license":"CC BY 4.0"}],)"
            R"("myVoices":[{"voice":"my_voice:a","name":"Ann"}],)"
            R"("cloudVoices":[{"voice":"el_es_ana","name":"Ana","female":true,"style":"warm","language":"es"},)"
            R"({"voice":"el_zz","name":"Zed","female":false,"style":"warm","language":null},)"
            R"x({"voice":"el_my_voice","name":"Tolva (studio quality)","style":"warm","studio":true}],)x"
            R"("narrationLanguage":"de","narrationVoice":{"voice":"af_heart","name":"Heart"},)"
            R"("cursorSets":[{"id":"macos-tahoe","label":"Regular"},{"id":"macos","label":"Classic"},)"
            R"({"id":"light","label":"Light"},{"id":"pixel","label":"Pixel"},{"id":"dot","label":"Dot"},)"
            R"({"id":"touch","label":"Hand"}],)"
            R"("cameraLooks":["Film.cube"],"presets":["Warm"],"recordedAudio":["systemAudio"],)"
            R"("hasCamera":false,"hasTranscript":true})");

  // Nothing at all: empty lists, nulls, no audio.
  EXPECT_EQ(compact(agent_options_document({})),
            R"({"wallpapers":[],"music":[],"favoriteMusic":[],"myVoices":[],"cloudVoices":[],)"
            R"("narrationLanguage":null,"narrationVoice":null,"cursorSets":[{"id":"macos-tahoe","label":"Regular"},)"
            R"({"id":"macos","label":"Classic"},{"id":"light","label":"Light"},{"id":"pixel","label":"Pixel"},)"
            R"({"id":"dot","label":"Dot"},{"id":"touch","label":"Hand"}],"cameraLooks":[],"presets":[],)"
            R"("recordedAudio":[],"hasCamera":false,"hasTranscript":false})");
}

TEST(AgentOptionsDocument, UsableFavoritesAreJamendoTracksUnderBy) {
  library::Track own = jamendo_track("own");
  own.kind = library::TrackKind::Own;
  library::Track bare = jamendo_track("bare");
  bare.licenseUrl.reset();
  library::Track old_site = jamendo_track("http", "http://creativecommons.org/licenses/by/3.0/");
  const std::vector<library::Track> favorites = {
      jamendo_track("by"), jamendo_track("sa", library::testing::kLicenceBySa),
      jamendo_track("nc", library::testing::kLicenceByNc), own, bare, old_site};
  std::vector<std::string> ids;
  for (const library::Track& track : usable_favorites(favorites)) ids.push_back(track.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"by", "http"}));

  EXPECT_EQ(compact(music_tracks_to_json(favorites)),
            R"([{"id":"by","name":"Song by","artist":"Artist by","seconds":120,"license":"CC BY 4.0"},)"
            R"({"id":"sa","name":"Song sa","artist":"Artist sa","seconds":120,"license":"CC BY-SA 3.0"},)"
            R"({"id":"nc","name":"Song nc","artist":"Artist nc","seconds":120,"license":"CC BY-NC 3.0"},)"
            R"({"id":"own","name":"Song own","artist":"Artist own","seconds":120,"license":"CC BY 4.0"},)"
            R"({"id":"bare","name":"Song bare","artist":"Artist bare","seconds":120,"license":null},)"
            R"({"id":"http","name":"Song http","artist":"Artist http","seconds":120,"license":"CC BY 3.0"}])");
}

// The member `key` of the host's options.
Json option(EditorAgentHost& host, const std::string& key) { return host.host_options()[key]; }

TEST(BuildAgentOptions, GathersTheListsOfTheComputerAndThePackage) {
  HostFixture f;
  write_file(f.assets() / "Grade.CUBE", "LUT");
  write_file(f.assets() / "Film.cube", "LUT");
  write_file(f.assets() / "notes.txt", "not a look");
  library::Track library_favorite = library::library_asset_track("calm/Calm-Morning-8fK2pQz.mp3");
  HostFixture::save_library({jamendo_track("by"), jamendo_track("sa", library::testing::kLicenceBySa),
                             library_favorite});
  ASSERT_TRUE(project::save_preset(f.presets_folder(), "Warm", project::default_config(), f.package));
  ASSERT_TRUE(project::save_preset(f.presets_folder(), "cool", project::default_config(), f.package));
  f.catalogue.replace_voices(std::make_shared<const std::vector<speech::CloudVoiceRef>>(
      std::vector<speech::CloudVoiceRef>{cloud_voice("el_eric", "Eric", std::nullopt, false),
                                         cloud_voice("el_zz", "Zed", std::nullopt, false)}));
  speech::set_cloned_cloud_voice("Tolva", f.catalogue);

  const auto host = f.host();
  EXPECT_EQ(compact(option(*host, "wallpapers")), R"(["abstract/wave.png","sky/blue.jpg"])");
  EXPECT_EQ(compact(option(*host, "music")),
            R"([{"track":"calm/Calm-Morning-8fK2pQz.mp3","label":"Calm-Morning","favorite":true},)"
            R"({"track":"upbeat/drive.mp3","label":"drive","favorite":false}])");
  EXPECT_EQ(compact(option(*host, "favoriteMusic")),
            R"([{"id":"by","name":"Song by","artist":"Artist by","seconds":120,"license":"CC BY 4.0"}])");
  EXPECT_EQ(compact(option(*host, "cloudVoices")),
            R"([{"voice":"el_zz","name":"Zed","female":false,"style":"warm","language":null},)"
            R"x({"voice":"el_my_voice","name":"Tolva (studio quality)",)x"
            R"("style":"your own voice, cloned by ElevenLabs","studio":true}])");
  EXPECT_EQ(compact(option(*host, "presets")), R"(["cool","Warm"])");
  ASSERT_EQ(host->presets().size(), 2u);
  EXPECT_EQ(host->presets()[1].folder, f.presets_folder() / "Warm.kestrovapreset");
  // The built-in look, then the package's in listing order, a name twice.
  std::vector<std::string> looks;
  for (const Json& look : option(*host, "cameraLooks")) looks.push_back(look.get<std::string>());
  ASSERT_EQ(looks.size(), 3u);
  EXPECT_EQ(looks[0], "Film.cube");
  std::sort(looks.begin() + 1, looks.end());
  EXPECT_EQ(looks, (std::vector<std::string>{"Film.cube", "Film.cube", "Grade.CUBE"}));
  // Only the usable favourite may be downloaded.
  EXPECT_EQ(host->host_use_music("sa").error(), "that id is not in get_options favoriteMusic or a search_music result");

  // Two calls give equal documents that do not share anything.
  Json first = host->host_options();
  first["presets"].push_back("changed");
  EXPECT_EQ(compact(option(*host, "presets")), R"(["cool","Warm"])");
}

TEST(BuildAgentOptions, NoHomeNoPresets) {
  HostFixture f;
  ASSERT_TRUE(project::save_preset(f.presets_folder(), "Warm", project::default_config(), f.package));
  test::ScopedEnv no_home("HOME", std::nullopt);
  const auto host = f.host();
  EXPECT_EQ(compact(option(*host, "presets")), "[]");
  EXPECT_TRUE(host->presets().empty());
}

TEST(BuildAgentOptions, NarratorLanguageAndRecording) {
  HostFixture f;
  f.catalogue.replace_voices(std::make_shared<const std::vector<speech::CloudVoiceRef>>(
      std::vector<speech::CloudVoiceRef>{cloud_voice("el_es_ana", "Ana", "es", true)}));
  // An own voice: its reference recording and its name.
  const fs::path voice = *library::my_voices_folder() / "a";
  write_file(voice / "reference.wav", "RIFF");
  write_file(voice / "voice.json", R"({"name":"Ann","seconds":6,"createdAt":"2025-01-01T10:00:00Z"})");
  const std::pair<std::optional<std::string>, std::string> narrators[] = {
      {"af_heart", R"({"voice":"af_heart","name":"Heart"})"},
      {"my_voice", R"({"voice":"my_voice","name":"Ann"})"},
      {"my_voice:a", R"({"voice":"my_voice:a","name":"Ann"})"},
      {"my_voicea", R"({"voice":"my_voicea","name":"my_voicea"})"},
      {"el_es_ana", R"({"voice":"el_es_ana","name":"Ana"})"},
      {"nobody", R"({"voice":"nobody","name":"nobody"})"},
      {std::nullopt, "null"},
  };
  for (const auto& [voice, expected] : narrators) {
    project::Project project = HostFixture::plain_project();
    project.config.audio.krNarrationVoice = voice;
    EXPECT_EQ(compact(option(*f.host(project), "narrationVoice")), expected) << voice.value_or("none");
  }
  EXPECT_EQ(compact(option(*f.host(), "myVoices")), R"([{"voice":"my_voice:a","name":"Ann"}])");

  const std::pair<std::optional<std::string>, std::string> languages[] = {
      {" de ", R"("de")"}, {"en", "null"}, {"EN", "null"}, {"e", "null"},
      {"engl", "null"},    {"d3", "null"}, {std::nullopt, "null"},
  };
  for (const auto& [language, expected] : languages) {
    project::Project project = HostFixture::plain_project();
    project.config.audio.krNarrationLanguage = language;
    EXPECT_EQ(compact(option(*f.host(project), "narrationLanguage")), expected) << language.value_or("none");
  }

  AgentHostContext context = f.context();
  context.has_system_audio = true;
  context.has_camera = true;
  context.video_width = 0;
  const auto host = build_agent_options(HostFixture::plain_project(), context);
  EXPECT_EQ(compact(option(*host, "recordedAudio")), R"(["systemAudio"])");
  EXPECT_EQ(option(*host, "hasCamera"), Json(true));
  EXPECT_EQ(option(*host, "hasTranscript"), Json(false));
  EXPECT_EQ(host->video_width(), 1u);
  EXPECT_EQ(host->video_height(), 1080u);
}

}  // namespace
}  // namespace kr::app
