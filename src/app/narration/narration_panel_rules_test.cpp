// The Narration tab's and the take inspector's derived values, edits and
// status row rules, on a real editor where they change the project.

#include "app/narration/narration_panel_rules.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/editor_edit.hpp"
#include "app/testing/voice_over_test_support.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::app {
namespace {

using library::NarrationActivity;
using library::NarrationJob;

speech::CloudVoiceRef voice(std::string id, std::optional<std::string> language, bool female = false) {
  return std::make_shared<const speech::CloudVoice>(speech::CloudVoice{id, id + " name", "calm", language, female});
}

TEST(NarrationPanelRules, DerivedVoiceSpeedAndLanguage) {
  speech::CloudVoiceCatalogue catalogue;
  struct Case {
    std::optional<std::string> stored;
    std::string voice;
  };
  const Case cases[] = {{std::nullopt, "am_fenrir"},        {"af_bella", "af_bella"},
                        {"el_eric", "el_eric"},              {"el_gone", "am_fenrir"},
                        {"my_voice:deleted", "am_fenrir"},   {"AF_BELLA", "am_fenrir"}};
  for (const Case& c : cases) {
    project::AudioConfig audio;
    audio.krNarrationVoice = c.stored;
    EXPECT_EQ(narration_voice_id(audio, catalogue), c.voice) << c.stored.value_or("none");
  }
  // Writes round to steps of 0.05; the shown speed is the library's clamp.
  EXPECT_DOUBLE_EQ(stored_narration_speed(1.234), 1.25);
  EXPECT_DOUBLE_EQ(stored_narration_speed(0.7), 0.7);
  EXPECT_DOUBLE_EQ(library::narration_speed(2.0), 1.3);

  // " de " with a voice on this computer: the second hint names German.
  project::AudioConfig german;
  german.krNarrationLanguage = " de ";
  const std::optional<std::string> code = project::narration_language_code(german);
  const std::vector<std::string> local = narration_engine_hints("am_puck", code, catalogue);
  ASSERT_EQ(local.size(), 2u);
  EXPECT_EQ(local[0], "Free and private: read on this computer, works offline.");
  EXPECT_EQ(local[1], "The voices on this computer read English. Switch to ElevenLabs to narrate in German.");
  // "xx" with a cloud voice: the code names itself; no native narrators.
  project::AudioConfig unknown;
  unknown.krNarrationLanguage = "xx";
  const std::optional<std::string> xx = project::narration_language_code(unknown);
  EXPECT_EQ(narration_language_name(xx), "xx");
  EXPECT_NE(narration_language_hint(xx, catalogue).find("There are no native xx narrators yet"), std::string::npos);
  EXPECT_EQ(narration_engine_hints("el_eric", xx, catalogue).size(), 1u);
  EXPECT_EQ(narration_language_name(std::nullopt), "English");
}

TEST(NarrationPanelRules, LanguagePickSwitchesAnUnsuitedVoiceInOneUndoStep) {
  speech::CloudVoiceCatalogue catalogue;
  catalogue.replace_voices(std::make_shared<const std::vector<speech::CloudVoiceRef>>(std::vector<speech::CloudVoiceRef>{
      voice("el_core", std::nullopt), voice("el_es_one", "es"), voice("el_de_one", "de"), voice("el_es_two", "es")}));
  struct Case {
    std::string current;
    std::string picked;
    std::optional<std::string> language;
    std::optional<std::string> voice;
  };
  const Case cases[] = {
      {"el_de_one", "en", std::nullopt, "el_core"},   // English drops a tagged voice
      {"el_core", "en", std::nullopt, std::nullopt},  // an untagged voice suits English
      {"el_de_one", "es", "es", "el_es_one"},         // native voices: switch unless tagged so
      {"el_es_two", "es", "es", std::nullopt},
      {"el_core", "fr", "fr", std::nullopt},          // no native French voices: keep untagged
      {"el_de_one", "fr", "fr", "el_core"},           // ...but not one tagged otherwise
  };
  for (const Case& c : cases) {
    const LanguagePick pick = narration_language_pick(c.current, c.picked, catalogue);
    EXPECT_EQ(pick.language, c.language) << c.current << " " << c.picked;
    EXPECT_EQ(pick.voice, c.voice) << c.current << " " << c.picked;
  }

  testing::VoiceOverEditor fixture;
  EditorState& editor = fixture.editor();
  project::AudioConfig& audio = editor.session.package.project.config.audio;
  audio.krNarrationVoice = "el_de_one";
  audio.krNarrationLanguage = "de";
  pick_narration_language(editor, "es", catalogue);
  EXPECT_EQ(audio.krNarrationLanguage, "es");
  EXPECT_EQ(audio.krNarrationVoice, "el_es_one");
  ASSERT_EQ(editor.undo_history.size(), 1u);
  editor_undo(editor);
  EXPECT_EQ(editor.session.package.project.config.audio.krNarrationLanguage, "de");
  EXPECT_EQ(editor.session.package.project.config.audio.krNarrationVoice, "el_de_one");
}

// A running job of `activity` with `progress` (done, total).
NarrationJob running(NarrationActivity activity, std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>>
                                                     progress = std::nullopt,
                     std::size_t takes = 1, bool cloud = false) {
  NarrationJob job;
  (void)library::begin_narration_job(job, activity);
  job.take_count = takes;
  job.all_cloud = cloud;
  if (progress) {
    job.progress = library::NarrationProgress{};
    job.progress->done = progress->first;
    job.progress->total = progress->second;
  }
  return job;
}

TEST(NarrationPanelRules, StatusRowTextAndBar) {
  EXPECT_FALSE(narration_status_text(NarrationJob{}));
  EXPECT_FALSE(narration_status_bar(NarrationJob{}));
  struct Case {
    NarrationJob job;
    std::string text;
    std::optional<float> bar;
  };
  Case cases[] = {
      {running(NarrationActivity::ModelDownload), "Downloading the voice model…", std::nullopt},
      {running(NarrationActivity::ModelDownload, {{25, 100}}), "Downloading the voice model… 25%", 0.25f},
      // Done equals total: the kind's text; a download keeps its full bar...
      {running(NarrationActivity::ModelDownload, {{100, 100}}), "Downloading the voice model…", 1.0f},
      // ...a preview or reading shows none.
      {running(NarrationActivity::Preview, {{100, 100}}), "Preparing the preview…", std::nullopt},
      {running(NarrationActivity::ModelDownload, {{0, 0}}), "Downloading the voice model…", 0.0f},
      {running(NarrationActivity::Reading, {{10, std::nullopt}}), "Reading the narration…", std::nullopt},
      {running(NarrationActivity::Reading, {{1, 4}}), "Downloading the voice model… 25%", 0.25f},
      // A total of half a megabyte or more is said.
      {running(NarrationActivity::ModelDownload, {{100'000'000, 334'765'658 + 65'234'342}}),
       "Downloading the voice model… 25% of 400 MB", 0.25f},
      {running(NarrationActivity::Reading, std::nullopt, 1, true), "ElevenLabs is reading the narration…",
       std::nullopt},
      {running(NarrationActivity::Reading, std::nullopt, 0), "Reading 0 takes…", std::nullopt},
      {running(NarrationActivity::Reading, std::nullopt, 3, true), "ElevenLabs is reading 3 takes…", std::nullopt},
  };
  for (Case& c : cases) {
    EXPECT_EQ(narration_status_text(c.job), c.text);
    EXPECT_EQ(narration_status_bar(c.job), c.bar) << c.text;
  }
  // A stage other than the model download never has a bar: the library's
  // progress reports only the download, so a job without it has none.
}

TEST(NarrationPanelRules, StatusRowPlace) {
  const std::optional<std::string> selected = "take-1";
  NarrationJob reread = running(NarrationActivity::Reading);
  reread.busy_take_id = "take-1";
  NarrationJob other_reread = running(NarrationActivity::Reading);
  other_reread.busy_take_id = "take-2";
  NarrationJob reread_downloading = running(NarrationActivity::Reading, {{1, 2}});
  reread_downloading.busy_take_id = "take-1";
  struct Case {
    const NarrationJob* job;
    StatusRowPlace place;
    bool inspector;  // the inspector of take-1 shows it
  };
  const NarrationJob idle;
  const NarrationJob download = running(NarrationActivity::ModelDownload);
  const NarrationJob preview = running(NarrationActivity::Preview);
  const NarrationJob new_take = running(NarrationActivity::Reading);
  const NarrationJob all = running(NarrationActivity::Reading, std::nullopt, 3);
  const Case cases[] = {
      {&idle, StatusRowPlace::Nowhere, false},
      {&download, StatusRowPlace::VoiceModel, false},
      {&reread_downloading, StatusRowPlace::VoiceModel, false},
      {&reread, StatusRowPlace::Nowhere, true},
      {&preview, StatusRowPlace::Preview, false},
      {&new_take, StatusRowPlace::ReadButton, false},
      {&other_reread, StatusRowPlace::Takes, false},
      {&all, StatusRowPlace::Takes, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(narration_status_place(*cases[i].job, selected), cases[i].place) << i;
    EXPECT_EQ(take_status_row_shown(*cases[i].job, "take-1"), cases[i].inspector) << i;
  }
}

TEST(NarrationPanelRules, PickerEngine) {
  speech::CloudVoiceCatalogue catalogue;
  // The remembered click holds while the voice is the one it was made with.
  const VoiceEngineChoice clicked_cloud{"am_puck", true};
  EXPECT_TRUE(picker_shows_cloud(&clicked_cloud, "am_puck", catalogue));
  EXPECT_FALSE(picker_shows_cloud(&clicked_cloud, "af_heart", catalogue));
  EXPECT_TRUE(picker_shows_cloud(nullptr, "el_eric", catalogue));
  EXPECT_FALSE(picker_shows_cloud(nullptr, "not a voice", catalogue));
  EXPECT_EQ(engine_switch_voice(false, std::nullopt, catalogue), "am_fenrir");
  EXPECT_EQ(engine_switch_voice(true, std::string("es"), catalogue), "el_es_alberto");
  catalogue.replace_voices(std::make_shared<const std::vector<speech::CloudVoiceRef>>());
  EXPECT_EQ(engine_switch_voice(true, std::nullopt, catalogue), "el_eric");  // the built-in table's first
}

TEST(NarrationPanelRules, TakesScriptBufferAndEnhanceStatus) {
  testing::VoiceOverEditor fixture;
  EditorState& editor = fixture.editor();
  project::Scene& scene = fixture.first_scene();
  scene.voiceOvers[4].source = core::Json{{"type", "kokoro"}, {"text", "Hello there"}, {"voiceId", "am_puck"}};
  scene.voiceOvers[2].source = core::Json{{"type", "kokoro"}, {"text", "Second"}, {"voiceId", "am_puck"}};
  const std::vector<library::TakeToReread> takes = narration_takes(scene.voiceOvers);
  ASSERT_EQ(takes.size(), 2u);
  EXPECT_EQ(takes[0].id, "b");
  EXPECT_EQ(takes[1].text, "Hello there");
  EXPECT_EQ(narration_takes_hint(takes, "am_puck"),
            "2 takes read by Puck. Select one on the timeline to change its script or voice.");
  EXPECT_EQ(narration_takes_hint({takes[0]}, "am_puck"),
            "1 take read by Puck. Select one on the timeline to change its script or voice.");
  EXPECT_EQ(narration_takes_hint(takes, "el_eric"), "2 of 2 takes use another voice.");

  // The buffer follows the selection and forgets an edit of another take.
  sync_take_script(editor, scene.voiceOvers[4]);
  editor.take_script.text = "Hello there, edited";
  sync_take_script(editor, scene.voiceOvers[4]);
  EXPECT_EQ(editor.take_script.text, "Hello there, edited");
  sync_take_script(editor, scene.voiceOvers[2]);
  EXPECT_EQ(editor.take_script.text, "Second");
  sync_take_script(editor, scene.voiceOvers[4]);
  EXPECT_EQ(editor.take_script.text, "Hello there");

  EXPECT_EQ(enhance_status_text(std::nullopt, std::nullopt), "ElevenLabs is cleaning up the voice-over…");
  EXPECT_EQ(enhance_status_text(std::string("el_gone"), std::nullopt),
            "ElevenLabs is re-voicing it as another voice…");
  for (const auto& [done, text] : std::vector<std::pair<std::size_t, std::string>>{
           {0, " 1 of 3"}, {2, " 3 of 3"}, {3, " 3 of 3"}, {9, " 3 of 3"}}) {
    EXPECT_EQ(enhance_status_text(std::string("el_eric"), library::EnhanceProgress{done, 3}),
              "ElevenLabs is re-voicing it as Eric…" + text);
  }
  EXPECT_EQ(enhance_status_text(std::nullopt, library::EnhanceProgress{0, 1}),
            "ElevenLabs is cleaning up the voice-over…");
}

// A reading job that ends with `take`, drained by one frame's poll.
void finish_reading(EditorState& editor, library::NarrationTake take) {
  library::NarrationJobStart ends = library::begin_narration_job(editor.narration, NarrationActivity::Reading);
  library::NarrationTakes done;
  done.takes.push_back(std::move(take));
  ends.sender.send(library::NarrationMessage(std::move(done)));
  poll_narration(editor);
}

TEST(NarrationPanelRules, FinishedReadingBecomesOneUndoStepAndIsSelected) {
  testing::VoiceOverEditor fixture;
  EditorState& editor = fixture.editor();
  const std::size_t before = fixture.first_scene().voiceOvers.size();
  finish_reading(editor, {"narration-1.wav", 1500, "Hello", "am_puck", std::nullopt, 4000});
  EXPECT_FALSE(library::narration_job_running(editor.narration));
  ASSERT_EQ(fixture.first_scene().voiceOvers.size(), before + 1);
  const project::VoiceOver& added = fixture.first_scene().voiceOvers.back();
  EXPECT_EQ(editor.selected_voice_over, added.id);
  EXPECT_EQ(take_script(added), "Hello");
  EXPECT_EQ(editor.undo_history.size(), 1u);
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text, "Added the narration");
  // A selection of a take gone from the timeline is cleared.
  editor_undo(editor);
  EXPECT_FALSE(selected_take_placement(editor));
  EXPECT_FALSE(editor.selected_voice_over);
}

TEST(NarrationPanelRules, FinishedReadingSaysWhatHappened) {
  const auto take = [](std::optional<std::string> replaces) {
    return library::NarrationTake{"narration-1.wav", 1500, "Hello", "am_puck", std::move(replaces), 0};
  };
  struct Case {
    std::vector<library::NarrationTake> takes;
    std::size_t applied;
    std::string notice;
  };
  for (const Case& c : std::vector<Case>{
           {{take(std::nullopt)}, 1, "Added the narration"},
           {{take(std::nullopt), take(std::nullopt)}, 2, "Added the narration"},
           {{take("vo-1")}, 1, "Read the take again"},
           {{take("vo-1"), take("vo-2"), take("vo-3")}, 3, "Read 3 narration takes again"},
           {{take("vo-1"), take("vo-2")}, 1, "Read the take again"},
           {{take("vo-1")}, 0, "The take was deleted while it was being read"},
       }) {
    EXPECT_EQ(narration_result_notice(c.takes, c.applied), c.notice) << c.takes.size() << " " << c.applied;
  }
}

TEST(NarrationPanelRules, ATakeDeletedWhileReadChangesNothingAndSaysSo) {
  testing::VoiceOverEditor fixture;
  EditorState& editor = fixture.editor();
  const std::size_t before = fixture.first_scene().voiceOvers.size();
  finish_reading(editor, {"narration-1.wav", 1500, "Hello", "am_puck", std::string("gone"), 0});
  EXPECT_EQ(fixture.first_scene().voiceOvers.size(), before);
  EXPECT_TRUE(editor.undo_history.empty());
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text, "The take was deleted while it was being read");
}

}  // namespace
}  // namespace kr::app
