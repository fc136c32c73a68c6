// The own-voice form in a real window on the test's X server, driven as a
// user does with xdotool, recording from the test sound server's pipe
// microphone: opened by KR_MY_VOICE_FORM, the bars move with the fed
// syllables, Record then Stop after about 12 s lists "Recording 1" of about
// 0:12 with the total bar in accent, ticking the consent leaves nothing
// missing before "Make my voice", and a muted source shows its silent line
// once 2 s have passed. Read off the screen ("screenshots/my-voice-*.png").

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/my_voice_form.hpp"
#include "audio/wav_writer.hpp"
#include "core/files.hpp"
#include "library/voices/my_voice.hpp"
#include "app/sidebar/my_voice_rules.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "recording/testing/pipe_microphone.hpp"
#include "studio/testing/sidebar_live_support.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::IdPart;
using Clock = std::chrono::steady_clock;

// Speech-like bursts on the pipe: syllables of 180 to 300 ms with short
// gaps, for `length` from now.
void speak(recording::test::PipeMicrophone& microphone, std::chrono::milliseconds length) {
  const auto start = Clock::now();
  auto at = start;
  int n = 0;
  while (at < start + length) {
    const auto syllable = std::chrono::milliseconds(180 + 40 * (n % 4));
    microphone.tone(at, syllable);
    at += syllable + std::chrono::milliseconds(70 + 30 * (n % 3));
    ++n;
  }
}

class MyVoiceFormLive : public ::testing::Test {
 protected:
  void shoot(const char* name) { live.shoot(name); }
  ::testing::AssertionResult click(std::initializer_list<IdPart> path) { return live.click(path); }
  bool frames_until(const std::function<bool()>& done) { return live.frames_until(done); }
  // Frames until the take has run for `length`.
  bool record_for(std::chrono::milliseconds length) {
    const auto& take = editor().my_voice.take;
    if (!take) return false;
    const auto started = take->started_at;
    const auto deadline = Clock::now() + length + 10s;
    while (Clock::now() < started + length && Clock::now() < deadline) live.frame();
    return Clock::now() >= started + length;
  }

  app::EditorState& editor() { return fx->editor(); }
  std::unique_ptr<testing::SidebarFixture> fx;
  testing::SidebarLiveWindow live;
};

