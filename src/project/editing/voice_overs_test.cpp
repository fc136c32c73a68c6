#include "project/editing/voice_overs.hpp"

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

TEST(NewRecordedVoiceOver, WritesTheTakeWithoutItsZeroExtensionsAndEachCallHasItsOwnId) {
  const VoiceOver first = new_recorded_voice_over("voiceover-1.wav", 1250.5, 3000);
  const VoiceOver second = new_recorded_voice_over("voiceover-1.wav", 1250.5, 3000);
  EXPECT_EQ(first.id.size(), 10u);
  EXPECT_NE(first.id, second.id);
  EXPECT_TRUE(first.extra.empty());
  EXPECT_EQ(testing::compact(serialize_voice_over(first)),
            testing::canonical(R"({"id": ")" + first.id + R"(", "sourceStartMs": 1250.5,
              "voiceoverDurationMs": 3000.0, "isDisabled": false, "fileName": "voiceover-1.wav",
              "timeScale": 1.0, "volume": 1.0, "source": {"type": "microphone"},
              "attachMode": "first-frame", "hideRecording": false})"));
}

}  // namespace
}  // namespace kr::project
