#include "recording/camera_capture.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/fake_program.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "recording/camera_test_support.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::flat_frame;
using test::read_whole_file;
using test::ScopedEnv;

// Waits per attempt far longer than a busy machine takes to start ffmpeg,
// for the tests that show an attempt ends without waiting: one that waited
// would take the whole limit.
constexpr CameraOpenTimes kLongWaits{.header_wait = kr::test::kEventWaitLimit,
                                     .frame_wait = kr::test::kEventWaitLimit};

RecorderLog open_log(const fs::path& folder) {
  auto log = open_recorder_log(folder);
  EXPECT_TRUE(log) << log.error().message();
  return log ? *log : RecorderLog();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ParseY4mHeader, ReadsTheSizeOfFourTwoZeroStreamsOnly) {
  struct Case {
    std::string line;
    std::optional<Y4mHeader> expected;
  };
  const Case cases[] = {
      {"YUV4MPEG2 W1280 H720 F30:1 Ip A1:1 C420jpeg XYSCSS=420JPEG", Y4mHeader{1280, 720}},
      {"YUV4MPEG2 W1280 H720 F30:1 Ip A1:1 C420jpeg\n", Y4mHeader{1280, 720}},
      {"YUV4MPEG2\tW64\rH48 C420", Y4mHeader{64, 48}},
      {"YUV4MPEG2 W640 H480", Y4mHeader{640, 480}},       // no colour space: the default 4:2:0
      {"YUV4MPEG2 W10 H8 W20 C420mpeg2", Y4mHeader{20, 8}},  // a later W wins
      {"YUV4MPEG2 W1280 H720 C444", std::nullopt},
      {"YUV4MPEG2 W1280 F30:1 C420jpeg", std::nullopt},   // no H
      {"YUV4MPEG2 W0 H720", std::nullopt},
      {"YUV4MPEG2 W12x H720", std::nullopt},
      {"YUV4MPEG2 W4294967296 H720", std::nullopt},  // does not fit 32 bits
      {"YUV4MPEG2 W8192 H8192", Y4mHeader{8192, 8192}},
      {"YUV4MPEG2 W8193 H720", std::nullopt},  // beyond the largest frame
      {"YUV4MPEG W1280 H720", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_y4m_header(c.line), c.expected) << c.line;
}

TEST(I420FrameSize, CountsRoundedUpChromaPlanesWithoutWrapping) {
  EXPECT_EQ(i420_frame_size(1280, 720), 1382400u);
  EXPECT_EQ(i420_frame_size(5, 3), 27u);
  // 32 bits would wrap this to a small buffer.
  EXPECT_EQ(i420_frame_size(65536, 65536), 6442450944u);
}

TEST(CameraFrameToRgba, ScalesDownToTheLongerSideAndNeverUp) {
  struct Case {
    std::uint32_t width, height, max_side, out_width, out_height;
  };
  const Case cases[] = {
      {1280, 720, 360, 360, 202}, {720, 1280, 360, 202, 360}, {640, 480, 360, 360, 270},
      {200, 100, 360, 200, 100},  {1280, 720, 0, 1, 1},
  };
  for (const Case& c : cases) {
    const auto frame = flat_frame(c.width, c.height, 100);
    const CameraPreview preview = camera_frame_to_rgba(frame, c.width, c.height, c.max_side, true);
    EXPECT_EQ(preview.width, c.out_width) << c.width << "x" << c.height;
    EXPECT_EQ(preview.height, c.out_height) << c.width << "x" << c.height;
    EXPECT_EQ(preview.pixels.size(), std::size_t{c.out_width} * c.out_height * 4);
  }
}

TEST(CameraFrameToRgba, ConvertsLimitedRangeBlackAndWhite) {
  const auto black = camera_frame_to_rgba(flat_frame(4, 2, 16), 4, 2, 360, false);
  const auto white = camera_frame_to_rgba(flat_frame(4, 2, 235), 4, 2, 360, false);
  for (std::size_t i = 0; i < black.pixels.size(); i += 4) {
    EXPECT_EQ((std::array{black.pixels[i], black.pixels[i + 1], black.pixels[i + 2], black.pixels[i + 3]}),
              (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ((std::array{white.pixels[i], white.pixels[i + 1], white.pixels[i + 2], white.pixels[i + 3]}),
              (std::array<std::uint8_t, 4>{254, 254, 254, 255}));
  }
  // Strong red chroma clamps instead of wrapping.
  const auto red = camera_frame_to_rgba(flat_frame(2, 2, 235, 128, 255), 2, 2, 360, false);
  EXPECT_EQ(red.pixels[0], 255);
  EXPECT_EQ(red.pixels[1], 151);  // 254.916 - 0.813 × 127
}

TEST(CameraFrameToRgba, MirroringTakesColumnZeroFromTheRightEdge) {
  // A 6 × 3 frame (odd chroma rows) whose luma grows to the right.
  auto frame = flat_frame(6, 3, 16);
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t x = 0; x < 6; ++x) frame[row * 6 + x] = std::byte(static_cast<std::uint8_t>(16 + 40 * x));
  }
  const auto plain = camera_frame_to_rgba(frame, 6, 3, 360, false);
  const auto mirrored = camera_frame_to_rgba(frame, 6, 3, 360, true);
  ASSERT_EQ(mirrored.width, 6u);
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t j = 0; j < 6; ++j) {
      EXPECT_EQ(mirrored.pixels[(row * 6 + j) * 4], plain.pixels[(row * 6 + 5 - j) * 4]);
    }
  }
  EXPECT_EQ(plain.pixels[0], 0);
  EXPECT_EQ(mirrored.pixels[0], 232);  // luma 216 of column 5: (216 - 16) × 1.164
}

