#include "app/captions/captions_rules.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "core/testing/file_text.hpp"
#include "platform/fake/dialogs.hpp"
#include "project/editing/voice_overs.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

project::VoiceOver narration_take(std::string id) {
  project::VoiceOver take = project::new_recorded_voice_over(id + ".wav", 0, 1000);
  take.id = std::move(id);
  take.source = core::Json{{"type", "kokoro"}, {"voiceId", "af_heart"}};
  return take;
}

engine::CaptionLine one_line() {
  engine::CaptionLine line;
  line.words.push_back(engine::CaptionWord{"Hello", 500, 900});
  line.start_ms = 500;
  line.end_ms = 900;
  return line;
}

class CaptionsRules : public ::testing::Test {
 protected:
  EditorState& editor() { return shell.editor(); }
  project::CaptionsConfig& captions() { return editor().session.package.project.config.captions; }
  // Takes the microphone's sessions away (the recorder stays).
  void drop_microphone() {
    for (auto& recorder : editor().session.package.recording->recorders) {
      if (recorder.type == "microphone") recorder.sessions.clear();
    }
  }
  testing::EditorApp shell;
};

TEST_F(CaptionsRules, WhatTheTabOffers) {
  ASSERT_TRUE(editor().session.package.recording);
  EXPECT_EQ(captions_view(editor()).offer, CaptionsOffer::Transcribe) << "the fixture's microphone";
  drop_microphone();
  auto& takes = editor().session.package.project.scenes.front().voiceOvers;
  takes.clear();
  EXPECT_EQ(captions_view(editor()).offer, CaptionsOffer::Nothing);
  takes.push_back(narration_take("n1"));
  EXPECT_EQ(captions_view(editor()).offer, CaptionsOffer::NarrationOnly);
  EXPECT_FALSE(captions_view(editor()).has_captions);
  editor().session.captions.lines.push_back(one_line());
  EXPECT_TRUE(captions_view(editor()).has_captions);
  EXPECT_EQ(captions_view(editor()).offer, CaptionsOffer::NarrationOnly);
  project::VoiceOver recorded = project::new_recorded_voice_over("mine.wav", 0, 1000);
  recorded.id = "recorded";
  takes.push_back(recorded);
  EXPECT_EQ(captions_view(editor()).offer, CaptionsOffer::Transcribe);
}

TEST_F(CaptionsRules, StyleChoicesShowAndWrite) {
  project::CaptionsConfig c = project::default_captions_config();
  c.font = "sans-serif";
  c.color = "#ffffff";
  pick_caption_style(c, 1);
  EXPECT_EQ(caption_style_choice(c), 1u);
  EXPECT_EQ(c.font, "heavy");
  EXPECT_EQ(c.position01.y, 0.5);
  pick_caption_style(c, 0);
  EXPECT_FALSE(c.krStyle);
  EXPECT_EQ(c.font, "sans-serif");
  EXPECT_EQ(c.color, "#ffffff");
  EXPECT_EQ(c.position01.x, 0.5);
  EXPECT_EQ(c.position01.y, 0.5);
  EXPECT_EQ(c.wordsReveal, "line-by-line");

  pick_caption_color(c, 1);
  EXPECT_EQ(c.color, "#000000");
  EXPECT_EQ(c.backgroundColor, "#ffffff");
  EXPECT_EQ(caption_color_choice(c), 1u);
  c.color = "#000001";
  EXPECT_EQ(caption_color_choice(c), 0u);

  struct Highlight {
    std::optional<std::string> stored;
    std::size_t shown;
  };
  for (const Highlight& h : {Highlight{std::nullopt, 0}, Highlight{"#ffd60a", 1}, Highlight{"#FFD60A", 0},
                             Highlight{"#0a84ff", 3}}) {
    c.krHighlightColor = h.stored;
    EXPECT_EQ(highlight_color_choice(c), h.shown) << h.stored.value_or("none");
  }
  pick_highlight_as(c, 1);
  EXPECT_EQ(c.krHighlightBox, true);
  pick_highlight_as(c, 0);
  EXPECT_FALSE(c.krHighlightBox);

  struct Position {
    double y;
    std::size_t shown;
  };
  for (const Position& p : {Position{0.009, 0}, Position{0.495, 1}, Position{0.3, 2}, Position{1, 2}}) {
    c.position01.y = p.y;
    EXPECT_EQ(caption_position_choice(c), p.shown) << p.y;
  }
  c.wordsReveal = "Word-by-word";
  EXPECT_FALSE(line_growth_shown(c));
  pick_word_reveal(c, 1);
  EXPECT_TRUE(line_growth_shown(c));
  c.lineGrowth = "unknown";
  EXPECT_EQ(line_growth_choice(c), 0u);
  pick_line_growth(c, 2);
  EXPECT_EQ(c.lineGrowth, "centered");
  c.wordEntrance = "spin";
  EXPECT_EQ(word_animation_choice(c), 0u);
  c.font = "mono";
  EXPECT_EQ(caption_font_choice(c), 3u);
}

TEST_F(CaptionsRules, TheExportFormatFollowsTheChosenName) {
  editor().session.captions.lines = {one_line()};
  struct Case {
    const char* name;
    bool vtt;
  };
  for (const Case& c : {Case{"a.VTT", true}, Case{"a.vtt", true}, Case{"a.srt", false}, Case{"a.txt", false},
                        Case{"captions", false}, Case{".vtt", false}, Case{"a.vtt2", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(caption_export_is_vtt(c.name), c.vtt);
    platform::FakeDialogs dialogs;
    const fs::path target = shell.folder / c.name;
    dialogs.answers.push_back(std::optional<fs::path>(target));
    const std::size_t steps = editor().undo_history.size();
    export_captions(editor(), dialogs);
    ASSERT_EQ(dialogs.save_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.save_dialogs[0].default_name, "Test.srt");
    ASSERT_EQ(dialogs.save_dialogs[0].filters.size(), 2u);
    EXPECT_EQ(dialogs.save_dialogs[0].filters[1].name, "WebVTT");
    const std::string text = test::read_text(target);
    EXPECT_EQ(text.starts_with("WEBVTT"), c.vtt) << text;
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    ASSERT_TRUE(editor().notice);
    EXPECT_EQ(editor().notice->text, std::string("Saved ") + c.name);
    EXPECT_EQ(editor().undo_history.size(), steps);
  }
}

TEST_F(CaptionsRules, AnExportThatCannotWriteSaysSoAndACancelDoesNothing) {
  editor().session.captions.lines = {one_line()};
  platform::FakeDialogs dialogs;
  export_captions(editor(), dialogs);  // no answer: cancelled
  EXPECT_FALSE(editor().notice);
  // A folder where the file must go.
  const fs::path folder = shell.folder / "taken.srt";
  fs::create_directories(folder / "inside");
  dialogs.answers.push_back(std::optional<fs::path>(folder));
  export_captions(editor(), dialogs);
  ASSERT_TRUE(editor().notice);
  EXPECT_TRUE(editor().notice->text.starts_with("Could not save captions: ")) << editor().notice->text;
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

}  // namespace
}  // namespace kr::app
