#include "recording/ffmpeg_tools.hpp"

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/utf8.hpp"
#include "media/ffmpeg.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(FfmpegTools, BaseCommand) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  auto path = ffmpeg_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "/usr/bin/ffmpeg");
  auto command = ffmpeg_command();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->program, "/usr/bin/ffmpeg");
  EXPECT_EQ(command->args, (std::vector<std::string>{"-hide_banner", "-loglevel", "warning"}));
  EXPECT_TRUE(command->no_console_window);
}

TEST(FfmpegTools, NoFfmpegAnywhere) {
  kr::test::TempFolder empty("no-ffmpeg");
  ScopedEnv path("PATH", empty.path().string());
  ScopedEnv ffmpeg("KR_FFMPEG", (empty / "ffmpeg").string());
  ScopedEnv ffprobe("KR_FFPROBE", std::nullopt);
  ASSERT_FALSE(ffmpeg_command());
  EXPECT_EQ(ffmpeg_command().error(), RecordingError::ffmpeg_not_found());
  EXPECT_EQ(ffprobe_json(empty / "clip.mp4").error(), RecordingError::ffmpeg_not_found());
  // An ffmpeg that appears later is not seen: the lookup is not repeated.
  fs::copy_file("/usr/bin/ffmpeg", empty / "ffmpeg");
  EXPECT_FALSE(ffmpeg_path());
  // Every question about a listing is answered no.
  EXPECT_FALSE(media::ffmpeg_lists(media::FfmpegListing::Encoders, "libx264"));
}

// Real ffmpeg runs whose error stream goes through the sink into a recorder
// log; the log's lines are returned.
std::vector<std::string> ffmpeg_log_lines(const fs::path& folder, std::vector<std::string> args) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  auto log = open_recorder_log(folder);
  EXPECT_TRUE(log);
  auto command = ffmpeg_command();
  EXPECT_TRUE(command);
  for (auto& a : args) command->arg(std::move(a));
  command->stderr_mode = platform::Stdio::Pipe;
  command->stderr_line_sink = ffmpeg_stderr_sink("DisplayRecorder", *log);
  auto child = platform::Process::spawn(*command);
  EXPECT_TRUE(child);
  auto status = child->wait_for(std::chrono::seconds(120));
  EXPECT_TRUE(status && *status) << "ffmpeg did not finish: blocked on its error stream?";
  child->finish_stderr();
  std::vector<std::string> lines;
  std::istringstream in(test::read_whole_file(folder / "ravazavizire.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FfmpegTools, ErrorStreamLinesBecomeWarnings) {
  kr::test::TempFolder folder("ffmpeg-stderr");
  const auto lines = ffmpeg_log_lines(folder.path(), {"-i", (folder / "missing.mp4").string(), "-f", "null", "-"});
  ASSERT_FALSE(lines.empty());
  const std::string expected_tail = "warning  [DisplayRecorder] ffmpeg: " + (folder / "missing.mp4").string() +
                                    ": No such file or directory";
  EXPECT_TRUE(lines.back().ends_with(expected_tail)) << lines.back();
}

TEST(FfmpegTools, ErrorStreamPastAMebibyteAndPastInvalidUtf8) {
  // Every frame prints its metadata, which holds bytes that are not UTF-8:
  // far more than a pipe holds, with bad bytes from the first frame on.
  kr::test::TempFolder folder("ffmpeg-stderr");
  constexpr int kFrames = 12000;
  const auto lines = ffmpeg_log_lines(
      folder.path(),
      {"-loglevel", "info", "-f", "lavfi", "-i", "color=c=black:s=16x16:r=1000", "-frames:v", std::to_string(kFrames),
       "-vf", "metadata=mode=add:key=kr_note:value=bad\xff\xfe" "bytes,metadata=mode=print", "-f", "null", "-"});
  std::size_t bytes = 0;
  int notes = 0;
  for (const std::string& line : lines) {
    bytes += line.size() + 1;
    ASSERT_TRUE(core::is_valid_utf8(line));
    ASSERT_NE(line.find(" warning  [DisplayRecorder] ffmpeg: "), std::string::npos) << line;
    if (line.ends_with("kr_note=bad\xEF\xBF\xBD\xEF\xBF\xBD" "bytes")) ++notes;
  }
  EXPECT_GT(bytes, std::size_t(1) << 20);
  EXPECT_EQ(notes, kFrames);
}

}  // namespace
}  // namespace kr::recording
