// Records the screen of $DISPLAY with the test microphone, the test camera
// and the input events into the folder named on the command line, until it
// is killed. Used by the killed-recording test.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "recording/camera_capture.hpp"
#include "recording/capture_targets.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_controller.hpp"

int main(int argc, char** argv) {
  using namespace kr::recording;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kr_record_until_killed <recording folder>\n");
    return 2;
  }
  mark_process_start();
  const auto displays = kr::platform::system_displays().list_displays();
  if (displays.empty()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  RecordingConfig config;
  config.output_dir = argv[1];
  config.version = "kestrova-test";
  config.fps = 60;  // segments of two seconds
  config.source = CaptureSource::Display{displays.front().id};
  config.microphone = "kr_sine";
  config.camera = std::string(kTestCameraName);
  config.record_input = true;
  auto controller = start_recording(config);
  if (!controller) {
    std::fprintf(stderr, "%s\n", controller.error().display().c_str());
    return 1;
  }
  std::fputs("recording\n", stdout);
  std::fflush(stdout);
  while (true) ::pause();
}
