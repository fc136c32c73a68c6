// The recording folders that tests and benchmarks generate are written by the
// recorder's own writers; the editor's readers must open them whole.

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "fixtures/recording_folder.hpp"
#include "project/recording/cursor_index.hpp"
#include "project/recording/input_events.hpp"
#include "project/recording/recording_metadata.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;

TEST(GeneratedFolder, LoadsWithTheReaders) {
  kr::test::TempFolder folder("generated");
  const kr::test::RecordingSpec spec{.session_ms = {1000, 600}, .preset = "ultrafast", .camera = true};
  auto made = kr::test::make_recording_folder(folder / "recording", spec);
  ASSERT_TRUE(made) << made.error().text();
  const fs::path recording = folder / "recording";

  auto metadata = project::load_recording_metadata(recording);
  ASSERT_TRUE(metadata) << metadata.error().display();
  EXPECT_EQ(metadata->state, "complete");
  ASSERT_EQ(metadata->recorders.size(), 5u);  // cursor, input, display, microphone, camera
  EXPECT_EQ(metadata->recorders[4].id, "channel-3-camera");
  EXPECT_EQ(metadata->recorders[4].sessions[1].outputFilename, "channel-3-camera-1.m3u8");
  EXPECT_EQ(test::read_whole_file(recording / "metadata.json"), test::read_whole_file(recording / "metadata-raw.json"));

  const auto& input = metadata->recorders[1];
  ASSERT_EQ(input.sessions.size(), 2u);
  auto events = project::load_input_events(recording, input.sessions[1]);
  ASSERT_TRUE(events) << events.error().display();
  EXPECT_EQ(events->mouse_moves.size(), 2u);  // at 125 and 375 ms of the 600
  EXPECT_TRUE(events->mouse_clicks.empty());
  EXPECT_TRUE(events->keystrokes.empty());
  EXPECT_EQ(test::read_whole_file(recording / "keystrokes-1.json"), "[\n]");

  auto cursors = project::load_cursors(recording);
  ASSERT_TRUE(cursors) << cursors.error().display();
  ASSERT_EQ(cursors->size(), 2u);
  for (const auto& cursor : *cursors) {
    const auto image = project::cursor_image_path(recording, cursor);
    ASSERT_TRUE(image);
    EXPECT_TRUE(fs::is_regular_file(*image)) << *image;
  }
}

}  // namespace
}  // namespace kr::recording
