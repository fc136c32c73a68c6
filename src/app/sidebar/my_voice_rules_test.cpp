#include "app/sidebar/my_voice_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/meter_keeper.hpp"
#include "app/editor/my_voice_form.hpp"
#include "core/json/json.hpp"
#include "library/voices/voice_test_support.hpp"
#include "speech/cloud_voices.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

library::MyVoiceJob running_job() {
  library::MyVoiceJob job;
  auto [sender, receiver] = core::make_channel<library::MyVoiceJobMessage>();
  job.receiver.emplace(std::move(receiver));
  job.stage = 0;
  return job;
}

TEST(MyVoiceStatusLine, ProgressOfEachStage) {
  struct Case {
    const char* what;
    std::uint8_t stage;
    std::optional<library::MyVoiceModelDownload> download;
    std::optional<float> preparing;
    double fraction;
    const char* text;
  };
  const library::MyVoiceModelDownload half{0, 640'000'000, 1'280'000'000};
  const library::MyVoiceModelDownload no_total{0, 5, 0};
  const std::vector<Case> cases = {
      {"no download yet", 0, std::nullopt, std::nullopt, 0,
       "Making your voice\xE2\x80\xA6 0% \xC2\xB7 getting the voice model ready"},
      {"downloading", 0, half, std::nullopt, 0.35,
       "Making your voice\xE2\x80\xA6 35% \xC2\xB7 downloading the voice model (once, about 1.3 GB)"},
      {"a total of 0", 0, no_total, std::nullopt, 3.5,
       "Making your voice\xE2\x80\xA6 350% \xC2\xB7 downloading the voice model (once, about 0.0 GB)"},
      {"loading without download", 1, std::nullopt, std::nullopt, 0.1,
       "Making your voice\xE2\x80\xA6 10% \xC2\xB7 loading the voice model"},
      {"loading after download", 1, half, std::nullopt, 0.73,
       "Making your voice\xE2\x80\xA6 73% \xC2\xB7 loading the voice model"},
      {"preparing half", 1, std::nullopt, 0.5f, 0.55,
       "Making your voice\xE2\x80\xA6 55% \xC2\xB7 getting your voice ready"},
      {"preparing after download", 1, half, 1.0f, 1.0,
       "Making your voice\xE2\x80\xA6 100% \xC2\xB7 getting your voice ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    library::MyVoiceJob job = running_job();
    job.stage = c.stage;
    job.download = c.download;
    job.preview_fraction = c.preparing;
    const auto progress = making_progress(job);
    ASSERT_TRUE(progress);
    EXPECT_NEAR(progress->fraction, c.fraction, 1e-6);
    EXPECT_EQ(progress->text, c.text);
  }
  EXPECT_FALSE(making_progress(library::MyVoiceJob{}));
}

TEST(MyVoiceStatusLine, TheFinishedStageIsNotBusyButStillShowsItsLine) {
  MyVoiceState form;
  EXPECT_FALSE(my_voice_busy(form));
  form.job = running_job();
  EXPECT_TRUE(my_voice_busy(form));
  form.job.stage = kMakingDoneStage;
  EXPECT_FALSE(my_voice_busy(form));
  EXPECT_TRUE(making_progress(form.job));
}

TEST(MyVoicePanel, SelectedVoice) {
  const std::vector<library::MyVoice> voices = {{"my_voice:a", "Ann"}, {"my_voice:b", "Bea"}};
  EXPECT_EQ(selected_own_voice(voices, "my_voice"), 0u);
  EXPECT_EQ(selected_own_voice(voices, "my_voice:b"), 1u);
  EXPECT_EQ(selected_own_voice(voices, "my_voice:gone"), std::nullopt);
  EXPECT_EQ(selected_own_voice(voices, "am_puck"), std::nullopt);
  EXPECT_EQ(selected_own_voice({}, "my_voice"), std::nullopt);
}

TEST(MyVoicePanel, RenameKeepsFortyCharactersAndFollowsTheStudioVoiceOfItsSource) {
  library::testing::VoiceFolders f;
  f.add_voice("a", R"({"name":"Ann","createdAt":"2025-01-01T00:00:00Z"})");
  f.add_voice("b", R"({"name":"Bea","createdAt":"2025-01-02T00:00:00Z"})");
  library::save_studio_voice("my_voice:a", "Ann");
  speech::set_cloned_cloud_voice("Ann", f.catalogue);
  MyVoiceState form;
  library::StudioVoiceJob studio;
  form.making_error = "from before";

  const std::string long_name(45, 'x');
  rename_own_voice(form, studio, "my_voice:b", long_name, f.backend);
  EXPECT_FALSE(form.making_error);
  EXPECT_EQ(library::read_my_voice("my_voice:b")->name, std::string(40, 'x'));
  EXPECT_EQ(library::load_studio_voice_name(), "Ann") << "another voice's rename leaves the studio voice";

  rename_own_voice(form, studio, "my_voice:b", "   ", f.backend);
  EXPECT_EQ(library::read_my_voice("my_voice:b")->name, "My voice");

  rename_own_voice(form, studio, "my_voice:a", "  Annie ", f.backend);
  EXPECT_EQ(library::read_my_voice("my_voice:a")->name, "Annie");
  EXPECT_EQ(library::load_studio_voice_name(), "Annie");
  ASSERT_TRUE(speech::cloned_cloud_voice(f.catalogue));
  EXPECT_EQ(speech::cloned_cloud_voice(f.catalogue)->name, "Annie");
  EXPECT_FALSE(studio.last_error);

  // A voice that vanished keeps nothing quiet.
  rename_own_voice(form, studio, "my_voice:gone", "Zed", f.backend);
  EXPECT_EQ(form.making_error, "Could not rename your voice.");
}

TEST(MyVoiceRecorder, LevelsHistoryAndBars) {
  EXPECT_NEAR(meter_bar_level(0.00316228f), 0.0f, 1e-5);  // -50 dB
  EXPECT_FLOAT_EQ(meter_bar_level(1.0f), 1.0f);         // 0 dB
  EXPECT_NEAR(meter_bar_level(0.0316228f), 0.4f, 1e-5);  // -30 dB
  EXPECT_FLOAT_EQ(meter_bar_level(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(meter_bar_level(4.0f), 1.0f);

  MyVoiceState form;
  const auto t0 = std::chrono::steady_clock::now();
  sample_recorder_level(form, 0.1f, t0);
  sample_recorder_level(form, 0.9f, t0 + milliseconds(49));  // too soon
  sample_recorder_level(form, 0.2f, t0 + milliseconds(50));
  EXPECT_EQ(form.level_history, (std::vector<float>{0.1f, 0.2f}));
  for (int i = 0; i < 60; ++i) sample_recorder_level(form, float(i) / 100, t0 + milliseconds(100 + 50 * i));
  ASSERT_EQ(form.level_history.size(), kLevelHistoryLength);
  EXPECT_FLOAT_EQ(form.level_history.back(), 0.59f);
  EXPECT_FLOAT_EQ(form.level_history.front(), 0.12f);

  const std::vector<float> five = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  const auto bars = level_bar_values(five);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(bars[i], 0.0f) << i;
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(bars[9 + i], five[i]) << i;
  const auto newest = level_bar_values(form.level_history);
  EXPECT_FLOAT_EQ(newest.back(), 0.59f);
  EXPECT_FLOAT_EQ(newest.front(), 0.46f);
}

TEST(MyVoiceRecorder, TakeFlagsAndStatusLine) {
  const auto t0 = std::chrono::steady_clock::now();
  struct Case {
    const char* what;
    milliseconds elapsed;
    std::uint32_t voiced;
    std::optional<milliseconds> clip_ago;
    bool silent;
    bool too_loud;
  };
  const std::vector<Case> cases = {
      {"silent in the first 2 s", milliseconds(2000), 0, std::nullopt, false, false},
      {"silent after 2 s", milliseconds(2001), 3, std::nullopt, true, false},
      {"voiced after 2 s", milliseconds(5000), 4, std::nullopt, false, false},
      {"just clipped", milliseconds(500), 10, milliseconds(0), false, true},
      {"clipped 1.499 s ago", milliseconds(3000), 10, milliseconds(1499), false, true},
      {"clipped 1.5 s ago", milliseconds(3000), 10, milliseconds(1500), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto now = t0 + c.elapsed;
    std::optional<SteadyTime> clip;
    if (c.clip_ago) clip = now - *c.clip_ago;
    const TakeFlags flags = take_flags(t0, c.voiced, clip, now);
    EXPECT_EQ(flags.silent, c.silent);
    EXPECT_EQ(flags.too_loud, c.too_loud);
  }

  struct Line {
    TakeFlags flags;
    bool recording;
    const char* microphone;
    const char* text;
    bool error;
  };
  const std::vector<Line> lines = {
      {{true, true}, true, "Mic", "Too loud: lower the microphone's input volume, or move back from it.", true},
      {{true, false}, true, "Mic", "No sound from Mic: is it muted, or used by a call?", true},
      {{}, false, "USB (unplugged)", "Nothing is plugged into this microphone. Choose the one you talk into above.",
       true},
      {{}, true, "USB (unplugged)", "Talk normally, then press Stop at the end.", false},
      {{}, false, "Mic", "The bars should move when you talk.", false},
  };
  for (const Line& l : lines) {
    const RecorderLine line = recorder_status_line(l.flags, l.recording, l.microphone);
    EXPECT_EQ(line.text, l.text);
    EXPECT_EQ(line.error, l.error) << l.text;
  }
}

TEST(MyVoiceRecorder, AFailedMeterIsTriedAgainAtMostOnceASecond) {
  std::optional<audio::LevelMeter> meter;
  MeterKeeper keeper;
  std::vector<std::string> tried;
  const MeterOpener fails = [&](std::string_view key) {
    tried.emplace_back(key);
    return std::optional<audio::LevelMeter>{};
  };
  for (int frame = 0; frame < 120; ++frame) keep_meter_open(meter, keeper, "default", frame / 60.0, fails);
  EXPECT_EQ(tried, (std::vector<std::string>{"default", "default"})) << "two seconds of frames, two tries";
  keep_meter_open(meter, keeper, "usb", 2.01, fails);
  EXPECT_EQ(tried.back(), "usb") << "another device is tried at once";

  const MeterOpener opens = [&](std::string_view key) {
    tried.emplace_back(key);
    audio::LevelMeter opened;
    opened.device_key = std::string(key);
    return std::optional<audio::LevelMeter>(std::move(opened));
  };
  tried.clear();
  keep_meter_open(meter, keeper, "usb", 3.1, opens);
  keep_meter_open(meter, keeper, "usb", 3.2, opens);
  EXPECT_EQ(tried.size(), 1u) << "an open meter on the wanted device stays";
  keep_meter_open(meter, keeper, "default", 3.3, opens);
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->device_key, "default");
}

TEST(MyVoiceRecorder, EntriesTotalsAndMissingSteps) {
  const fs::path folder = "/pkg/voiceovers";
  std::vector<VoiceSample> samples = {
      {"/cache/take-1.wav", std::nullopt, 4000, false, false},
      {"/cache/take-2.wav", std::nullopt, 1000, true, false},
      {"/drop/me.wav", std::string("me.wav"), 3000, false, true},
      {folder / "vo-take.wav", std::nullopt, 2500, false, false},
  };
  project::VoiceOver recorded;
  recorded.fileName = "vo-take.wav";  // also a take of the form: listed once
  recorded.source = core::Json{{"type", "microphone"}};
  project::VoiceOver other = recorded;
  other.fileName = "mic-2.wav";
  other.voiceoverDurationMs = 1500;
  project::VoiceOver narration = recorded;
  narration.fileName = "read.wav";
  narration.source = core::Json{{"type", "kokoro"}, {"voiceId", "am_puck"}};
  const VoiceOverPath path_of = [&](std::string_view file) { return std::optional<fs::path>(folder / file); };
  const DecodedLength not_decoded = [](std::string_view) { return std::optional<double>{}; };
  const auto entries = recording_entries(samples, {recorded, narration, other}, path_of, not_decoded);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].label, "Recording 1");
  EXPECT_EQ(entries[1].label, "Recording 2 \xC2\xB7 silent");
  EXPECT_EQ(entries[2].label, "me.wav \xC2\xB7 too loud");
  EXPECT_FALSE(entries[2].can_throw_away) << "a dropped file is not thrown away";
  EXPECT_TRUE(entries[3].can_throw_away);
  EXPECT_EQ(entries[4].path, folder / "mic-2.wav");
  EXPECT_EQ(entries[4].label, "Voice-over mic-2");
  EXPECT_EQ(entries[4].duration_ms, 1500);
  EXPECT_FALSE(entries[4].can_throw_away);
  const DecodedLength decoded = [](std::string_view) { return std::optional<double>(1700); };
  EXPECT_EQ(recording_entries(samples, {other}, path_of, decoded).back().duration_ms, 1700);

  // Each chosen path counts once, whatever the entries and the list repeat.
  EXPECT_EQ(chosen_total_ms(entries, {"/cache/take-1.wav", folder / "mic-2.wav", folder / "mic-2.wav"}), 5500);
  EXPECT_EQ(chosen_total_ms(entries, {folder / "vo-take.wav"}), 2500);

  MyVoiceState form;
  form.recordings = samples;
  form.chosen = {"/cache/take-1.wav", "/drop/me.wav"};
  throw_away_recording(form, "/cache/take-1.wav");
  EXPECT_EQ(form.recordings.size(), 3u);
  EXPECT_EQ(form.chosen, (std::vector<fs::path>{"/drop/me.wav"}));

  struct Hint {
    double total;
    const char* text;
  };
  for (const Hint& h : std::vector<Hint>{
           {0, "About 20 seconds of your voice sounds best; at least 10 seconds."},
           {7500, "0:07.50 of at least 0:10"},
           {9999, "0:10.00 of at least 0:10"},
           {10000, "0:10.00: enough, 20 seconds sounds better"},
           {20000, "0:20.00: plenty"},
       }) {
    EXPECT_EQ(chosen_total_hint(h.total), h.text);
  }

  struct Missing {
    bool recording;
    double total;
    bool consent;
    std::optional<std::string> text;
  };
  for (const Missing& m : std::vector<Missing>{
           {false, 10000, true, std::nullopt},
           {false, 10000, false, "Tick \"This is my own voice\" to make your voice."},
           {false, 9200, true, "Record 1 more seconds (step 1) to make your voice."},
           {false, 0, true, "Record at least 10 seconds (step 1) to make your voice."},
           {true, 2500, false,
            "Stop the recording, and record 8 more seconds (step 1), and tick \"This is my own voice\" to make your "
            "voice."},
       }) {
    EXPECT_EQ(missing_steps_text(m.recording, m.total, m.consent), m.text);
  }
}

}  // namespace
}  // namespace kr::app