TEST_F(MyVoiceFormLive, ARecordedTakeIsListedAndAMutedSourceIsCalledSilent) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  test::ScopedEnv form_env("KR_MY_VOICE_FORM", "1");
  fx = std::make_unique<testing::SidebarFixture>();
  test::ScopedUserFolders users(fs::path(fx->folder / "user"));
  ASSERT_TRUE(editor().my_voice.open) << "KR_MY_VOICE_FORM opens the form";
  editor().sidebar_section = app::SidebarSection::Narration;
  editor().chosen_microphone = audio::MicrophoneInfo{"kr_pipe", "Pipe", false};
  auto microphone = std::make_unique<recording::test::PipeMicrophone>(services.pulse_pipe);
  ASSERT_TRUE(microphone->ok());
  speak(*microphone, 5s);

  test::ScopedEnv display("DISPLAY", services.display);
  ASSERT_TRUE(live.open(services.display, editor()));

  // The meter on the pipe moves the bars.
  app::MyVoiceState& form = editor().my_voice;
  ASSERT_TRUE(frames_until([&] {
    return std::any_of(form.level_history.begin(), form.level_history.end(), [](float v) { return v > 0.5f; });
  })) << "the bars never moved";
  ASSERT_TRUE(form.meter);
  shoot("my-voice-form");

  const std::initializer_list<IdPart> record = {"narration-panel", "my-voice-panel", "my-voice-recorder", "Record"};
  ASSERT_TRUE(click(record));
  ASSERT_TRUE(frames_until([&] { return form.take.has_value(); })) << form.message.value_or("no take");
  // A feed of its own for the take's stream.
  microphone.reset();
  microphone = std::make_unique<recording::test::PipeMicrophone>(services.pulse_pipe);
  speak(*microphone, 14s);
  const auto spoken_until = Clock::now() + 14s;
  {
    const auto voiced = [&] {
      std::lock_guard lock(form.take->capture->mutex);
      return form.take->capture->capture.voiced_windows;
    };
    ASSERT_TRUE(frames_until([&] { return voiced() >= 4; })) << "the take hears nothing";
  }
  EXPECT_FALSE(form.meter) << "the meter gives the device to the take";
  ASSERT_TRUE(record_for(6s));
  shoot("my-voice-recording");
  ASSERT_TRUE(record_for(12s));
  // The take lasts until the Stop click reaches the form, which on a busy
  // machine can be a good while after it is sent: its length is bounded by
  // the send and the moment the take is gone, give or take the capture's
  // start-up and buffering.
  const auto take_started = form.take->started_at;
  const auto stop_sent = Clock::now();
  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "my-voice-recorder", "Stop"}));
  ASSERT_TRUE(frames_until([&] { return !form.take.has_value(); }));
  const auto take_gone = Clock::now();
  ASSERT_EQ(form.recordings.size(), 1u) << form.message.value_or("");
  EXPECT_FALSE(form.message) << *form.message;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  EXPECT_GE(form.recordings[0].duration_ms, ms(stop_sent - take_started) - 800);
  EXPECT_LE(form.recordings[0].duration_ms, ms(take_gone - take_started) + 800);
  const auto entries = app::recording_entries(editor());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].label, "Recording 1");
  const double total = app::chosen_total_ms(entries, form.chosen);
  EXPECT_GE(total, app::kShortestVoiceMs) << "the total bar is in accent";

  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "my-voice-recorder", IdPart::address(&form.consent),
                     "round-checkbox"}));
  ASSERT_TRUE(frames_until([&] { return form.consent; }));
  EXPECT_FALSE(app::missing_steps_text(false, total, form.consent)) << "Make my voice is enabled";
  EXPECT_FALSE(app::make_my_voice_blocker(false, form.consent, total));
  shoot("my-voice-recorded");

  // The source goes quiet once the planned syllables end: after 2 s of a
  // take the silent line shows.
  ASSERT_TRUE(frames_until([&] { return Clock::now() > spoken_until + 200ms; }));
  ASSERT_TRUE(click(record));
  ASSERT_TRUE(frames_until([&] { return form.take.has_value(); }));
  ASSERT_TRUE(record_for(1500ms));
  EXPECT_FALSE(app::take_flags(*form.take, Clock::now()).silent) << "never in the first 2 s";
  ASSERT_TRUE(record_for(2500ms));
  ASSERT_TRUE(frames_until([&] { return app::take_flags(*form.take, Clock::now()).silent; }));
  shoot("my-voice-silent");
  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "my-voice-recorder", "Stop"}));
  ASSERT_TRUE(frames_until([&] { return !form.take.has_value(); }));

  // Cancel shows the list again; with an own voice as the narration voice
  // its row and info line show under the chips.
  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "my-voice-recorder", "Cancel"}));
  ASSERT_TRUE(frames_until([&] { return !form.open; }));
  const fs::path voice = *library::my_voices_folder() / "ann";
  fs::create_directories(voice);
  ASSERT_TRUE(audio::save_wav_file(voice / "reference.wav", 24000, std::vector<float>(24000 * 21, 0.1f)));
  ASSERT_TRUE(
      core::atomic_write(voice / "voice.json", R"({"name":"Ann","seconds":21,"createdAt":"2025-01-01T00:00:00Z"})"));
  editor().session.package.project.config.audio.krNarrationVoice = "my_voice:ann";
  ImGui::SetScrollY(testing::inspector_window(), 0);
  ASSERT_TRUE(frames_until([&] { return !library::list_my_voices().empty(); }));
  for (int i = 0; i < 3; ++i) live.frame();
  shoot("my-voice-list");
}

}  // namespace
}  // namespace kr::studio
