// Voice-over takes on a 13-second recording whose scene starts 2 s into it
// (output 0 to 11 s shows source 2 to 13 s), recorded from a fake microphone
// whose captured samples and counters the tests set directly (how the
// capture counts them is the audio library's own test).

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/voice_over/voice_over_takes.hpp"
#include "app/testing/voice_over_test_support.hpp"
#include "platform/fake/audio_devices.hpp"
#include "platform/fake/audio_streams.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using platform::AudioSource;
using platform::DeviceFormat;
using platform::SampleFormat;

struct FakeMicrophones {
  platform::fake::FakeAudioDeviceService devices;
  platform::fake::FakeAudioStreamService streams;
  recording::AudioServices services{devices, streams};

  FakeMicrophones() {
    devices.devices.sources = {
        AudioSource{"usb-a", "USB Mic", false, "", DeviceFormat{SampleFormat::Signed16, "s16le", 48000, 2}},
        AudioSource{"built-in", "Built-in Mic", false, "", DeviceFormat{SampleFormat::Float32, "float32le", 48000, 1}},
    };
    devices.devices.default_source = "built-in";
  }
};

class VoiceOverTakes : public ::testing::Test {
 protected:
  EditorState& editor() { return fixture.editor(); }
  std::string notice() { return editor().notice ? editor().notice->text : ""; }
  float volume() {
    std::lock_guard lock(editor().audio.player->mutex);
    return editor().audio.player->state.volume;
  }
  bool player_playing() {
    std::lock_guard lock(editor().audio.player->mutex);
    return editor().audio.player->state.playing;
  }
  // What the running take has captured.
  void captured(std::size_t samples, std::uint32_t voiced, std::uint32_t clipped) {
    audio::TakeCaptureCell& cell = *editor().voice_over_take->capture;
    std::lock_guard lock(cell.mutex);
    cell.capture.samples.assign(samples, 0.1f);
    cell.capture.voiced_windows = voiced;
    cell.capture.clipped_samples = clipped;
  }
  std::size_t takes_on_disk() {
    const fs::path folder = editor().package_path() / "voiceovers";
    if (!fs::exists(folder)) return 0;
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().extension() == ".wav";
    return n;
  }

  testing::VoiceOverEditor fixture;
  FakeMicrophones microphones;
};

TEST_F(VoiceOverTakes, AStartRecordsFromThePlayheadOrFromZeroNearTheEnd) {
  struct Case {
    double playhead;
    double starts_at;
    double anchor;
  };
  // The timeline ends at 11 s; output t shows source t + 2 s.
  for (const Case c : {Case{10600, 0, 2000}, Case{10400, 10400, 12400}, Case{11000, 0, 2000}, Case{3000, 3000, 5000}}) {
    SCOPED_TRACE(c.playhead);
    editor().playhead_ms = c.playhead;
    start_voice_over_recording(editor(), microphones.services);
    ASSERT_TRUE(editor().voice_over_take) << notice();
    EXPECT_EQ(editor().voice_over_take->anchor_ms, c.anchor);
    EXPECT_EQ(editor().playhead_ms, c.starts_at);
    EXPECT_TRUE(editor().voice_over_window_open);
    EXPECT_TRUE(editor().playing);
    EXPECT_TRUE(player_playing());
    EXPECT_EQ(volume(), 0.0f) << "the project is silent while the microphone listens";
    EXPECT_EQ(notice(), "Recording voice-over from System default (Built-in Mic)");
    EXPECT_EQ(microphones.streams.streams().back()->device, "built-in");
    add_voice_over_take(editor());  // empty: too short
    EXPECT_EQ(volume(), 1.0f);
    EXPECT_FALSE(editor().playing);
  }
}

TEST_F(VoiceOverTakes, NothingStartsBesideAnExportOrATakeAndAFailedMicrophoneChangesNothing) {
  editor().playhead_ms = 3000;
  editor().export_panel.outcome = ExportFailed{"The export failed."};
  start_voice_over_recording(editor(), microphones.services);
  EXPECT_FALSE(editor().voice_over_take);
  EXPECT_EQ(notice(), "");
  editor().export_panel.outcome = ExportOutcomeNone{};

  start_voice_over_recording(editor(), microphones.services);
  ASSERT_TRUE(editor().voice_over_take);
  start_voice_over_recording(editor(), microphones.services);
  EXPECT_EQ(microphones.streams.streams().size(), 1u) << "a second start opens nothing";
  add_voice_over_take(editor());

  microphones.devices.devices.sources.clear();
  microphones.devices.devices.default_source.clear();
  editor().voice_over_window_open = false;
  editor().playhead_ms = 3000;
  start_voice_over_recording(editor(), microphones.services);
  EXPECT_FALSE(editor().voice_over_take);
  EXPECT_EQ(notice(), "Could not start the microphone: no microphone found");
  EXPECT_FALSE(editor().playing);
  EXPECT_FALSE(editor().voice_over_window_open);
  EXPECT_EQ(editor().playhead_ms, 3000);
}

