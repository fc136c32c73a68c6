#include "recording/ffmpeg_child.hpp"

#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/fake_program.hpp"
#include "recording/encoder_args.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::read_whole_file;
using test::ScopedEnv;

RecorderLog open_log(const fs::path& folder) {
  auto log = open_recorder_log(folder);
  EXPECT_TRUE(log) << log.error().message();
  return log ? *log : RecorderLog();
}

// A grabber as the display recorder runs one: lavfi at its own pace into the
// recorder's HLS channel, ended by "q".
std::vector<std::string> grabber_args() {
  std::vector<std::string> args = {"-re", "-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30"};
  for (std::string& a : h264_encoder_args("channel-1-display", 500000, "libx264", 0)) args.push_back(std::move(a));
  return args;
}

bool process_exists(int pid) { return ::kill(pid, 0) == 0; }

// Grabbing starts when the first frame is encoded (the init segment is
// written); on a busy machine that takes a while after the spawn. Waits for
// it, at most the overall limit.
bool wait_for_grabbing(const fs::path& folder) {
  const auto limit = Clock::now() + kr::test::kEventWaitLimit;
  while (!fs::exists(folder / "channel-1-display-0-0000.mp4")) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(FfmpegChild, GrabberStopsCleanlyOnQuit) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("grab");
  auto child = spawn_ffmpeg(grabber_args(), folder.path(), open_log(folder.path()), "DisplayRecorder",
                            {.takes_commands = true});
  ASSERT_TRUE(child) << child.error().display();
  ASSERT_TRUE(wait_for_grabbing(folder.path()));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const auto start = Clock::now();
  auto quit = quit_ffmpeg(std::move(*child));
  EXPECT_TRUE(quit) << quit.error().display();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));

  const std::string playlist = read_whole_file(folder / "channel-1-display-0.m3u8");
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos) << playlist;
  // A whole video of what was grabbed.
  auto probe = ffprobe_json(folder / "channel-1-display-0.m3u8");
  ASSERT_TRUE(probe) << probe.error().display();
  EXPECT_EQ(probe->width, 160u);
  EXPECT_GT(probe->duration_ms, 500);
  // The command line is logged without the base arguments.
  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_NE(log.find("[DisplayRecorder] Spawning ffmpeg -re -f lavfi -i testsrc2=size=160x90:rate=30 -c:v libx264"),
            std::string::npos)
      << log;
}

TEST(FfmpegChild, DroppedGrabberIsQuitAndEnded) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("drop");
  int pid = -1;
  {
    auto child = spawn_ffmpeg(grabber_args(), folder.path(), open_log(folder.path()), "DisplayRecorder",
                              {.takes_commands = true});
    ASSERT_TRUE(child) << child.error().display();
    pid = child->pid();
    // Dropped once it grabs, so that "q" finishes a grabber at work: one
    // still starting up on a busy machine can outlast the grace after "q".
    ASSERT_TRUE(wait_for_grabbing(folder.path()));
  }
  EXPECT_FALSE(process_exists(pid));
  // "q" let it finish its playlist.
  EXPECT_NE(read_whole_file(folder / "channel-1-display-0.m3u8").find("#EXT-X-ENDLIST"), std::string::npos);
}

// A stand-in ffmpeg that prints three error lines and then ignores its input
// for longer than any wait of a test: a stop that waited for it to end by
// itself outlasts the overall limit.
class StubbornFfmpeg : public ::testing::Test {
 protected:
  kr::test::TempFolder folder{"stubborn"};
  fs::path program = kr::test::write_fake_program(folder / "bin", "ffmpeg",
                                                  "printf 'one\\n\\ntwo\\r\\n' >&2\nexec /bin/sleep 120");
  ScopedEnv ffmpeg{"KR_FFMPEG", program.string()};
};

