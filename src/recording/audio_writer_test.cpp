#include "recording/audio_writer.hpp"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "recording/audio_test_support.hpp"
#include "recording/recording_config.hpp"

namespace kr::recording {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnv;

struct WriterFixture {
  kr::test::TempFolder folder;
  RecorderLog log;

  WriterFixture() {
    auto opened = open_recorder_log(folder.path());
    EXPECT_TRUE(opened.has_value());
    if (opened) log = *opened;
  }
  std::string log_text() const { return test::read_whole_file(folder.path() / "ravazavizire.log"); }
};

// Starts a session of `writer` writing `path` and aligns it so that the
// sound written starts at the start the writer answers, which it returns.
// (With the real encoder, the file's decoded time 0 then lies the encoder's
// delay before it.)
double start_session(const AudioWriter& writer, const std::filesystem::path& path) {
  const double before = process_time_ms();
  auto started = start_audio_session(writer.commands(), path);
  EXPECT_TRUE(started.has_value()) << started.error().display();
  if (!started) return 0;
  EXPECT_GE(*started, before);
  EXPECT_LE(*started, process_time_ms());
  align_audio_session(writer.commands(), *started - kAacEncoderDelayMs);
  return *started;
}

std::size_t leading_zeros(const std::vector<float>& samples) {
  std::size_t n = 0;
  while (n < samples.size() && samples[n] == 0.0f) ++n;
  return n;
}

TEST(AudioWriter, WritesEverySessionsChunksWhereTheyWereCaptured) {
  WriterFixture fixture;
  const auto& folder = fixture.folder.path();
  ScopedEnv ffmpeg("KR_FFMPEG", test::write_copying_ffmpeg(folder / "bin").string());
  auto writer = spawn_audio_writer(48000, 2, fixture.log, "MicrophoneRecorder");
  ASSERT_TRUE(writer.has_value());
  const std::vector<float> chunk(960, 0.5f);  // 480 stereo frames, 10 ms
  const std::vector<float> other(960, -0.25f);
  push_audio_samples(writer->commands(), chunk, process_time_ms());  // no session yet: dropped

  // A first chunk 250 ms after the start gets 250 ms of silence in front; a
  // chunk claiming an earlier time lies where sound is already written and is
  // dropped; one 30 ms after the first one's end comes after 30 ms of
  // silence, one 5 ms late follows at once. The session ended at its start
  // gets no closing silence.
  const double first = start_session(*writer, folder / "channel-2-microphone-0.m4a");
  push_audio_samples(writer->commands(), chunk, first + 250);
  push_audio_samples(writer->commands(), other, first - 5000);
  push_audio_samples(writer->commands(), other, first + 290);
  push_audio_samples(writer->commands(), chunk, first + 305);
  ASSERT_TRUE(end_audio_session(writer->commands(), first).has_value());
  push_audio_samples(writer->commands(), chunk, process_time_ms());  // between sessions: dropped

  const auto args = test::read_whole_file(folder / "ffmpeg-args");
  EXPECT_EQ(args,
            "-hide_banner\n-loglevel\nwarning\n-nostdin\n-y\n-f\nf32le\n-ar\n48000\n-ac\n2\n-ch_layout\nstereo\n"
            "-i\npipe:0\n-c:a\naac\n-b:a\n64k\n-ac\n1\n-ar\n48000\n-movflags\n+empty_moov+default_base_moof\n"
            "-frag_duration\n1000000\n-flush_packets\n1\n-f\nipod\nchannel-2-microphone-0.m4a\n");
  EXPECT_EQ(test::read_whole_file(folder / "ffmpeg-pwd"), folder.string() + "\n");
  std::vector<float> expected(2 * 12000, 0.0f);
  expected.insert(expected.end(), chunk.begin(), chunk.end());
  expected.insert(expected.end(), 2 * 1440, 0.0f);
  expected.insert(expected.end(), other.begin(), other.end());
  expected.insert(expected.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(test::read_floats(folder / "channel-2-microphone-0.m4a"), expected);

  // A session without any sound gets its length in silence, at most 2 s.
  const double second = start_session(*writer, folder / "channel-2-microphone-1.m4a");
  ASSERT_TRUE(end_audio_session(writer->commands(), second + 1000).has_value());
  const double third = start_session(*writer, folder / "channel-2-microphone-2.m4a");
  ASSERT_TRUE(end_audio_session(writer->commands(), third + 60000).has_value());
  const auto short_silence = test::read_floats(folder / "channel-2-microphone-1.m4a");
  EXPECT_EQ(short_silence.size(), 2u * 48000);
  EXPECT_EQ(leading_zeros(short_silence), short_silence.size());
  EXPECT_EQ(test::read_floats(folder / "channel-2-microphone-2.m4a").size(), 2u * 96000);

  stop_audio_writer(*writer);
  const std::string log = fixture.log_text();
  EXPECT_EQ(test::count_lines_with(log, "[MicrophoneRecorder] Spawning ffmpeg -y -f f32le -ar 48000 -ac 2 "), 3);
  EXPECT_EQ(test::count_lines_with(log, "[MicrophoneRecorder] Started audio session. file=channel-2-microphone-0.m4a "
                                        "rate=48000 channels=2\n"),
            1);
  EXPECT_EQ(test::count_lines_with(log, "[MicrophoneRecorder] Aligned first chunk. offsetMs=250.0\n"), 1) << log;
  EXPECT_EQ(test::count_lines_with(log, "overlapMs=5260.0\n"), 1) << log;
  EXPECT_EQ(test::count_lines_with(log, "Sound resumed after a gap; silence fills it. gapMs=30.0\n"), 1) << log;
}

// A session's chunks wait for its origin: those captured before it (and the
// encoder's delay after it, which decoding puts in front) are cut off, the
// rest placed from there. One that ends unaligned is lined up with its own
// start.
TEST(AudioWriter, ChunksWaitForTheSessionsOrigin) {
  WriterFixture fixture;
  const auto& folder = fixture.folder.path();
  ScopedEnv ffmpeg("KR_FFMPEG", test::write_copying_ffmpeg(folder / "bin").string());
  auto writer = spawn_audio_writer(48000, 1, fixture.log, "MicrophoneRecorder");
  ASSERT_TRUE(writer.has_value());
  auto started = start_audio_session(writer->commands(), folder / "aligned.m4a");
  ASSERT_TRUE(started);
  const std::vector<float> before(480, 0.25f);
  const std::vector<float> after(480, 0.5f);
  push_audio_samples(writer->commands(), before, *started);       // 0 .. 10 ms
  push_audio_samples(writer->commands(), before, *started + 10);  // 10 .. 20 ms: half before the origin
  push_audio_samples(writer->commands(), after, *started + 20);
  align_audio_session(writer->commands(), *started + 15 - kAacEncoderDelayMs);
  align_audio_session(writer->commands(), *started + 500);  // a second one changes nothing
  ASSERT_TRUE(end_audio_session(writer->commands(), *started + 15).has_value());
  std::vector<float> expected(240, 0.25f);
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(test::read_floats(folder / "aligned.m4a"), expected);

  auto unaligned = start_audio_session(writer->commands(), folder / "unaligned.m4a");
  ASSERT_TRUE(unaligned);
  push_audio_samples(writer->commands(), after, *unaligned + kAacEncoderDelayMs + 5);
  ASSERT_TRUE(end_audio_session(writer->commands(), *unaligned).has_value());
  std::vector<float> late(240, 0.0f);
  late.insert(late.end(), after.begin(), after.end());
  EXPECT_EQ(test::read_floats(folder / "unaligned.m4a"), late);
}

// A source that hands its sound on late: the session's end waits for the
// sound captured up to it (not for the whole delivery delay), and what lies
// past the end is cut off. Without a delay told, the end does not wait.
TEST(AudioWriter, ASessionsEndWaitsForTheSoundCapturedUpToIt) {
  WriterFixture fixture;
  const auto& folder = fixture.folder.path();
  ScopedEnv ffmpeg("KR_FFMPEG", test::write_copying_ffmpeg(folder / "bin").string());
  auto writer = spawn_audio_writer(48000, 1, fixture.log, "MicrophoneRecorder");
  ASSERT_TRUE(writer.has_value());
  set_audio_capture_delay(writer->commands(), 2000);
  const std::vector<float> chunk(960, 0.5f);  // 20 ms
  const double start = start_session(*writer, folder / "drained.m4a");
  push_audio_samples(writer->commands(), chunk, start);
  const auto asked = std::chrono::steady_clock::now();
  auto end = request_audio_session_end(writer->commands(), start + 50);
  // The rest comes a moment after the end was asked for: 20 .. 40 ms, and
  // 40 .. 60 ms, of which the end keeps 10 ms.
  std::this_thread::sleep_for(100ms);
  push_audio_samples(writer->commands(), chunk, start + 20);
  push_audio_samples(writer->commands(), chunk, start + 40);
  ASSERT_TRUE(wait_audio_session_end(std::move(end)).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms) << "the end waited for more than the sound up to it";
  EXPECT_EQ(test::read_floats(folder / "drained.m4a"), std::vector<float>(2400, 0.5f));

  // Sound that never comes: the end gives up after the delay and a margin,
  // and the session's length is silence.
  set_audio_capture_delay(writer->commands(), 100);
  const double late = start_session(*writer, folder / "missing.m4a");
  const auto waited_from = std::chrono::steady_clock::now();
  ASSERT_TRUE(end_audio_session(writer->commands(), late + 30).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - waited_from, 300ms);
  EXPECT_EQ(test::read_floats(folder / "missing.m4a"), std::vector<float>(1440, 0.0f));
  EXPECT_NE(fixture.log_text().find("The sound up to the session's end did not all come. missingMs="),
            std::string::npos);
}

TEST(AudioWriter, ReportsWhatKeepsASessionFromStartingOrEnding) {
  WriterFixture fixture;
  const auto& folder = fixture.folder.path();
  auto writer = spawn_audio_writer(44100, 1, fixture.log, "SystemAudioRecorder");
  ASSERT_TRUE(writer.has_value());
  {
    ScopedEnv path("PATH", (folder / "empty").string());
    ScopedEnv ffmpeg("KR_FFMPEG", (folder / "no-ffmpeg").string());
    auto started = start_audio_session(writer->commands(), folder / "channel-3-systemAudio-0.m4a");
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().kind(), RecordingError::Kind::FfmpegNotFound);
    EXPECT_TRUE(end_audio_session(writer->commands(), process_time_ms()).has_value()) << "no session was open";
  }
  ScopedEnv ffmpeg("KR_FFMPEG", test::write_copying_ffmpeg(folder / "bin", 3).string());
  auto missing = start_audio_session(writer->commands(), folder / "no-folder" / "channel-3-systemAudio-0.m4a");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(missing.error().path(), "ffmpeg");

  // An encoder that fails at the end fails the session's end.
  ASSERT_TRUE(start_audio_session(writer->commands(), folder / "channel-3-systemAudio-0.m4a").has_value());
  auto ended = end_audio_session(writer->commands(), process_time_ms());
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().display(), "capture: SystemAudioRecorder: ffmpeg exited with exit code: 3");