TEST_F(VoiceOverTakes, AnEmptyTimelineRecordsFromZeroAtSourceZero) {
  fixture.first_scene().slices.clear();
  editor_after_edit(editor());
  ASSERT_TRUE(editor().session.segments.empty());
  editor().playhead_ms = 1500;
  start_voice_over_recording(editor(), microphones.services);
  ASSERT_TRUE(editor().voice_over_take) << notice();
  EXPECT_EQ(editor().playhead_ms, 0);
  EXPECT_EQ(editor().voice_over_take->anchor_ms, 0);
}

TEST_F(VoiceOverTakes, AnEndedTakeIsJudgedAndKeptAsOneUndoStep) {
  const std::string silent = kept_take_notice(true, false, "USB Mic");
  const std::string distorted = kept_take_notice(false, true, "USB Mic");
  ASSERT_EQ(silent.rfind("Voice-over is silent: USB Mic sent no voice", 0), 0u) << silent;
  ASSERT_EQ(distorted.rfind("Added voice-over, but it is distorted: USB Mic was too loud", 0), 0u) << distorted;
  struct Case {
    const char* what;
    std::size_t samples;  // at 48 kHz
    std::uint32_t voiced;
    std::uint32_t clipped;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"exactly 300 ms", 14400, 4, 0, "Added voice-over"},
      {"299.9 ms", 14395, 4, 0, "Voice-over too short: discarded"},
      {"3 voiced windows", 48000, 3, 0, silent},
      {"15 clipped samples", 48000, 4, 15, "Added voice-over"},
      {"16 clipped samples", 48000, 4, 16, distorted},
      {"silent and distorted", 48000, 3, 16, silent},
  };
  const audio::MicrophoneInfo usb{"usb-a", "USB Mic", false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor().chosen_microphone = usb;
    editor().playhead_ms = 3000;
    editor().undo_history.clear();
    const std::size_t takes = fixture.first_scene().voiceOvers.size();
    const std::size_t files = takes_on_disk();
    start_voice_over_recording(editor(), microphones.services);
    ASSERT_TRUE(editor().voice_over_take) << notice();
    captured(c.samples, c.voiced, c.clipped);
    add_voice_over_take(editor());
    EXPECT_EQ(notice(), c.notice);
    EXPECT_FALSE(editor().voice_over_take);
    EXPECT_EQ(volume(), 1.0f);
    EXPECT_FALSE(player_playing());
    const bool kept = c.samples >= 14400;
    ASSERT_EQ(fixture.first_scene().voiceOvers.size(), takes + (kept ? 1 : 0));
    EXPECT_EQ(takes_on_disk(), files + (kept ? 1 : 0));
    EXPECT_EQ(editor().undo_history.size(), kept ? 1u : 0u);
    if (!kept) continue;
    const project::VoiceOver& added = fixture.first_scene().voiceOvers.back();
    EXPECT_EQ(added.sourceStartMs, 5000);
    EXPECT_DOUBLE_EQ(added.voiceoverDurationMs, static_cast<double>(c.samples) * 1000.0 / 48000.0);
    EXPECT_EQ(editor().selected_voice_over, added.id);
    const fs::path file = editor().package_path() / "voiceovers" / added.fileName;
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(fs::file_size(file), 44 + 2 * c.samples) << "16-bit mono";

    editor_undo(editor());
    EXPECT_EQ(fixture.first_scene().voiceOvers.size(), takes);
    EXPECT_TRUE(fs::is_regular_file(file)) << "undo keeps the file";
  }
}

TEST_F(VoiceOverTakes, ATakeEndsWhenPlaybackStopsAndNamesTheChosenMicrophoneWhenItIsGone) {
  editor().chosen_microphone = audio::MicrophoneInfo{"unplugged", "Old Mic", false};
  editor().playhead_ms = 3000;
  start_voice_over_recording(editor(), microphones.services);
  ASSERT_TRUE(editor().voice_over_take) << notice();
  EXPECT_EQ(microphones.streams.streams().back()->device, "built-in") << "the default input records";
  EXPECT_EQ(notice(), "Recording voice-over from Old Mic");
  captured(48000, 4, 0);

  EXPECT_EQ(toggle_playback(editor()), PlaybackToggle::TakeToEnd);
  end_voice_over_take_if_stopped(editor());
  EXPECT_TRUE(editor().voice_over_take) << "still playing";
  editor().playing = false;  // playback reached the end, or was paused
  end_voice_over_take_if_stopped(editor());
  EXPECT_FALSE(editor().voice_over_take);
  EXPECT_EQ(notice(), "Added voice-over");
  EXPECT_EQ(fixture.first_scene().voiceOvers.back().sourceStartMs, 5000);
}

TEST_F(VoiceOverTakes, ATakeIntoADeletedPackageCreatesNothing) {
  editor().playhead_ms = 3000;
  start_voice_over_recording(editor(), microphones.services);
  ASSERT_TRUE(editor().voice_over_take) << notice();
  captured(48000, 4, 0);
  const std::size_t takes = fixture.first_scene().voiceOvers.size();
  const fs::path package = editor().package_path();
  fs::remove_all(package);
  add_voice_over_take(editor());
  EXPECT_EQ(notice(), "Could not save the voice-over: the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package));
  EXPECT_EQ(fixture.first_scene().voiceOvers.size(), takes);
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_FALSE(editor().playing);
}

}  // namespace
}  // namespace kr::app