TEST(CameraFrameToRgba, AShortBufferPreviewsAllZero) {
  const auto whole = flat_frame(5, 3, 200);
  ASSERT_EQ(whole.size(), 27u);
  const auto cut = std::span(whole).first(26);
  const auto preview = camera_frame_to_rgba(cut, 5, 3, 360, true);
  EXPECT_EQ(preview.width, 5u);
  EXPECT_EQ(preview.height, 3u);
  EXPECT_EQ(std::count(preview.pixels.begin(), preview.pixels.end(), 0), 5 * 3 * 4);
  EXPECT_EQ(camera_frame_to_rgba(whole, 5, 3, 360, true).pixels[3], 255);
}

TEST(CameraInput, MapsDevicesAndTheTestCamera) {
  EXPECT_EQ(camera_input("/dev/video0"), (CameraInput{"v4l2", "/dev/video0"}));
  EXPECT_EQ(camera_input(kTestCameraName),
            (CameraInput{"lavfi", "testsrc2=size=1280x720:rate=30,realtime"}));
  EXPECT_EQ(camera_input("kestrova-test-camera:641x481@15"),
            (CameraInput{"lavfi", "testsrc2=size=641x481:rate=15,realtime"}));
  for (const char* bad : {"", "kestrova-test-camera:", "kestrova-test-camera:640x480",
                          "kestrova-test-camera:640x480@15,movie=x", "kestrova-test-camera:1x480@15"}) {
    auto input = camera_input(bad);
    ASSERT_FALSE(input) << bad;
    EXPECT_EQ(input.error().kind(), RecordingError::Kind::InvalidConfig) << bad;
  }
  const auto attempts = camera_input_args({"v4l2", "/dev/video2"});
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_EQ(attempts[0], (std::vector<std::string>{"-f", "v4l2", "-rtbufsize", "64M", "-framerate", "30",
                                                   "-video_size", "1280x720", "-i", "/dev/video2"}));
  EXPECT_EQ(attempts[1], (std::vector<std::string>{"-f", "v4l2", "-rtbufsize", "64M", "-video_size", "1280x720",
                                                   "-i", "/dev/video2"}));
  EXPECT_EQ(attempts[2], (std::vector<std::string>{"-f", "v4l2", "-rtbufsize", "64M", "-i", "/dev/video2"}));
  EXPECT_EQ(camera_output_args(),
            (std::vector<std::string>{"-an", "-vf", "scale=w='trunc(min(1280,iw)/2)*2':h=-2", "-r", "30", "-pix_fmt",
                                      "yuv420p", "-f", "yuv4mpegpipe", "pipe:1"}));
}