  // The writer's thread carries its source's name (cut to the system's 15 bytes).
  bool named = false;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks))
      named = named || test::read_whole_file(std::string("/proc/self/task/") + entry->d_name + "/comm") ==
                           "kr-audio-System\n";
    ::closedir(tasks);
  }
  EXPECT_TRUE(named);

  // After the writer has stopped, sessions are refused and chunks dropped.
  stop_audio_writer(*writer);
  stop_audio_writer(*writer);
  push_audio_samples(writer->commands(), {0.1f}, process_time_ms());
  const auto refused = start_audio_session(writer->commands(), folder / "late.m4a");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "capture: audio writer stopped");
  EXPECT_EQ(end_audio_session(writer->commands(), 0).error().display(), "capture: audio writer stopped");
}

// Pushes `seconds` of a 440 Hz sine at 44.1 kHz mono in 100 ms chunks, the
// first at `time_ms`.
void push_sine(const AudioWriter& writer, double seconds, double time_ms) {
  const int chunks = static_cast<int>(seconds * 10);
  for (int i = 0; i < chunks; ++i)
    push_audio_samples(writer.commands(), test::sine_frames(4410, 1, 44100, 440, 0.5, std::size_t(i) * 4410),
                       time_ms + 100.0 * i);
}

TEST(AudioWriter, EncodesAacFilesAndFinishesThemAtEveryEnd) {
  WriterFixture fixture;
  const auto& folder = fixture.folder.path();
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  auto writer = spawn_audio_writer(44100, 1, fixture.log, "MicrophoneRecorder");
  ASSERT_TRUE(writer.has_value());
  const double first = start_session(*writer, folder / "channel-2-microphone-0.m4a");
  push_sine(*writer, 1.0, first);
  // A second start without an end finishes the first file.
  const double second = start_session(*writer, folder / "channel-2-microphone-1.m4a");
  push_sine(*writer, 0.5, second);
  // Destroying the writer finishes an open file.
  { AudioWriter gone = std::move(*writer); }

  const auto one = test::probe_channel_file(folder / "channel-2-microphone-0.m4a");
  ASSERT_TRUE(one.has_value());
  EXPECT_NEAR(*one, 1.0, 0.05);
  const auto half = test::probe_channel_file(folder / "channel-2-microphone-1.m4a");
  ASSERT_TRUE(half.has_value());
  EXPECT_NEAR(*half, 0.5, 0.05);
  // Resampled from 44.1 kHz, the sine keeps its level.
  EXPECT_NEAR(test::rms_of(test::decode_channel_file(folder / "channel-2-microphone-0.m4a")), 0.354, 0.02);
}

