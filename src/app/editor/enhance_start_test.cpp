#include "app/editor/enhance_start.hpp"

#include <gtest/gtest.h>

#include "app/testing/editor_app_test_support.hpp"
#include "core/jobs.hpp"
#include "library/voices/enhance.hpp"
#include "project/timeline/voice_settings.hpp"

namespace kr::app {
namespace {

project::VoiceOver take_of(std::string id, std::optional<std::string> enhanced) {
  project::VoiceOver take;
  take.id = std::move(id);
  take.fileName = "voiceover-1.wav";
  take.source = core::Json::object();
  if (enhanced) project::voice_over_apply_enhanced(take.fileName, take.source, "voiceover-1-e.wav", *enhanced);
  return take;
}

TEST(EnhanceStart, AlreadyAndTheButtonText) {
  speech::CloudVoiceCatalogue catalogue;
  const std::string known = speech::cloud_voice_list(catalogue)->front()->id;
  const std::string known_name = speech::cloud_voice_list(catalogue)->front()->name;
  struct Case {
    std::optional<std::string> enhanced;
    std::optional<std::string> voice;
    bool already;
  };
  const std::vector<Case> cases = {{"clean", std::nullopt, true},
                                   {"clean", known, false},
                                   {known, known, true},
                                   {std::nullopt, std::nullopt, false},
                                   {known, std::nullopt, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(enhance_already(take_of("v", c.enhanced), c.voice), c.already)
        << c.enhanced.value_or("-") << " / " << c.voice.value_or("clean");
  }
  EXPECT_EQ(enhance_button_text(std::nullopt, catalogue), "Clean up voice-over");
  EXPECT_EQ(enhance_button_text(known, catalogue), "Re-voice as " + known_name);
  EXPECT_EQ(enhance_button_text("el_nobody", catalogue), "Re-voice as this voice");
}

TEST(EnhanceStart, StartsNothingForAGoneTakeOrWhileOneRuns) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  editor.session.package.project.scenes.front().voiceOvers.push_back(take_of("v1", std::nullopt));
  editor.enhance_error = std::pair<std::string, std::string>("v1", "earlier");
  EXPECT_FALSE(start_enhance(editor, "gone", std::nullopt));
  EXPECT_FALSE(editor.enhance);
  EXPECT_TRUE(editor.enhance_error) << "nothing changes";

  auto [tx, rx] = core::make_channel<library::EnhanceMessage>();
  editor.enhance = library::EnhanceHandle{std::move(rx), core::CancelFlag()};
  EXPECT_FALSE(start_enhance(editor, "v1", std::nullopt));
  EXPECT_FALSE(editor.enhancing_voice_over);
}

}  // namespace
}  // namespace kr::app
