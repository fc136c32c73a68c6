#include "speech/cloud_voices.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"

namespace kr::speech {
namespace {

using core::Json;

const std::vector<std::string> kCoreIds = {"el_eric",  "el_brian",   "el_george", "el_daniel",
                                           "el_sarah", "el_matilda", "el_alice",  "el_jessica"};

std::vector<std::string> ids_of(const std::vector<CloudVoiceRef>& voices) {
  std::vector<std::string> ids;
  for (const auto& voice : voices) ids.push_back(voice->id);
  return ids;
}

Json json(std::string_view text) {
  auto parsed = core::parse_json(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : Json();
}

// A backend reply holding the core voices and then `extra` elements.
Json backend_reply(const std::vector<Json>& extra, const std::vector<std::string>& core_ids = kCoreIds) {
  Json voices = Json::array();
  for (const auto& id : core_ids) voices.push_back({{"id", id}, {"name", "Core " + id}});
  for (const auto& element : extra) voices.push_back(element);
  return Json{{"voices", voices}};
}

TEST(CloudVoices, TheBuiltInTableHasFiftyNineVoicesInLanguageGroups) {
  const auto voices = builtin_cloud_voices();
  ASSERT_EQ(voices->size(), 59u);
  std::set<std::string> ids;
  std::map<std::string, std::pair<int, int>> per_language;  // male, female
  for (const auto& voice : *voices) {
    EXPECT_TRUE(ids.insert(voice->id).second) << voice->id;
    EXPECT_FALSE(voice->name.empty());
    if (!voice->language) continue;
    EXPECT_EQ(voice->id.rfind("el_" + *voice->language + "_", 0), 0u) << voice->id;
    auto& counts = per_language[*voice->language];
    (voice->female ? counts.second : counts.first)++;
  }
  EXPECT_EQ(per_language.size(), 13u);
  for (const auto& [language, counts] : per_language) {
    EXPECT_EQ(counts.first, 2) << language;
    EXPECT_EQ(counts.second, language == "nl" ? 1 : 2) << language;
  }
  const auto aaron = find_cloud_voice("el_es_aaron", CloudVoiceCatalogue());
  ASSERT_TRUE(aaron);
  EXPECT_EQ(aaron->name, "Aarón");
  EXPECT_EQ(aaron->description, "clear, professional Castilian");
  EXPECT_FALSE(aaron->female);
  const auto konoha = find_cloud_voice("el_ja_konoha", CloudVoiceCatalogue());
  EXPECT_EQ(konoha->description, "professional explainer");
  EXPECT_TRUE(konoha->female);
}

TEST(CloudVoices, VoicesForALanguageFallBackOnTheCoreVoices) {
  CloudVoiceCatalogue catalogue;
  EXPECT_EQ(ids_of(cloud_voices_for_language(std::nullopt, catalogue)), kCoreIds);
  EXPECT_EQ(ids_of(cloud_voices_for_language("en", catalogue)), kCoreIds);
  EXPECT_EQ(ids_of(cloud_voices_for_language("es", catalogue)),
            (std::vector<std::string>{"el_es_alberto", "el_es_aaron", "el_es_tatiana", "el_es_jhenny"}));
  EXPECT_EQ(cloud_voices_for_language("nl", catalogue).size(), 3u);
  EXPECT_EQ(ids_of(cloud_voices_for_language("sv", catalogue)), kCoreIds);
  EXPECT_EQ(ids_of(cloud_voices_for_language("ES", catalogue)), kCoreIds);  // exact codes

  // A backend voice tagged "en" comes first for English.
  ASSERT_TRUE(apply_backend_voice_list(
      backend_reply({{{"id", "el_en_rachel"}, {"name", "Rachel"}, {"language", "en"}, {"female", true}}}),
      catalogue));
  auto english = ids_of(cloud_voices_for_language("en", catalogue));
  ASSERT_EQ(english.size(), 9u);
  EXPECT_EQ(english[0], "el_en_rachel");
  EXPECT_EQ(std::vector<std::string>(english.begin() + 1, english.end()), kCoreIds);
}

TEST(CloudVoices, ABackendListReplacesTheCatalogueOnlyWithEveryCoreVoice) {
  CloudVoiceCatalogue catalogue;
  const auto before = cloud_voice_list(catalogue);
  const auto eric_before = find_cloud_voice("el_eric", catalogue);

  std::vector<std::string> without_jessica(kCoreIds.begin(), kCoreIds.end() - 1);
  EXPECT_FALSE(apply_backend_voice_list(backend_reply({}, without_jessica), catalogue));
  for (const char* malformed : {R"([])", R"({"voices": {}})", R"({"other": []})", R"("voices")"})
    EXPECT_FALSE(apply_backend_voice_list(json(malformed), catalogue)) << malformed;
  EXPECT_EQ(cloud_voice_list(catalogue), before);

  const std::vector<Json> extra = {
      {{"id", "el_my_voice"}, {"name", "Mine"}},
      {{"id", "el_eric"}, {"name", "Second Eric"}},  // the first one wins
      {{"id", "xx_other"}, {"name", "Other"}},
      {{"id", "el_no_name"}},
      {{"id", "el_number_name"}, {"name", 5}},
      {{"id", "el_../escape"}, {"name", "Escape"}},
      {{"id", "el_a/b"}, {"name", "Slash"}},
      {{"id", "el_" + std::string(65, 'x')}, {"name", "Too long"}},
      {{"id", "el_" + std::string(64, 'x')}, {"name", "Longest"}},
      {{"id", "el"}, {"name", "Short"}},
      {{"id", "el_empty_language"}, {"name", "Empty"}, {"language", ""}, {"style", 3}, {"female", "yes"}},
      {{"id", "el_styled"}, {"name", "Styled"}, {"language", "fr"}, {"style", "airy"}, {"female", true}},
      "not an object",
  };
  ASSERT_TRUE(apply_backend_voice_list(backend_reply(extra), catalogue));
  const auto after = cloud_voice_list(catalogue);
  std::vector<std::string> expected_ids = kCoreIds;
  for (const std::string& id : {"el_" + std::string(64, 'x'), std::string("el_empty_language"), std::string("el_styled")})
    expected_ids.push_back(id);
  EXPECT_EQ(ids_of(*after), expected_ids);
  EXPECT_EQ(find_cloud_voice("el_eric", catalogue)->name, "Core el_eric");
  const auto empty = find_cloud_voice("el_empty_language", catalogue);
  EXPECT_EQ(empty->language, std::nullopt);
  EXPECT_EQ(empty->description, "");
  EXPECT_FALSE(empty->female);
  const auto styled = find_cloud_voice("el_styled", catalogue);
  EXPECT_EQ(styled->language, "fr");
  EXPECT_EQ(styled->description, "airy");
  EXPECT_TRUE(styled->female);
  EXPECT_EQ(find_cloud_voice("el_es_aaron", catalogue), nullptr);

  // What was handed out before still reads the old values.
  EXPECT_EQ(before->size(), 59u);
  EXPECT_EQ(eric_before->name, "Eric");
  EXPECT_EQ(eric_before->description, "smooth, trustworthy");
}

TEST(CloudVoices, TheClonedVoiceIsSetRenamedAndCleared) {
  CloudVoiceCatalogue catalogue;
  EXPECT_EQ(cloned_cloud_voice(catalogue), nullptr);
  EXPECT_EQ(find_cloud_voice("el_my_voice", catalogue), nullptr);

  set_cloned_cloud_voice("Ada", catalogue);
  const auto first = cloned_cloud_voice(catalogue);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, "el_my_voice");
  EXPECT_EQ(first->name, "Ada");
  EXPECT_EQ(first->description, "your own voice, cloned by ElevenLabs");
  EXPECT_EQ(first->language, std::nullopt);
  EXPECT_FALSE(first->female);
  EXPECT_EQ(find_cloud_voice("el_my_voice", catalogue), first);
  EXPECT_TRUE(cloud_voices_for_language("en", catalogue).size() == 8u);  // never listed

  set_cloned_cloud_voice("Ada", catalogue);
  EXPECT_EQ(cloned_cloud_voice(catalogue), first);  // same name: same entry
  set_cloned_cloud_voice("Ada L.", catalogue);
  EXPECT_EQ(cloned_cloud_voice(catalogue)->name, "Ada L.");
  EXPECT_EQ(first->name, "Ada");

  set_cloned_cloud_voice(std::nullopt, catalogue);
  EXPECT_EQ(cloned_cloud_voice(catalogue), nullptr);
  set_cloned_cloud_voice(std::nullopt, catalogue);
  EXPECT_EQ(cloned_cloud_voice(catalogue), nullptr);
  EXPECT_EQ(find_cloud_voice("el_my_voice", catalogue), nullptr);
}

TEST(CloudVoices, TheProcessCatalogueIsOneInstance) {
  EXPECT_EQ(&process_cloud_voices(), &process_cloud_voices());
  EXPECT_EQ(cloud_voice_list()->front()->id, "el_eric");
}

TEST(VoiceLanguages, FourteenWithTheirSamples) {
  ASSERT_EQ(voice_languages().size(), 14u);
  const VoiceLanguage* dutch = find_voice_language("nl");
  ASSERT_NE(dutch, nullptr);
  EXPECT_EQ(dutch->name, "Dutch");
  EXPECT_EQ(dutch->sample, "Hallo! Zo klink ik als ik de voice-over van je video voorlees.");
  EXPECT_EQ(find_voice_language("zh")->sample, "你好！这就是我朗读你视频旁白时的声音。");
  for (const char* missing : {"NL", "n", "nld", "", "sv"}) EXPECT_EQ(find_voice_language(missing), nullptr);
}

std::vector<std::pair<std::string, std::pair<double, double>>> words_and_times(const std::vector<WordTiming>& words) {
  std::vector<std::pair<std::string, std::pair<double, double>>> out;
  for (const auto& w : words) out.push_back({w.text, {w.start_ms, w.end_ms}});
  return out;
}

CharacterAlignment alignment_of(std::vector<std::string> characters) {
  CharacterAlignment alignment;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    alignment.starts.push_back(0.25 * static_cast<double>(i));
    alignment.ends.push_back(0.25 * static_cast<double>(i) + 0.2);
  }
  alignment.characters = std::move(characters);
  return alignment;
}

TEST(CloudAlignment, CharactersBecomeWords) {
  using Words = std::vector<std::pair<std::string, std::pair<double, double>>>;
  EXPECT_EQ(words_and_times(words_from_character_times(alignment_of({"H", "i", " ", "!"}))),
            (Words{{"Hi", {0, 450}}, {"!", {750, 950}}}));
  EXPECT_EQ(words_and_times(words_from_character_times(alignment_of({"H", "i", "!"}))),
            (Words{{"Hi!", {0, 700}}}));
  EXPECT_EQ(words_and_times(words_from_character_times(alignment_of({"你", "好"}))),
            (Words{{"你", {0, 200}}, {"好", {250, 450}}}));
  EXPECT_EQ(words_and_times(words_from_character_times(alignment_of({"你", "好", "。"}))),
            (Words{{"你", {0, 200}}, {"好。", {250, 700}}}));
  // Fullwidth punctuation with nothing before it opens a word; a letter
  // after a word ending in an ideograph starts a new one.
  EXPECT_EQ(words_and_times(words_from_character_times(alignment_of({"！", "a", "b"}))),
            (Words{{"！ab", {0, 700}}}));
  EXPECT_EQ(words_and_times(words_from_character_times(alignment_of({"a", "x字", "y"}))),
            (Words{{"ax字", {0, 450}}, {"y", {500, 700}}}));
  EXPECT_EQ(words_and_times(words_from_character_times(alignment_of({"a", "字x", "y"}))),
            (Words{{"a", {0, 200}}, {"字x", {250, 450}}, {"y", {500, 700}}}));
  EXPECT_TRUE(words_from_character_times(alignment_of({" ", "\t", ""})).empty());

  // Unequal lists are cut to the shortest.
  CharacterAlignment unequal = alignment_of({"a", "b", "c"});
  unequal.ends.resize(2);
  EXPECT_EQ(words_and_times(words_from_character_times(unequal)), (Words{{"ab", {0, 450}}}));
}

TEST(CloudAlignment, ReadsTheReplysAlignmentLeniently) {
  const auto alignment = parse_voice_reply_alignment(json(R"({
      "characters": ["H", 7, "i"],
      "character_start_times_seconds": [0, 0.25, "x"],
      "character_end_times_seconds": [0.1, 1]})"));
  EXPECT_EQ(alignment.characters, (std::vector<std::string>{"H", "", "i"}));
  EXPECT_EQ(alignment.starts, (std::vector<double>{0, 0.25, 0}));
  EXPECT_EQ(alignment.ends, (std::vector<double>{0.1, 1}));
  for (const char* odd : {R"([])", R"({"characters": "Hi"})", "null"}) {
    const auto empty = parse_voice_reply_alignment(json(odd));
    EXPECT_TRUE(empty.characters.empty() && empty.starts.empty() && empty.ends.empty()) << odd;
  }
}

TEST(CloudSpeech, DecodesPcmAndBringsThePeakTo089) {
  for (std::string_view none : {std::string_view(), std::string_view("\x01", 1)}) {
    auto refused = decode_cloud_speech(none, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "ElevenLabs returned no audio");
  }
  auto odd = decode_cloud_speech(std::string_view("\x00\x80\x07", 3), {});
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->samples.size(), 1u);
  EXPECT_FLOAT_EQ(odd->samples[0], -0.89f);  // -1.0 before normalising

  // 0x4000 is 0.5: scaled by 0.89 / 0.5 = 1.78.
  auto half = decode_cloud_speech(std::string_view("\x00\x40\x00\xE0\x00\x00", 6), alignment_of({"a"}));
  ASSERT_TRUE(half);
  ASSERT_EQ(half->samples.size(), 3u);
  EXPECT_FLOAT_EQ(half->samples[0], 0.89f);
  EXPECT_FLOAT_EQ(half->samples[1], -0.25f * 1.78f);
  EXPECT_EQ(half->samples[2], 0.0f);
  ASSERT_EQ(half->words.size(), 1u);

  auto silent = decode_cloud_speech(std::string(8, '\0'), {});
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->samples, std::vector<float>(4, 0.0f));
}

}  // namespace
}  // namespace kr::speech
