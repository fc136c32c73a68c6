// The voice-over recorder bar in the headless toolkit: dragged, put back,
// closed, and stopping a take from a fake microphone.

#include "studio/editor/voice_over_recorder.hpp"

#include <imgui_internal.h>

#include "platform/fake/dialogs.hpp"
#include "studio/editor/editor_canvas.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/testing/temp_folder.hpp"
#include "platform/fake/audio_devices.hpp"
#include "platform/fake/audio_streams.hpp"
#include "platform/testing/user_folders.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/voice_over/voice_over_takes.hpp"
#include "app/editor/voice_over_window.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

constexpr app::PointRect kArea{0, 40, 1000, 600};

struct RecorderFixture : app::testing::AgentEditorFixture {
  RecorderFixture() : users(temp.path()) {
    editor().voice_over_window_open = true;
    editor().microphones = std::vector<audio::MicrophoneInfo>{};
  }
  std::function<void()> body() {
    return [this] { voice_over_recorder_overlay(editor(), kArea); };
  }
  app::PointPos centre() { return app::voice_over_window_centre(kArea, app::voice_over_window_place(editor())); }
  test::TempFolder temp;
  test::ScopedUserFolders users;
  ui::testing::WidgetDriver driver;
};

TEST(VoiceOverRecorder, TheBarIsDraggedToTheEdgeKeptAndPutBackWithADoubleClick) {
  RecorderFixture f;
  f.driver.frame(f.body());
  ASSERT_EQ(f.centre(), (app::PointPos{500, 70}));
  const ImVec2 grip{500 - 256 + 12, 70};
  f.driver.press_at(grip, f.body());
  for (float dx = 40; dx <= 1000; dx += 40) f.driver.move_to({grip.x - dx, grip.y + dx / 10}, f.body());
  f.driver.release_at({grip.x - 1000, grip.y + 100}, f.body());
  EXPECT_EQ(f.centre().x, 260.0f) << "stops 4 points from the left edge";
  const auto stored = app::read_voice_over_window_place();
  ASSERT_TRUE(stored) << "a drag's end stores the place";
  EXPECT_EQ(stored, app::voice_over_window_place(f.editor()));

  const app::PointPos moved = f.centre();
  f.driver.double_click({moved.x - 256 + 12, moved.y}, f.body());
  EXPECT_EQ(f.centre(), (app::PointPos{500, 70}));
  EXPECT_FALSE(app::read_voice_over_window_place());
}

TEST(VoiceOverRecorder, CloseHidesTheBarAndStopEndsTheTake) {
  RecorderFixture f;
  f.driver.frame(f.body());
  f.driver.click({500 + 256 - 22, 70}, f.body());  // in the frame the pointer arrives
  EXPECT_FALSE(f.editor().voice_over_window_open);

  platform::fake::FakeAudioDeviceService devices;
  platform::fake::FakeAudioStreamService streams;
  devices.devices.sources = {platform::AudioSource{"built-in", "Built-in Mic", false, "",
                                                   platform::DeviceFormat{platform::SampleFormat::Float32,
                                                                          "float32le", 48000, 1}}};
  devices.devices.default_source = "built-in";
  app::start_voice_over_recording(f.editor(), recording::AudioServices{devices, streams});
  ASSERT_TRUE(f.editor().voice_over_take);
  EXPECT_TRUE(f.editor().voice_over_window_open);
  f.driver.frame(f.body());
  f.driver.click({500 + 256 - 92 + 40, 70}, f.body());
  EXPECT_FALSE(f.editor().voice_over_take) << "Stop ends the take";
  EXPECT_EQ(f.editor().notice ? f.editor().notice->text : "", "Voice-over too short: discarded");
  EXPECT_TRUE(f.editor().voice_over_window_open) << "the bar stays";
}

}  // namespace
}  // namespace kr::studio

namespace kr::studio {
namespace {

TEST(VoiceOverRecorder, RecordInsideTheCanvasTakesTheClick) {
  RecorderFixture f;
  platform::FakeDialogs dialogs;
  const app::PointRect region{0, 0, 1000, 700};
  const auto body = [&] { editor_canvas(f.editor(), region, dialogs); };
  f.driver.frame(body);
  const ImVec2 record{500 + 256 - 124 + 40, 38 + 30};
  f.driver.hover(record, body);
  f.driver.hover(record, body);
  f.driver.click(record, body);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  EXPECT_TRUE(f.editor().notice || f.editor().voice_over_take) << "hovered " << g.HoveredIdPreviousFrame << " window "
                                                               << (g.HoveredWindow ? g.HoveredWindow->Name : "none");
}

}  // namespace
}  // namespace kr::studio