// The test camera through the real ffmpeg: lavfi refuses "-framerate", then
// "-video_size"; each refusal ends the child at once, so the third attempt
// follows without waiting for a header.
TEST(OpenCamera, TheTestCameraOpensAtTheThirdAttempt) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("camera");
  const auto start = Clock::now();
  auto camera = open_camera(kTestCameraName, open_log(folder.path()), kLongWaits);
  ASSERT_TRUE(camera) << camera.error().display();
  EXPECT_LT(Clock::now() - start, kLongWaits.header_wait);
  EXPECT_EQ((*camera)->width(), 1280u);
  EXPECT_EQ((*camera)->height(), 720u);
  EXPECT_EQ((*camera)->device_name(), kTestCameraName);

  // Frames keep coming into the slot at about 30 a second: at least half
  // of them in the second waited, at most what the time that passed holds
  // (a busy machine may wake the test late).
  const auto first = (*camera)->slot()->frames_received();
  const auto counted = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const auto later = (*camera)->slot()->frames_received();
  const double seconds = std::chrono::duration<double>(Clock::now() - counted).count();
  EXPECT_GE(later - first, 15u);
  EXPECT_LE(static_cast<double>(later - first), seconds * 30 + 15);

  const std::string log = read_whole_file(folder / kRecorderLogName);
  const auto refused_rate = log.find("Option framerate not found");
  const auto warned_0 = log.find("Camera attempt 0 failed; trying the next settings.");
  const auto refused_size = log.find("Option video_size not found");
  const auto warned_1 = log.find("Camera attempt 1 failed; trying the next settings.");
  const auto started = log.find("Capture started. device=kestrova-test-camera "
                                "input=testsrc2=size=1280x720:rate=30,realtime attempt=2 size=1280x720");
  ASSERT_NE(started, std::string::npos) << log;
  // ffmpeg's own refusals come through its error stream's reader thread, so
  // they can land in the log just after the attempt's warning: each is there,
  // and the attempts are logged in order.
  EXPECT_NE(refused_rate, std::string::npos) << log;
  EXPECT_NE(refused_size, std::string::npos) << log;
  EXPECT_LT(warned_0, warned_1) << log;
  EXPECT_LT(warned_1, started) << log;
  EXPECT_NE(log.find("Spawning ffmpeg -f lavfi -rtbufsize 64M -framerate 30 -video_size 1280x720 -i testsrc2"),
            std::string::npos);

  // The bubble's preview: 360 wide, mirrored. testsrc2's colour bars run
  // left to right, so mirrored the last one comes first.
  const CameraFrame frame = (*camera)->slot()->latest();
  ASSERT_TRUE(frame);
  const auto preview = camera_frame_to_rgba(*frame, 1280, 720, 360, true);
  const auto plain = camera_frame_to_rgba(*frame, 1280, 720, 360, false);
  EXPECT_EQ(preview.width, 360u);
  EXPECT_EQ(preview.height, 202u);
  const std::size_t row = 40 * preview.width * 4;
  for (std::size_t j = 0; j < 360; j += 37) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(preview.pixels[row + j * 4 + c], plain.pixels[row + (359 - j) * 4 + c]) << j;
    }
  }
  kr::test::write_screenshot_png({preview.width, preview.height, preview.pixels}, "camera_preview_mirrored.png");
  kr::test::write_screenshot_png({plain.width, plain.height, plain.pixels}, "camera_preview_plain.png");

  camera->reset();  // closes the camera: the child is killed, the reader ends
  EXPECT_NE(read_whole_file(folder / kRecorderLogName).find("Camera stream ended after"), std::string::npos);
}

TEST(OpenCamera, TheReaderScalesWideAndOddCamerasToAnEvenWidthOfAtMost1280) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  struct Case {
    const char* name;
    std::uint32_t width, height;
  };
  for (const Case& c : {Case{"kestrova-test-camera:1920x1080@30", 1280, 720},
                        Case{"kestrova-test-camera:641x481@15", 640, 480}}) {
    auto camera = open_camera(c.name, RecorderLog());
    ASSERT_TRUE(camera) << camera.error().display();
    EXPECT_EQ((*camera)->width(), c.width) << c.name;
    EXPECT_EQ((*camera)->height(), c.height) << c.name;
    const CameraFrame frame = (*camera)->slot()->latest();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), i420_frame_size(c.width, c.height));
  }
}

// A stand-in ffmpeg that logs its arguments, one attempt a line, and then
// runs `then`.
fs::path fake_ffmpeg(const fs::path& folder, const std::string& then) {
  const fs::path calls = folder / "calls.txt";
  return kr::test::write_fake_program(folder / "bin", "ffmpeg",
                                      "printf '%s ' \"$@\" >> '" + calls.string() + "'\necho >> '" +
                                          calls.string() + "'\n" + then);
}

