// The voice-over recorder window's place, clock and meter rules.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/voice_over/voice_over_takes.hpp"
#include "app/editor/voice_over_window.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(VoiceOverWindow, TheBarKeepsFourPointsInsideTheCanvasWhereThereIsRoom) {
  const PointRect area{100, 40, 1000, 600};
  EXPECT_EQ(voice_over_window_centre(area, std::nullopt), (PointPos{600, 70})) << "first use";
  struct Case {
    const char* what;
    PointRect area;
    WindowFraction place;
    PointPos centre;
  };
  const std::vector<Case> cases = {
      {"scaled", area, {0.4f, 0.5f}, {500, 340}},
      {"beyond the left and top", area, {-1, -1}, {360, 66}},
      {"beyond the right and bottom", area, {2, 2}, {840, 614}},
      {"500 wide: centred across", {0, 0, 500, 600}, {0.1f, 0.5f}, {250, 300}},
      {"40 high: centred down", {0, 0, 1000, 40}, {0.5f, 0.9f}, {500, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(voice_over_window_centre(c.area, c.place), c.centre);
  }
  const PointRect left = voice_over_window_rect(voice_over_window_centre(area, WindowFraction{-1, -1}));
  EXPECT_EQ(left.x, area.x + 4);
  EXPECT_EQ(left.y, area.y + 4);

  // A drag past the right edge stops there; the place is the clamped centre.
  const PointPos start = voice_over_window_centre(area, std::nullopt);
  const WindowFraction dragged = dragged_voice_over_window(area, start, 5000, 100);
  EXPECT_EQ(voice_over_window_centre(area, dragged), (PointPos{840, 170}));
  EXPECT_FLOAT_EQ(dragged.x, 0.74f);
  // No room across: the drag keeps the centre.
  EXPECT_EQ(dragged_voice_over_window({0, 0, 500, 600}, {250, 30}, 80, 0).x, 0.5f);
}

TEST(VoiceOverWindow, ThePlaceSurvivesARestartThroughItsSettingFile) {
  test::TempFolder temp;
  const fs::path file = temp.path() / "data" / "voice-over-window";
  EXPECT_FALSE(read_voice_over_window_place(file)) << "missing";
  write_voice_over_window_place(WindowFraction{0.25f, 0.75f}, file);
  ASSERT_EQ(read_voice_over_window_place(file), (WindowFraction{0.25f, 0.75f}));
  // Scaled with the canvas area of the next run.
  EXPECT_EQ(voice_over_window_centre({0, 0, 2000, 1200}, read_voice_over_window_place(file)), (PointPos{500, 900}));
  for (const char* text : {"", "0.5", "0.5 x", "nan 0.5", "0.5 0.5 0.5", "inf 1"}) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(read_voice_over_window_place(file)) << text;
  }
  std::ofstream(file, std::ios::trunc) << " 0.1\t0.2\n";
  EXPECT_EQ(read_voice_over_window_place(file), (WindowFraction{0.1f, 0.2f}));
  write_voice_over_window_place(std::nullopt, file);
  EXPECT_FALSE(fs::exists(file)) << "a reset forgets the place";
  EXPECT_FALSE(read_voice_over_window_place(std::nullopt));
}

TEST(VoiceOverWindow, TheClockAndTheRecordDot) {
  const std::vector<std::pair<double, std::string>> times = {
      {0, "0:00"}, {7000, "0:07"}, {65900, "1:05"}, {750000, "12:30"}, {-20, "0:00"}};
  for (const auto& [ms, text] : times) EXPECT_EQ(take_elapsed_text(ms), text) << ms;
  EXPECT_FLOAT_EQ(record_dot_strength(0), 1.0f);
  EXPECT_FLOAT_EQ(record_dot_strength(0.5), 0.55f);
  EXPECT_FLOAT_EQ(record_dot_strength(3), 1.0f);
}

TEST(VoiceOverWindow, TheMeterFollowsTheChosenMicrophoneAndRetriesOnceASecond) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  std::vector<std::string> opened;
  std::optional<audio::LevelMeter> next;  // what the next open gives
  const MeterOpener open = [&](std::string_view key) {
    opened.emplace_back(key);
    return std::move(next);
  };
  keep_voice_over_meter(editor, 10.0, open);
  keep_voice_over_meter(editor, 10.5, open);
  keep_voice_over_meter(editor, 11.0, open);
  EXPECT_EQ(opened, (std::vector<std::string>{"default", "default"})) << "a failing meter opens once a second";

  auto level = std::make_shared<audio::InputLevel>();
  level->store(0.1f);
  next = audio::LevelMeter{nullptr, "usb-a", level};
  editor.chosen_microphone = audio::MicrophoneInfo{"usb-a", "USB Mic", false};
  keep_voice_over_meter(editor, 11.1, open);
  EXPECT_EQ(opened.back(), "usb-a") << "a new microphone reopens at once";
  ASSERT_TRUE(editor.voice_over_meter);
  keep_voice_over_meter(editor, 11.2, open);
  EXPECT_EQ(opened.size(), 3u) << "an open meter stays";

  // Values every 50 ms at most, 32 at most; 0.1 (-20 dBFS) shows 0.6.
  const auto t0 = EditorClock::now();
  EXPECT_FLOAT_EQ(sample_voice_over_meter(editor, t0), 0.6f);
  sample_voice_over_meter(editor, t0 + 30ms);
  EXPECT_EQ(editor.meter_history.size(), 1u);
  for (int i = 1; i <= 40; ++i) sample_voice_over_meter(editor, t0 + i * 50ms);
  EXPECT_EQ(editor.meter_history.size(), kMeterHistoryLength);
  level->store(0.001f);
  EXPECT_FLOAT_EQ(sample_voice_over_meter(editor, t0 + 3s), 0.0f) << "-60 dBFS shows nothing";
  level->store(1.0f);
  EXPECT_FLOAT_EQ(sample_voice_over_meter(editor, t0 + 4s), 1.0f);

  close_voice_over_meter(editor);
  EXPECT_FALSE(editor.voice_over_meter);
  EXPECT_TRUE(editor.meter_history.empty());
}

}  // namespace
}  // namespace kr::app