TEST_F(StubbornFfmpeg, QuitKillsAfterTheDeadline) {
  auto child = spawn_ffmpeg({}, folder.path(), open_log(folder.path()), "DisplayRecorder", {.takes_commands = true});
  ASSERT_TRUE(child) << child.error().display();
  const int pid = child->pid();
  const auto start = Clock::now();
  auto quit = quit_ffmpeg(std::move(*child), std::chrono::milliseconds(300));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, kr::test::kEventWaitLimit);
  ASSERT_FALSE(quit);
  // The real status of a killed child, not a made-up exit code.
  EXPECT_EQ(quit.error().display(), "capture: DisplayRecorder: ffmpeg exited with signal: 9 (SIGKILL)");
  EXPECT_FALSE(process_exists(pid));

  // Every line of the error stream, the empty one too, reached the log
  // before the stop returned; an empty argument list is logged with its
  // trailing space.
  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_NE(log.find("[DisplayRecorder] Spawning ffmpeg \n"), std::string::npos) << log;
  EXPECT_NE(log.find("warning  [DisplayRecorder] ffmpeg: one\n"), std::string::npos) << log;
  EXPECT_NE(log.find("warning  [DisplayRecorder] ffmpeg: \n"), std::string::npos) << log;
  EXPECT_NE(log.find("warning  [DisplayRecorder] ffmpeg: two\n"), std::string::npos) << log;
}

TEST_F(StubbornFfmpeg, DropEndsAChildThatIgnoresItsInput) {
  int pid = -1;
  const auto start = Clock::now();
  {
    auto child = spawn_ffmpeg({}, folder.path(), open_log(folder.path()), "CameraRecorder");
    ASSERT_TRUE(child);
    pid = child->pid();
    child->set_drop_grace(std::chrono::milliseconds(200));
  }
  EXPECT_LT(Clock::now() - start, kr::test::kEventWaitLimit);
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(StubbornFfmpeg, KillGivesTheKilledStatus) {
  auto child = spawn_ffmpeg({}, folder.path(), open_log(folder.path()), "CameraRecorder");
  ASSERT_TRUE(child);
  const auto status = kill_ffmpeg(std::move(*child));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), "signal: 9 (SIGKILL)");
}

TEST(FfmpegChild, FinishJudgesTheExitAndAddsNoStdin) {
  kr::test::TempFolder folder("finish");
  const fs::path args_file = folder / "args";
  struct Case {
    int exit_code;
    FfmpegPipes pipes;
    const char* error;  // none: success
    const char* args;
  };
  const Case cases[] = {
      {0, {}, nullptr, "-hide_banner\n-loglevel\nwarning\n-nostdin\n-i\npipe:0\nout.m4a\n"},
      {3, {}, "capture: CameraRecorder: ffmpeg exited with exit code: 3", nullptr},
      {0, {.takes_commands = true}, nullptr, "-hide_banner\n-loglevel\nwarning\n-i\npipe:0\nout.m4a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit_code);
    fs::remove(args_file);
    const fs::path program = kr::test::write_fake_program(
        folder / "bin", "ffmpeg",
        kr::test::record_arguments_to(args_file) + "\n/bin/cat > /dev/null\nexit " + std::to_string(c.exit_code));
    ScopedEnv ffmpeg("KR_FFMPEG", program.string());
    auto child = spawn_ffmpeg({"-i", "pipe:0", "out.m4a"}, folder.path(), RecorderLog(), "CameraRecorder", c.pipes);
    ASSERT_TRUE(child) << child.error().display();
    ASSERT_TRUE(child->write_stdin(std::string_view("samples")));
    auto finished = finish_ffmpeg(std::move(*child));
    if (c.error) {
      ASSERT_FALSE(finished);
      EXPECT_EQ(finished.error().display(), c.error);
      EXPECT_EQ(finished.error().kind(), RecordingError::Kind::Capture);
    } else {
      EXPECT_TRUE(finished) << finished.error().display();
    }
    if (c.args) {
      EXPECT_EQ(read_whole_file(args_file), c.args);
    }
  }
}

TEST(FfmpegChild, KillAfterTheChildEndedGivesItsExit) {
  kr::test::TempFolder folder("ended");
  ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", "exit 5").string());
  auto child = spawn_ffmpeg({}, folder.path(), RecorderLog(), "CameraRecorder");
  ASSERT_TRUE(child);
  while (true) {
    auto ended = child->try_wait();
    ASSERT_TRUE(ended);
    if (*ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The quit command goes to a child that has gone: its exit decides.
  auto again = spawn_ffmpeg({}, folder.path(), RecorderLog(), "DisplayRecorder", {.takes_commands = true});
  ASSERT_TRUE(again);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto quit = quit_ffmpeg(std::move(*again));
  ASSERT_FALSE(quit);
  EXPECT_EQ(quit.error().display(), "capture: DisplayRecorder: ffmpeg exited with exit code: 5");

  const auto status = kill_ffmpeg(std::move(*child));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), "exit code: 5");
}

TEST(FfmpegChild, ExitTexts) {
  using platform::ExitStatus;
  struct Case {
    ExitStatus status;
    const char* text;  // none: success
  };
  const Case cases[] = {
      {{.kind = ExitStatus::Kind::Exited, .code = 0}, nullptr},
      {{.kind = ExitStatus::Kind::Exited, .code = 1}, "L: ffmpeg exited with exit code: 1"},
      {{.kind = ExitStatus::Kind::Exited, .code = 2147483647}, "L: ffmpeg exited with exit code: 2147483647"},
      {{.kind = ExitStatus::Kind::Exited, .code = static_cast<int>(3221225477u)},
       "L: ffmpeg exited with exit code: 0xc0000005"},
      {{.kind = ExitStatus::Kind::Signaled, .signal = 9}, "L: ffmpeg exited with signal: 9 (SIGKILL)"},
      {{.kind = ExitStatus::Kind::Signaled, .signal = 11, .core_dumped = true},
       "L: ffmpeg exited with signal: 11 (SIGSEGV) (core dumped)"},
  };
  for (const Case& c : cases) {
    auto result = ffmpeg_exit_result("L", c.status);
    if (!c.text) {
      EXPECT_TRUE(result);
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), RecordingError::capture(c.text));
  }
}