TEST(OpenCamera, TriesTheThreeSettingsInOrderAndSaysWhenNoneWorks) {
  kr::test::TempFolder folder("camera");
  ScopedEnv ffmpeg("KR_FFMPEG", fake_ffmpeg(folder.path(), "exit 1").string());
  const auto start = Clock::now();
  auto camera = open_camera("/dev/video7", open_log(folder.path()), kLongWaits);
  ASSERT_FALSE(camera);
  EXPECT_LT(Clock::now() - start, kLongWaits.header_wait);  // no attempt waited
  EXPECT_EQ(camera.error().display(), "capture: could not open camera /dev/video7: no frames received");

  const std::string tail = "-an -vf scale=w='trunc(min(1280,iw)/2)*2':h=-2 -r 30 -pix_fmt yuv420p -f yuv4mpegpipe "
                           "pipe:1 \n";
  EXPECT_EQ(read_whole_file(folder / "calls.txt"),
            "-hide_banner -loglevel warning -nostdin -f v4l2 -rtbufsize 64M -framerate 30 -video_size 1280x720 "
            "-i /dev/video7 " + tail +
            "-hide_banner -loglevel warning -nostdin -f v4l2 -rtbufsize 64M -video_size 1280x720 -i /dev/video7 " +
            tail + "-hide_banner -loglevel warning -nostdin -f v4l2 -rtbufsize 64M -i /dev/video7 " + tail);
  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_EQ(count_of(log, "failed; trying the next settings."), 3u) << log;
  EXPECT_NE(log.find("error    [CameraRecorder] could not open camera /dev/video7: no frames received"),
            std::string::npos)
      << log;
}

TEST(OpenCamera, AStreamHeaderWithoutFramesFailsEveryAttempt) {
  kr::test::TempFolder folder("camera");
  ScopedEnv ffmpeg("KR_FFMPEG", fake_ffmpeg(folder.path(), "printf 'YUV4MPEG2 W4 H2 F30:1 C420jpeg\\n'\n"
                                                           "exec /bin/sleep 30")
                                    .string());
  auto camera = open_camera("/dev/video7", open_log(folder.path()),
                            {.header_wait = std::chrono::seconds(5), .frame_wait = std::chrono::milliseconds(300)});
  ASSERT_FALSE(camera);
  EXPECT_EQ(camera.error().display(), "capture: could not open camera /dev/video7: the camera sent no frames");
  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_EQ(count_of(read_whole_file(folder / "calls.txt"), "\n"), 3u);
  EXPECT_EQ(count_of(log, "failed; trying the next settings."), 0u) << log;
}

TEST(OpenCamera, StreamsThatAreNotFourTwoZeroOrGoOutOfSync) {
  kr::test::TempFolder folder("camera");
  {
    ScopedEnv ffmpeg("KR_FFMPEG", fake_ffmpeg(folder.path(), "printf 'YUV4MPEG2 W4 H2 C444\\n'\n"
                                                             "exec /bin/sleep 30")
                                      .string());
    const auto start = Clock::now();
    auto camera = open_camera("/dev/video7", open_log(folder.path()), kLongWaits);
    ASSERT_FALSE(camera);
    EXPECT_LT(Clock::now() - start, kLongWaits.header_wait);  // a refused header ends the wait
    const std::string log = read_whole_file(folder / kRecorderLogName);
    EXPECT_EQ(count_of(log, "Unexpected camera stream header: YUV4MPEG2 W4 H2 C444"), 3u) << log;
  }
  {
    // Two 4 × 2 frames (8 luma and 2 + 2 chroma bytes), then a line that is
    // no frame header: the camera opens, keeps the last good frame and stops
    // reading.
    ScopedEnv ffmpeg("KR_FFMPEG",
                     fake_ffmpeg(folder.path(), "printf 'YUV4MPEG2 W4 H2 C420\\nFRAME\\n000000001111'\n"
                                                "printf 'FRAME Ixyz\\n222222223344'\n"
                                                "printf 'garbage\\n'\nexec /bin/sleep 30")
                         .string());
    auto camera = open_camera("/dev/video7", open_log(folder.path()));
    ASSERT_TRUE(camera) << camera.error().display();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while ((*camera)->slot()->frames_received() < 2 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ((*camera)->slot()->frames_received(), 2u);
    const CameraFrame frame = (*camera)->slot()->latest();
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->data()), frame->size()), "222222223344");
    const std::string log = read_whole_file(folder / kRecorderLogName);
    EXPECT_NE(log.find("Camera stream out of sync; stopping the camera."), std::string::npos) << log;
    EXPECT_NE(log.find("Camera stream ended after 2 frames."), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace kr::recording
