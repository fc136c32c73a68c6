#include "app/voice_over/take_commands.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "project/timeline/voice_settings.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/voice_over_test_support.hpp"

namespace kr::app {
namespace {

using testing::VoiceOverEditor;

// File played and enhancement of each take, "id=file(enhancement)".
std::string takes_of(VoiceOverEditor& f) {
  std::string text;
  for (const project::VoiceOver& v : f.first_scene().voiceOvers) {
    text += v.id + "=" + v.fileName;
    if (const auto e = project::voice_over_enhanced_file(v)) text += "(" + std::string(*e) + ")";
    text += " ";
  }
  return text;
}

TEST(TakeCommands, UseOriginalRevertsEveryTakeOfTheClickedFileInOneStep) {
  const std::string before = "a=a-clean.wav(clean) a2=a-clean.wav(clean) b=b.wav b2=b2-eric.wav(el_eric) m=m.wav ";
  struct Case {
    const char* clicked;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"a", "a=a.wav a2=a.wav b=b.wav b2=b2-eric.wav(el_eric) m=m.wav "},
      {"a2", "a=a.wav a2=a.wav b=b.wav b2=b2-eric.wav(el_eric) m=m.wav "},
      // Enhanced after its split: its other half plays another file.
      {"b2", "a=a-clean.wav(clean) a2=a-clean.wav(clean) b=b.wav b2=b.wav m=m.wav "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    VoiceOverEditor f;
    ASSERT_EQ(takes_of(f), before);
    use_original_take(f.editor(), c.clicked);
    EXPECT_EQ(takes_of(f), c.after);
    EXPECT_EQ(f.editor().undo_history.size(), 1u);
    EXPECT_EQ(f.editor().notice->text, "Back to the voice-over as recorded");
    EXPECT_FALSE(shows_enhanced_take_row(f.take_of(c.clicked)));
    editor_undo(f.editor());
    EXPECT_EQ(takes_of(f), before);
  }
  VoiceOverEditor f;
  use_original_take(f.editor(), "nobody");
  EXPECT_TRUE(f.editor().undo_history.empty());
}

TEST(TakeCommands, MoveToPlayheadAnchorsAtTheSourceTimeShown) {
  VoiceOverEditor f;
  ASSERT_DOUBLE_EQ(f.take_of("m").sourceStartMs, 5000);
  f.editor().playhead_ms = 10000;  // the scene starts 2 s into the recording
  move_voice_over_to_playhead(f.editor(), "m");
  EXPECT_DOUBLE_EQ(f.take_of("m").sourceStartMs, 12000);
  EXPECT_DOUBLE_EQ(f.take_of("m").voiceoverDurationMs, 1500);
  EXPECT_EQ(f.take_of("m").fileName, "m.wav");
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
  EXPECT_FALSE(f.editor().notice);
  editor_undo(f.editor());
  EXPECT_DOUBLE_EQ(f.take_of("m").sourceStartMs, 5000);

  // Without segments the take goes to the start of the recording.
  f.first_scene().slices.clear();
  f.editor().session.segments = {};
  move_voice_over_to_playhead(f.editor(), "m");
  EXPECT_DOUBLE_EQ(f.take_of("m").sourceStartMs, 0);
}

TEST(TakeCommands, RowLabelsAndTheSplitRule) {
  VoiceOverEditor f;
  project::VoiceOver unknown = f.take_of("a");
  project::voice_over_apply_enhanced(unknown, "x.wav", "el_nobody");
  project::VoiceOver narrated;
  narrated.source = *core::parse_json(R"({"type":"kokoro","voiceId":"af_heart","krEnhanced":"clean"})");
  struct Case {
    const char* what;
    project::VoiceOver take;
    bool shown;
    const char* label;
  };
  const std::vector<Case> cases = {
      {"a known voice", f.take_of("b2"), true, "Re-voiced as Eric"},
      {"cleaned up", f.take_of("a"), true, "Cleaned up"},
      {"an unknown voice", unknown, true, "Cleaned up"},
      {"not enhanced", f.take_of("m"), false, "Cleaned up"},
      {"read by a voice", narrated, false, "Cleaned up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shows_enhanced_take_row(c.take), c.shown);
    EXPECT_EQ(enhanced_take_label(c.take), c.label);
  }
  const engine::VoiceOverPlacement placement{.output_start_ms = 1000, .output_end_ms = 2000};
  EXPECT_FALSE(playhead_inside_take(placement, 999.9));
  EXPECT_TRUE(playhead_inside_take(placement, 1000));
  EXPECT_TRUE(playhead_inside_take(placement, 1999.9));
  EXPECT_FALSE(playhead_inside_take(placement, 2000));
}

}  // namespace
}  // namespace kr::app
