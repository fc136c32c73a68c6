#include "app/agent/host_video.hpp"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/client.hpp"
#include "app/agent/agent_host_test_support.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/recording_folder.hpp"
#include "media/media_test_support.hpp"
#include "platform/testing/fake_program.hpp"
#include "render/image.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using agent::MotionLevel;
using agent::MotionSection;
using media::testing_support::make_media;
using Clock = std::chrono::steady_clock;
using testing::write_file;

// A video of `seconds` at 160 x 90 and 10 frames a second.
fs::path small_video(const fs::path& folder, double seconds) {
  const fs::path video = folder / ("clip-" + std::to_string(seconds) + ".mp4");
  make_media({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=" + std::to_string(seconds), "-c:v",
              "libx264", "-preset", "ultrafast", video.string()});
  return video;
}

TEST(MotionFrameSize, Is640WideWithAnEvenHeight) {
  struct Case {
    std::uint32_t width, height, rows;
  };
  const Case cases[] = {{1920, 1080, 360}, {1080, 1920, 1138}, {10000, 10, 2}, {1, 1, 640},
                        {640, 361, 362},   {640, 359, 360},    {0, 0, 640}};
  for (const Case& c : cases) {
    EXPECT_EQ(motion_frame_size(c.width, c.height), std::make_pair(kMotionFrameWidth, c.rows))
        << c.width << " x " << c.height;
  }
  EXPECT_EQ(motion_frame_arguments("/rec/screen.mp4", 360),
            (std::vector<std::string>{"-protocol_whitelist", "file", "-i", "/rec/screen.mp4", "-vf",
                                      "fps=2,scale=640:360,format=gray", "-f", "rawvideo", "-"}));
}

TEST(GrabStill, OneJpegPerTimeOfAPlainVideo) {
  test::TempFolder temp;
  const fs::path video = small_video(temp.path(), 2);
  auto still = grab_still(video, 500, nullptr);
  ASSERT_TRUE(still) << still.error();
  auto picture = render::decode_image_rgba(*still);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, kStillWidth);
  EXPECT_EQ(picture->height, 432u);

  EXPECT_EQ(grab_still(video, 5000, nullptr).error(), "no frame at 5.0 s");
  EXPECT_EQ(grab_still(video, 12345, nullptr).error(), "no frame at 12.3 s");
  const fs::path pipe = temp.path() / "pipe.mp4";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  auto from_pipe = grab_still(pipe, 500, nullptr);
  ASSERT_FALSE(from_pipe);
  EXPECT_TRUE(from_pipe.error().starts_with("could not read the video: ")) << from_pipe.error();
}

TEST(GrabStill, FindsTheFrameOfTheTimeInARecordingPlaylist) {
  const test::RecordingSpec spec{.session_ms = {6000}, .microphone = false, .input_events = false};
  auto recording = test::shared_recording_folder(spec);
  ASSERT_TRUE(recording) << recording.error().text();
  const fs::path playlist = *recording / test::display_playlist_name(0);
  for (const double time_ms : {0.0, 1000.0, 2500.0, 4750.0}) {
    auto still = grab_still(playlist, time_ms, nullptr);
    ASSERT_TRUE(still) << time_ms << ": " << still.error();
    auto picture = render::decode_image_rgba(*still);
    ASSERT_TRUE(picture);
    const auto index = test::coded_frame_index(picture->pixels, picture->width, picture->height);
    ASSERT_TRUE(index) << time_ms;
    EXPECT_NEAR(double(*index), double(test::display_index_at(spec, time_ms)), 1.0) << time_ms;
  }
  EXPECT_EQ(grab_still(playlist, 9000, nullptr).error(), "no frame at 9.0 s");
}

TEST(MeasureMotion, AShortVideoCannotBeMeasured) {
  test::TempFolder temp;
  EXPECT_EQ(measure_motion(small_video(temp.path(), 1), 160, 90, nullptr).error(), "could not read the video");
  EXPECT_EQ(measure_motion(temp.path() / "missing.mp4", 160, 90, nullptr).error(), "could not read the video");
  auto three = measure_motion(small_video(temp.path(), 1.5), 160, 90, nullptr);
  ASSERT_TRUE(three) << three.error();
  ASSERT_EQ(three->size(), 1u);
  EXPECT_EQ((*three)[0].start_ms, 0);
  EXPECT_EQ((*three)[0].end_ms, 1250);
}

// Ten minutes at 160 x 90 and 2 frames a second: still for 200 s, then a
// typing-sized box blinking (one second on, one off) for 200 s, then stripes
// scrolling over the whole frame.
TEST(MeasureMotion, TenMinutesOfStillTypingAndScrolling) {
  test::TempFolder temp;
  const fs::path video = temp.path() / "pattern.mp4";
  make_media({"-f", "lavfi", "-i", "nullsrc=size=160x90:rate=2:duration=600", "-vf",
              "geq=lum='if(gte(T,400),mod(Y+7*T,16)*16,128)':cb=128:cr=128,"
              "drawbox=x=40:y=30:w=4:h=3:color=white:t=fill:enable='between(t,200,400)*lt(mod(t,2),1)'",
              "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", video.string()});
  auto sections = measure_motion(video, 160, 90, nullptr);
  ASSERT_TRUE(sections) << sections.error();
  ASSERT_EQ(sections->size(), 3u);
  const MotionLevel levels[] = {MotionLevel::Still, MotionLevel::Small, MotionLevel::Large};
  const double starts[] = {0, 200'000, 400'000};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*sections)[i].level, levels[i]) << i;
    EXPECT_NEAR((*sections)[i].start_ms, starts[i], 1500) << i;
  }
  EXPECT_EQ(sections->back().end_ms, 599'750);
}