// The ffmpeg children of this process.
std::vector<pid_t> ffmpeg_children() {
  std::vector<pid_t> out;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return out;
  while (dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ..."
    const auto close = line.rfind(')');
    if (close == std::string::npos || line.find("(ffmpeg)") == std::string::npos) continue;
    pid_t parent = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid() && state != 'Z')
      out.push_back(pid);
  }
  ::closedir(proc);
  return out;
}

// The bytes process `pid` has read so far.
std::uint64_t bytes_read_by(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TEST(AudioWriter, AKilledEncoderEndsTheFileWhichStillPlays) {
  WriterFixture fixture;
  const auto& folder = fixture.folder.path();
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  auto writer = spawn_audio_writer(44100, 1, fixture.log, "MicrophoneRecorder");
  ASSERT_TRUE(writer.has_value());
  const double started = start_session(*writer, folder / "channel-2-microphone-0.m4a");
  push_sine(*writer, 3.0, started);
  const auto children = ffmpeg_children();
  ASSERT_EQ(children.size(), 1u);
  // Once ffmpeg has read the three seconds it has begun to encode them.
  for (int i = 0; i < 500 && bytes_read_by(children[0]) < 3 * 44100 * 4; ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(100ms);
  // ffmpeg completes its file when terminated; the next write finds it gone.
  ASSERT_EQ(::kill(children[0], SIGTERM), 0);
  const auto log_file = folder / "ravazavizire.log";
  for (int i = 0; i < 250 && test::read_whole_file(log_file).find("Audio write failed") == std::string::npos; ++i) {
    push_audio_samples(writer->commands(), test::sine_frames(441, 1, 44100, 440, 0.5), process_time_ms());
    std::this_thread::sleep_for(20ms);
  }
  push_sine(*writer, 0.5, process_time_ms());  // the rest of the session is dropped
  auto ended = end_audio_session(writer->commands(), process_time_ms());
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().display(), "I/O error at ffmpeg stdin: Broken pipe");
  EXPECT_EQ(test::count_lines_with(fixture.log_text(), "Audio write failed, stopping session: I/O error at ffmpeg "
                                                       "stdin: Broken pipe"),
            1);

  // The next session is a new file and a new encoder.
  const double next = start_session(*writer, folder / "channel-2-microphone-1.m4a");
  push_sine(*writer, 0.3, next);
  EXPECT_TRUE(end_audio_session(writer->commands(), next + 300).has_value());

  const auto played = test::probe_channel_file(folder / "channel-2-microphone-0.m4a");
  ASSERT_TRUE(played.has_value());
  EXPECT_GT(*played, 1.0);
  EXPECT_LT(*played, 4.0);
  EXPECT_GT(test::rms_of(test::decode_channel_file(folder / "channel-2-microphone-0.m4a")), 0.2);
  const auto after = test::probe_channel_file(folder / "channel-2-microphone-1.m4a");
  ASSERT_TRUE(after.has_value());
  EXPECT_NEAR(*after, 0.3, 0.05);
}

}  // namespace
}  // namespace kr::recording