TEST(FfmpegChild, SpawnFailures) {
  kr::test::TempFolder folder("spawn");
  {
    ScopedEnv path("PATH", (folder / "empty").string());
    ScopedEnv ffmpeg("KR_FFMPEG", (folder / "none").string());
    auto child = spawn_ffmpeg({"-i", "x"}, folder.path(), open_log(folder.path()), "DisplayRecorder");
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error(), RecordingError::ffmpeg_not_found());
    EXPECT_EQ(read_whole_file(folder / kRecorderLogName), "");  // nothing logged
  }
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  auto child = spawn_ffmpeg({"-i", "x"}, folder / "missing", open_log(folder.path()), "DisplayRecorder");
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(child.error().path(), "ffmpeg");
  EXPECT_EQ(child.error().display(), "I/O error at ffmpeg: No such file or directory");
  // The command line was logged before the start failed.
  EXPECT_NE(read_whole_file(folder / kRecorderLogName).find("[DisplayRecorder] Spawning ffmpeg -i x\n"),
            std::string::npos);
}

TEST(FfmpegChild, ReaderHandsOutTheStandardOutput) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("reader");
  auto reader = spawn_ffmpeg_with_stdout({"-f", "lavfi", "-i", "testsrc=size=32x16:rate=10", "-frames:v", "3", "-f",
                                          "rawvideo", "-pix_fmt", "yuv420p", "pipe:1"},
                                         ".", open_log(folder.path()), "CameraRecorder");
  ASSERT_TRUE(reader) << reader.error().display();
  std::array<std::byte, 3 * 32 * 16 * 3 / 2 + 1> frames;
  auto read = reader->output.read_full(frames);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, frames.size() - 1);  // three frames, then the end
  EXPECT_TRUE(finish_ffmpeg(std::move(reader->child)));
  auto after = reader->output.read(frames);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, 0u);
}

TEST(FfmpegChild, AudioChannelFileNames) {
  EXPECT_EQ(audio_channel_file_name(2, "microphone", 1), "channel-2-microphone-1.m4a");
  EXPECT_EQ(audio_channel_file_name(1, "systemAudio", 0), "channel-1-systemAudio-0.m4a");
  EXPECT_EQ(audio_channel_file_name(12, "systemAudio", 305), "channel-12-systemAudio-305.m4a");
}

}  // namespace
}  // namespace kr::recording
