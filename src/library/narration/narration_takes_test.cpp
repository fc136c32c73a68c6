#include "library/narration/narration_takes.hpp"

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"

namespace kr::library {
namespace {

NarrationTake read_take(std::string file, std::optional<std::string> replaces, std::string text = "New words.") {
  return NarrationTake{std::move(file), 2500, std::move(text), "af_heart", std::move(replaces), 700};
}

TEST(NarrationTakes, AddReplaceOrDrop) {
  project::Scene scene;
  project::VoiceOver old;
  old.id = "vo-1";
  old.fileName = "narration-old.wav";
  old.sourceStartMs = 4000;
  old.voiceoverDurationMs = 900;
  old.krFileOffsetMs = 120;
  old.krLayer = 2;
  old.volume = 0.5;
  old.source = core::Json{{"type", "kokoro"}, {"text", "Old."}, {"voiceId", "el_eric"}, {"krOriginal", "a.wav"}};
  scene.voiceOvers.push_back(old);

  const auto changed = apply_narration_takes(
      scene, {read_take("narration-1.wav", "vo-1"), read_take("narration-2.wav", "gone"),
              read_take("narration-3.wav", std::nullopt, "Fresh.")});
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0], "vo-1");
  ASSERT_EQ(scene.voiceOvers.size(), 2u);

  const project::VoiceOver& replaced = scene.voiceOvers[0];
  EXPECT_EQ(replaced.fileName, "narration-1.wav");
  EXPECT_DOUBLE_EQ(replaced.voiceoverDurationMs, 2500);
  EXPECT_DOUBLE_EQ(replaced.krFileOffsetMs, 0);
  EXPECT_DOUBLE_EQ(replaced.sourceStartMs, 4000);  // its place stays
  EXPECT_EQ(replaced.krLayer, 2u);
  EXPECT_DOUBLE_EQ(replaced.volume, 0.5);
  EXPECT_EQ(core::write_json_compact(replaced.source),
            R"({"type":"kokoro","text":"New words.","voiceId":"af_heart"})");

  const project::VoiceOver& added = scene.voiceOvers[1];
  EXPECT_EQ(added.id, changed[1]);
  EXPECT_NE(added.id, "vo-1");
  EXPECT_EQ(added.fileName, "narration-3.wav");
  EXPECT_DOUBLE_EQ(added.sourceStartMs, 700);
  EXPECT_DOUBLE_EQ(added.voiceoverDurationMs, 2500);
  EXPECT_FALSE(added.hideRecording);
  EXPECT_EQ(core::write_json_compact(added.source), R"({"type":"kokoro","text":"Fresh.","voiceId":"af_heart"})");

  // Only takes whose voice-overs are gone: nothing changes.
  EXPECT_TRUE(apply_narration_takes(scene, {read_take("narration-4.wav", "gone")}).empty());
  EXPECT_EQ(scene.voiceOvers.size(), 2u);
}

}  // namespace
}  // namespace kr::library
