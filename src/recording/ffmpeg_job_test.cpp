#include "recording/ffmpeg_job.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/testing/fake_program.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::ScopedEnv;

std::vector<std::string> job_args(std::vector<std::string> rest) {
  std::vector<std::string> args = {"-y", "-nostdin", "-hide_banner", "-loglevel", "error", "-progress", "pipe:1",
                                   "-nostats"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// An encoding at the pace of its source that never ends by itself.
std::vector<std::string> endless_job() {
  return job_args({"-re", "-f", "lavfi", "-i", "testsrc2=size=64x36:rate=30", "-c:v", "libx264", "-preset",
                   "ultrafast", "out.mp4"});
}

TEST(FfmpegJob, ProgressLines) {
  struct Case {
    const char* line;
    double total;
    std::optional<std::uint64_t> done;
  };
  const Case cases[] = {
      {"out_time_us=2500000", 10000, 2500},
      {"out_time_ms=2500000", 10000, 2500},  // also microseconds
      {"out_time_us=2500999", 10000, 2500},  // truncated
      {"out_time_us=  2500000 \r", 10000, 2500},
      {"out_time_us=1.5e6", 10000, 1500},
      {"out_time_us=+2000", 10000, 2},
      {"out_time_us=99000000", 10000, 10000},  // beyond the total
      {"out_time_us=-5000", 10000, 0},
      {"out_time_us=inf", 7000, 7000},
      {"out_time_us=N/A", 10000, std::nullopt},
      {"out_time_us=12abc", 10000, std::nullopt},
      {"out_time_us=", 10000, std::nullopt},
      {"out_time_us=nan", 10000, std::nullopt},
      {"out_time_us=++5", 10000, std::nullopt},
      {"out_time=00:00:02.500000", 10000, std::nullopt},
      {"progress=continue", 10000, std::nullopt},
      {" out_time_us=2500000", 10000, std::nullopt},
      {"", 10000, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_from_line(c.line, c.total), c.done) << c.line;
}

TEST(FfmpegJob, RunsWithProgressAndKeepsItsOutput) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder recording("job");
  const fs::path work = recording / ".join";
  fs::create_directories(work);
  for (double total : {2000.0, 800.0}) {
    core::Progress progress;
    progress.set_total(std::uint64_t(total));
    auto run = run_ffmpeg_job(job_args({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=30:duration=2", "-c:v",
                                        "libx264", "-preset", "ultrafast", "out.mp4"}),
                              work, "join the projects", total, progress, core::CancelFlag());
    ASSERT_TRUE(run) << run.error().display();
    EXPECT_TRUE(fs::exists(work / "out.mp4"));  // written in the work folder, which stays
    if (total == 800) {
      EXPECT_EQ(progress.done(), 800u);
    } else {
      EXPECT_GE(progress.done(), 1500u);
    }
  }
}

TEST(FfmpegJob, FailureGivesTheSentenceAndRemovesTheWorkFolder) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder recording("fail");
  const fs::path work = recording / ".append";
  fs::create_directories(work / "inner");
  auto run = run_ffmpeg_job(job_args({"-i", "no-such-input.mp4", "out.mp4"}), work, "add the video", 1000,
                            core::Progress(), core::CancelFlag());
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().display(), "capture: ffmpeg could not add the video: no-such-input.mp4: No such file or directory");
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::exists(recording.path()));
}

TEST(FfmpegJob, CancelBeforeTheFirstLine) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder recording("cancel");
  const fs::path work = recording / ".join";
  fs::create_directories(work);
  core::CancelFlag cancel;
  cancel.cancel();
  const auto start = Clock::now();
  auto run = run_ffmpeg_job(endless_job(), work, "join the projects", 1e9, core::Progress(), cancel);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), RecordingError::capture("cancelled"));
  EXPECT_FALSE(fs::exists(work));
}

TEST(FfmpegJob, CancelWhileRunning) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder recording("cancel-later");
  const fs::path work = recording / ".join";
  fs::create_directories(work);
  core::CancelFlag cancel;
  core::Progress progress;
  std::thread canceller([&] {
    while (progress.done() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel.cancel();
  });
  auto run = run_ffmpeg_job(endless_job(), work, "join the projects", 1e9, progress, cancel);
  canceller.join();
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), RecordingError::capture("cancelled"));
  EXPECT_FALSE(fs::exists(work));
}

TEST(FfmpegJob, ErrorFloodKeepsItsTail) {
  kr::test::TempFolder recording("flood");
  const fs::path work = recording / ".join";
  fs::create_directories(work);
  // 3 MB of error output, a progress line, then an exit with failure.
  ScopedEnv ffmpeg("KR_FFMPEG",
                   kr::test::write_fake_program(recording / "bin", "ffmpeg",
                                                "/usr/bin/head -c 3000000 /dev/zero | /usr/bin/tr '\\0' e >&2\n"
                                                "echo out_time_us=1000000\nprintf ' last words \\n' >&2\nexit 1")
                       .string());
  core::Progress progress;
  const auto start = Clock::now();
  auto run = run_ffmpeg_job(job_args({}), work, "join the projects", 5000, progress, core::CancelFlag());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  ASSERT_FALSE(run);
  const std::string& text = run.error().text();
  EXPECT_TRUE(text.starts_with("ffmpeg could not join the projects: eee")) << text.substr(0, 80);
  EXPECT_TRUE(text.ends_with("eee last words"));
  EXPECT_LE(text.size(), kJobErrorTail + 64);
  EXPECT_EQ(progress.done(), 1000u);
  EXPECT_FALSE(fs::exists(work));
}

TEST(FfmpegJob, StartFailures) {
  kr::test::TempFolder recording("start");
  {
    // An empty error stream leaves the sentence ending after its colon.
    const fs::path work = recording / ".append";
    fs::create_directories(work);
    ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(recording / "bin", "ffmpeg", "exit 2").string());
    auto run = run_ffmpeg_job(job_args({}), work, "add the video", 1, core::Progress(), core::CancelFlag());
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), RecordingError::capture("ffmpeg could not add the video: "));
    EXPECT_FALSE(fs::exists(work));
  }
  {
    const fs::path work = recording / ".join";
    fs::create_directories(work);
    ScopedEnv path("PATH", (recording / "empty").string());
    ScopedEnv ffmpeg("KR_FFMPEG", (recording / "none").string());
    auto run = run_ffmpeg_job(job_args({}), work, "join the projects", 1, core::Progress(), core::CancelFlag());
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), RecordingError::ffmpeg_not_found());
    EXPECT_FALSE(fs::exists(work));
  }
  {
    ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
    const fs::path work = recording / "missing";
    auto run = run_ffmpeg_job(job_args({}), work, "join the projects", 1, core::Progress(), core::CancelFlag());
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind(), RecordingError::Kind::Io);
    EXPECT_EQ(run.error().path(), work);
  }
}

TEST(FfmpegJob, ErrorTextIsTrimmedAndLossy) {
  EXPECT_EQ(process_error_text("  \n\tbad input\r\n"), "bad input");
  EXPECT_EQ(process_error_text("\xff ok \u3000"), "\uFFFD ok");
  EXPECT_EQ(process_error_text(""), "");
}

}  // namespace
}  // namespace kr::recording