TEST(ReadMotionSections, AskFfmpegOncePerVersionOfTheFile) {
  test::TempFolder temp;
  const fs::path video = small_video(temp.path(), 3);
  MotionCache cache;
  auto first = read_motion_sections(video, 160, 90, nullptr, cache);
  ASSERT_TRUE(first) << first.error();

  // From now on ffmpeg is a stand-in that notes each start and writes no
  // frame: a cached answer starts nothing.
  const fs::path started = temp.path() / "started";
  const fs::path fake = test::write_fake_program(temp.path() / "bin", "ffmpeg", "echo x >> '" + started.string() + "'");
  media::testing_support::ScopedEnv ffmpeg("KR_FFMPEG", fake.string());
  // The same path written another way is the same video.
  auto again = read_motion_sections(temp.path().string() + "//" + video.filename().string(), 160, 90, nullptr, cache);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);
  EXPECT_FALSE(fs::exists(started));

  // The recording grew: measured again (and failing with the stand-in).
  std::ofstream(video, std::ios::app) << "more";
  EXPECT_EQ(read_motion_sections(video, 160, 90, nullptr, cache).error(), "could not read the video");
  EXPECT_TRUE(fs::exists(started));
}

// An ffmpeg that never answers: it sleeps longer than any wait of a test, so
// a request that waited for it to end by itself outlasts the overall limit.
constexpr const char* kSilentFfmpeg = "exec /bin/sleep 120";

TEST(HostVideo, AnAbandonedRequestEndsItsFfmpegAtOnce) {
  test::TempFolder temp;
  write_file(temp.path() / "screen.mp4", "video");
  const fs::path fake = test::write_fake_program(temp.path() / "bin", "ffmpeg", kSilentFfmpeg);
  media::testing_support::ScopedEnv ffmpeg("KR_FFMPEG", fake.string());
  std::atomic<bool> abandon{false};
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abandon = true;
  });
  const auto started = Clock::now();
  EXPECT_EQ(measure_motion(temp.path() / "screen.mp4", 160, 90, &abandon).error(), agent::kAgentRequestAbandoned);
  later.join();
  EXPECT_EQ(grab_still(temp.path() / "screen.mp4", 0, &abandon).error(), agent::kAgentRequestAbandoned);
  EXPECT_LT(Clock::now() - started, kr::test::kEventWaitLimit);
}

TEST(HostVideo, AStillThatTakesTooLongIsKilled) {
  test::TempFolder temp;
  write_file(temp.path() / "screen.mp4", "video");
  const fs::path fake = test::write_fake_program(temp.path() / "bin", "ffmpeg", kSilentFfmpeg);
  media::testing_support::ScopedEnv ffmpeg("KR_FFMPEG", fake.string());
  const auto started = Clock::now();
  EXPECT_EQ(grab_still(temp.path() / "screen.mp4", 0, nullptr, std::chrono::seconds(1)).error(),
            "could not read the video: ffmpeg took longer than 1 s");
  EXPECT_LT(Clock::now() - started, kr::test::kEventWaitLimit);
}

TEST(HostVideo, TheHostReadsItsRecordingsVideo) {
  testing::HostFixture f;
  AgentHostContext context = f.context();
  context.video_path = small_video(f.temp.path(), 3);
  context.video_width = 160;
  context.video_height = 90;
  const auto host = build_agent_options(testing::HostFixture::plain_project(), context);

  auto two = host->host_grab_stills(std::vector<double>{500, 1000});
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(two->size(), 2u);
  // The first time that fails ends the call.
  EXPECT_EQ(host->host_grab_stills(std::vector<double>{500, 9000, 600}).error(), "no frame at 9.0 s");
  auto sections = host->host_read_motion_frames();
  ASSERT_TRUE(sections) << sections.error();
  EXPECT_EQ(sections->back().end_ms, 2750);  // 3 s at 2 frames a second: 6 frames

  // No times start nothing, and a measured video is not measured again.
  const fs::path started = f.temp.path() / "started";
  const fs::path fake = test::write_fake_program(f.temp.path() / "bin", "ffmpeg", "echo x >> '" + started.string() + "'");
  media::testing_support::ScopedEnv ffmpeg("KR_FFMPEG", fake.string());
  EXPECT_TRUE(host->host_grab_stills({}).value().empty());
  EXPECT_EQ(host->host_read_motion_frames().value(), *sections);
  EXPECT_FALSE(fs::exists(started));
}

TEST(GuardedList, ABrokenListAnswersBusy) {
  GuardedList<int> list({1, 2});
  EXPECT_EQ(list.with([](std::vector<int>& items) { return items.size(); }).value(), 2u);
  EXPECT_EQ(list.with([](std::vector<int>& items) {
                  items.push_back(3);
                  throw std::runtime_error("half way");
                }).error(),
            "busy");
  EXPECT_EQ(list.with([](std::vector<int>& items) { return items.size(); }).error(), "busy");

  MotionCache cache;
  const MotionCacheKey key{"/rec/a//screen.mp4", 10, {}};
  EXPECT_FALSE(cache.find(key).value());
  ASSERT_TRUE(cache.add(key, {MotionSection{0, 1250, MotionLevel::Small}}));
  EXPECT_TRUE(cache.find(MotionCacheKey{"/rec/a/screen.mp4", 10, {}}).value());
  EXPECT_FALSE(cache.find(MotionCacheKey{"/rec/a/screen.mp4", 11, {}}).value());
}

}  // namespace
}  // namespace kr::app
