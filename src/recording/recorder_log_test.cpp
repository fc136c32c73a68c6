#include "recording/recorder_log.hpp"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "core/log.hpp"
#include "core/testing/temp_folder.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using test::read_whole_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Sets TZ for the scope.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedZone() {
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(RecorderLog, LineLayoutAndPadding) {
  EXPECT_EQ(format_log_line("T", "notice", "Recorder", "Session 0 started."), "T notice   [Recorder] Session 0 started.\n");
  EXPECT_EQ(format_log_line("T", "warning", "DisplayRecorder", "x"), "T warning  [DisplayRecorder] x\n");
  EXPECT_EQ(format_log_line("T", "debug", "S", "x"), "T debug    [S] x\n");
  EXPECT_EQ(format_log_line("T", "error", "S", "x"), "T error    [S] x\n");
  EXPECT_EQ(format_log_line("T", "error", "S", ""), "T error    [S] \n");
  EXPECT_EQ(format_log_line("T", "notice", "S", "two\nlines"), "T notice   [S] two\nlines\n");

  // 14:05:09.042 local time on 2 March 2025, one hour east of UTC.
  const auto instant = std::chrono::sys_days{std::chrono::year{2025} / 3 / 2} + std::chrono::hours(13) +
                       std::chrono::minutes(5) + std::chrono::seconds(9) + std::chrono::milliseconds(42);
  {
    ScopedZone zone("XXX-01:00");
    EXPECT_EQ(log_timestamp(instant), "2025-03-02T14:05:09.042+0100");
  }
  // Each zone at another second: the local time of a second is worked out
  // once (a zone changed within that second is not seen).
  {
    ScopedZone zone("YYY+05:30");
    EXPECT_EQ(log_timestamp(instant + std::chrono::seconds(1)), "2025-03-02T07:35:10.042-0530");
  }
  {
    ScopedZone zone("UTC0");
    EXPECT_EQ(log_timestamp(instant + std::chrono::seconds(2) + std::chrono::microseconds(999)),
              "2025-03-02T13:05:11.042+0000");
    EXPECT_EQ(log_timestamp(instant + std::chrono::seconds(2) + std::chrono::milliseconds(958)),
              "2025-03-02T13:05:12.000+0000");
  }
}

TEST(RecorderLog, AppendsToTheFolderLog) {
  kr::test::TempFolder folder("recorder-log");
  const fs::path file = folder / "ravazavizire.log";
  std::ofstream(file) << "earlier line\n";
  {
    auto log = open_recorder_log(folder.path());
    ASSERT_TRUE(log) << log.error().message();
    EXPECT_TRUE(log->has_file());
    write_log_line(*log, "notice", "Recorder", "Recording started.");
    // Each line is in the file when the call returns.
    const auto lines = lines_of(read_whole_file(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier line");
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} notice   \[Recorder\] Recording started\.)")))
        << lines[1];
    RecorderLog copy = *log;
    write_log_line(copy, "error", "Recorder", "two\nlines");
  }
  const auto lines = lines_of(read_whole_file(file));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[2].ends_with("error    [Recorder] two"));
  EXPECT_EQ(lines[3], "lines");
}

TEST(RecorderLog, OpeningFailsWithoutAFolderAndAFileLessLogDropsLines) {
  kr::test::TempFolder folder("recorder-log");
  EXPECT_FALSE(open_recorder_log(folder / "missing"));
  fs::create_directory(folder / "ravazavizire.log");  // a folder in the file's place
  auto blocked = open_recorder_log(folder.path());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), std::errc::is_a_directory);

  RecorderLog none;
  EXPECT_FALSE(none.has_file());
  write_log_line(none, "notice", "CameraRecorder", "dropped");
  log_warning(none, "CameraRecorder", "dropped too");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(RecorderLog, ConcurrentLinesNeverInterleave) {
  kr::test::TempFolder folder("recorder-log");
  auto log = open_recorder_log(folder.path());
  ASSERT_TRUE(log);
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t, handle = *log] {
      const char* words[] = {"debug", "notice", "warning", "error"};
      for (int i = 0; i < kLines; ++i)
        write_log_line(handle, words[i % 4], "T" + std::to_string(t), "line " + std::to_string(t) + " " + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();

  const auto lines = lines_of(read_whole_file(folder / "ravazavizire.log"));
  ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
  const std::regex form(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} (debug   |notice  |warning |error   ) \[T(\d)\] line (\d) (\d+))");
  std::set<std::pair<int, int>> seen;
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    ASSERT_EQ(m[2], m[3]) << line;
    seen.emplace(std::stoi(m[3]), std::stoi(m[4]));
  }
  EXPECT_EQ(seen.size(), std::size_t(kThreads * kLines));
}

TEST(RecorderLog, EmittersReachTheFileAndTheStructuredLog) {
  kr::test::TempFolder folder("recorder-log");
  auto log = open_recorder_log(folder.path());
  ASSERT_TRUE(log);
  auto structured = core::logger("kr_recording::log");
  std::ostringstream captured;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  sink->set_pattern("%l %n %v");
  structured->sinks().push_back(sink);
  const auto old_level = structured->level();
  structured->set_level(spdlog::level::debug);

  log_debug(*log, "InputRecorder", "d");
  log_notice(*log, "Recorder", "Session 0 started.");
  log_warning(*log, "DisplayRecorder", "ffmpeg: slow");
  log_error(*log, "CursorRecorder", "e");
  // Filtered to warnings, the structured log drops the notice; the file does not.
  structured->set_level(spdlog::level::warn);
  log_notice(*log, "Recorder", "file only");

  structured->set_level(old_level);
  structured->sinks().pop_back();
  EXPECT_EQ(captured.str(),
            "debug kr_recording::log [InputRecorder] d\n"
            "info kr_recording::log [Recorder] Session 0 started.\n"
            "warning kr_recording::log [DisplayRecorder] ffmpeg: slow\n"
            "error kr_recording::log [CursorRecorder] e\n");
  const auto lines = lines_of(read_whole_file(folder / "ravazavizire.log"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].ends_with(" debug    [InputRecorder] d"));
  EXPECT_TRUE(lines[1].ends_with(" notice   [Recorder] Session 0 started."));
  EXPECT_TRUE(lines[2].ends_with(" warning  [DisplayRecorder] ffmpeg: slow"));
  EXPECT_TRUE(lines[3].ends_with(" error    [CursorRecorder] e"));
  EXPECT_TRUE(lines[4].ends_with(" notice   [Recorder] file only"));
}

}  // namespace
}  // namespace kr::recording
