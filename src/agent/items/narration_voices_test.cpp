#include "agent/items/narration_voices.hpp"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"

namespace kr::agent {
namespace {

using testing::FakeHost;
using testing::Json;
using testing::parse;

constexpr const char* kOptions = R"json({
  "myVoices": [{"voice": "my_voice:Alto", "name": "Alto"},
               {"voice": "my_voice:Tolva", "name": "Tolva"}, {"voice": 3}],
  "cloudVoices": [{"voice": "el_my_voice", "name": "Tolva (studio quality)"},
                  {"voice": "el_hans", "name": "Hans", "language": "de"},
                  {"voice": "el_ann", "name": "Ann", "language": "en"},
                  {"voice": "el_bo", "name": "Bella"}]})json";

// A context whose project has `narrator` and whose host offers the own and
// online voices above (`own` false: no own voices).
ToolContext voices_context(std::optional<std::string> narrator, std::string request,
                           bool own = true) {
  auto host = std::make_shared<FakeHost>();
  host->options = parse(kOptions);
  if (!own) host->options.erase("myVoices");
  ToolContext context = testing::context_on(testing::fixture_project(), host);
  context.project.config.audio.krNarrationVoice = std::move(narrator);
  context.request_text = std::move(request);
  return context;
}

std::string requested(const ToolContext& context, std::string_view voice) {
  const auto answer =
      requested_narration_voice(context, Json{{"voice", std::string(voice)}});
  return answer.value_or("(narrator)");
}

TEST(RequestedNarrationVoice, HonoursOnlyAVoiceTheUserAskedFor) {
  struct Row {
    const char* request;
    const char* voice;
    const char* answer;
  };
  const Row rows[] = {
      {"Narrate the intro", "af_bella", "(narrator)"},
      {"Use a female voice for the intro", "af_bella", "af_bella"},
      {"Narrate it with Bella", "af_bella", "af_bella"},
      {"Add a voice-over at 0:10", "el_eric", "(narrator)"},
      {"Add a VOICEOVER and a voice over", "el_eric", "(narrator)"},
      {"make the intro Tolva's voice", "my_voice:Tolva", "my_voice:Tolva"},
      {"Read it with Tolva online", "el_my_voice", "el_my_voice"},
      {"LES VOIX: ÉRIC", "el_éric", "el_éric"},
      {"a studio-quality take", "el_brian", "el_brian"},
      {"Narrate it", "  ", "(narrator)"},
      {"Narrate it", " el_brian ", "(narrator)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(requested(voices_context("am_puck", row.request), row.voice), row.answer)
        << row.request;
  }
  // No narrator to protect, or no request: any non-blank voice.
  EXPECT_EQ(requested(voices_context(std::nullopt, "Narrate the intro"), " af_bella "), "af_bella");
  EXPECT_EQ(requested(voices_context("am_puck", " \u3000 "), "af_bella"), "af_bella");
  EXPECT_EQ(requested(voices_context(std::nullopt, ""), "   "), "(narrator)");
  EXPECT_EQ(requested(voices_context(std::nullopt, ""), "x"), "x");
  EXPECT_FALSE(requested_narration_voice(voices_context(std::nullopt, ""), Json{{"voice", 3}}));
}

TEST(ResolveNarrationVoice, FindsTheVoiceIdByIdOrName) {
  struct Row {
    std::optional<std::string> narrator;
    bool own;
    std::optional<std::string> voice;
    const char* answer;
  };
  const Row rows[] = {
      {"el_brian", true, std::nullopt, "el_brian"},
      {"el_brian", true, "  ", "el_brian"},
      {"nobody_known", true, std::nullopt, "am_fenrir"},
      {std::nullopt, true, std::nullopt, "am_fenrir"},
      {"my_voice:Tolva", true, "my_voice", "my_voice:Tolva"},
      {"am_puck", true, "my_voice", "my_voice:Alto"},
      {"am_puck", false, "my_voice", "the user has not made their voice yet: they can under Narration → My voices"},
      {std::nullopt, true, "Heart", "af_heart"},
      {std::nullopt, true, "ERIC", "el_eric"},
      {std::nullopt, true, "Tolva", "my_voice:Tolva"},
      // The own voice wins over an online voice of the same name.
      {std::nullopt, true, "bella", "af_bella"},
      {std::nullopt, true, "Hans", "el_hans"},
      {std::nullopt, true, "el_hans", "el_hans"},
      {std::nullopt, true, "my_voice:Ghost", "my_voice:Ghost"},
      {std::nullopt, true, " Nobody ", "unknown voice Nobody; the user's own voices are Alto, Tolva"},
      {std::nullopt, false, "Nobody", "unknown voice Nobody"},
      {std::nullopt, true, "el_unlisted", "unknown voice el_unlisted; the user's own voices are Alto, Tolva"},
  };
  for (const Row& row : rows) {
    const ToolContext context = voices_context(row.narrator, "", row.own);
    const auto answer = resolve_narration_voice(context, row.voice);
    EXPECT_EQ(answer ? *answer : answer.error(), row.answer) << row.voice.value_or("(none)");
  }
  // An own voice named like a built-in one is found first.
  ToolContext context = voices_context(std::nullopt, "");
  static_cast<FakeHost*>(context.host.get())->options["myVoices"] =
      parse(R"([{"voice": "my_voice:H", "name": "heart"}])");
  EXPECT_EQ(resolve_narration_voice(context, "Heart").value_or(""), "my_voice:H");
  // Without a host only the built-in voices are known.
  context.host = nullptr;
  EXPECT_EQ(resolve_narration_voice(context, "el_hans").error(), "unknown voice el_hans");
}

TEST(NarrationLanguageFromInput, TakesTheGivenThenTheVoicesThenTheProjectsLanguage) {
  struct Row {
    const char* input;
    const char* voice;
    std::optional<std::string> project;
    const char* answer;
  };
  const Row rows[] = {
      {R"({"language": " ES "})", "am_puck", std::nullopt, "es"},
      {R"({"language": "deu"})", "am_puck", std::nullopt, "deu"},
      {R"({"language": "en"})", "el_hans", "fr", "(English)"},
      {R"({"language": ""})", "el_hans", "fr", "(English)"},
      {R"({"language": "english"})", "am_puck", std::nullopt,
       R"(`language` is a two-letter language code ("es", "de", "ja"), not english)"},
      {R"({"language": "e1"})", "am_puck", std::nullopt,
       R"(`language` is a two-letter language code ("es", "de", "ja"), not e1)"},
      {R"({"language": "ÉS"})", "am_puck", std::nullopt,
       R"(`language` is a two-letter language code ("es", "de", "ja"), not és)"},
      {R"({})", "el_hans", "fr", "de"},
      {R"({"language": 4})", "el_hans", std::nullopt, "de"},
      {R"({})", "el_ann", "fr", "fr"},
      {R"({})", "el_bo", std::nullopt, "(English)"},
      {R"({})", "am_puck", " fr ", "fr"},
      {R"({})", "am_puck", "FR", "(English)"},
      {R"({})", "am_puck", "en", "(English)"},
  };
  for (const Row& row : rows) {
    ToolContext context = voices_context(std::nullopt, "");
    context.project.config.audio.krNarrationLanguage = row.project;
    const auto answer = narration_language_from_input(context, parse(row.input), row.voice);
    EXPECT_EQ(answer ? answer->value_or("(English)") : answer.error(), row.answer) << row.input;
  }
}

}  // namespace
}  // namespace kr::agent
