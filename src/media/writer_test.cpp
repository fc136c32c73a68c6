// Real encodes through the installed ffmpeg, read back with ffprobe and a
// plain ffmpeg decode.

#include "core/testing/temp_folder.hpp"
#include "media/writer.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "core/files.hpp"
#include "core/log.hpp"
#include "media/media_test_support.hpp"
#include "media/probe.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;
using testing_support::make_media;
using testing_support::ScopedEnv;
using kr::test::TempFolder;
using testing_support::write_script;

using Frame = std::vector<std::byte>;

Frame solid_frame(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> pixel) {
  Frame frame(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::byte{pixel[i % 4]};
  return frame;
}

// ffprobe's flat listing of the streams, the container and the chapters:
// keys such as "streams.stream.0.pix_fmt" with their unquoted values.
std::map<std::string, std::string> probe_flat(const fs::path& file) {
  platform::Command command("/usr/bin/ffprobe");
  command.args_from({"-v", "error", "-show_streams", "-show_format", "-show_chapters", "-of", "flat"});
  command.arg(file.string());
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  std::map<std::string, std::string> values;
  if (!out || !out->status.success()) {
    ADD_FAILURE() << "ffprobe refused " << file << ": " << (out ? out->stderr_bytes : out.error().message());
    return values;
  }
  std::size_t start = 0;
  const std::string& text = out->stdout_bytes;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, eq)] = value;
  }
  return values;
}

// The codec of the first audio stream of a flat listing, "" without one (MP4
// and MOV files hold their chapters in a data stream of their own).
std::string audio_codec_name(std::map<std::string, std::string>& flat) {
  for (int i = 0; flat.count("streams.stream." + std::to_string(i) + ".index"); ++i) {
    const std::string prefix = "streams.stream." + std::to_string(i) + ".";
    if (flat[prefix + "codec_type"] == "audio") return flat[prefix + "codec_name"];
  }
  return "";
}

// The first frame of a video as RGBA bytes, decoded by a plain ffmpeg; with
// `filter`, through that filter first.
Frame decode_first_frame(const fs::path& file, const char* filter = nullptr) {
  platform::Command command = ffmpeg_command_for("/usr/bin/ffmpeg");
  command.args_from({"-i", file.c_str(), "-frames:v", "1"});
  if (filter) command.args_from({"-vf", filter});
  command.args_from({"-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  if (!out || !out->status.success()) {
    ADD_FAILURE() << "decoding " << file << " failed: " << (out ? out->stderr_bytes : out.error().message());
    return {};
  }
  const auto* bytes = reinterpret_cast<const std::byte*>(out->stdout_bytes.data());
  return Frame(bytes, bytes + out->stdout_bytes.size());
}

void expect_pixel_near(const Frame& frame, std::size_t pixel, std::array<int, 4> expected, int tolerance,
                       const std::string& what) {
  ASSERT_GE(frame.size(), (pixel + 1) * 4) << what;
  for (std::size_t c = 0; c < 4; ++c)
    EXPECT_NEAR(std::to_integer<int>(frame[pixel * 4 + c]), expected[c], tolerance) << what << ", channel " << c;
}

class RealWriter : public ::testing::Test {
 protected:
  ScopedEnv no_ffmpeg_override_{"KR_FFMPEG", std::nullopt};
  TempFolder dir_;

  // The folder holds nothing but `names`.
  void expect_folder_holds(std::initializer_list<std::string> names) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected(names);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }

  fs::path make_tone(std::string_view name, std::string_view source) {
    const fs::path path = dir_ / name;
    make_media({"-f", "lavfi", "-i", source, path.c_str()});
    return path;
  }
};

TEST_F(RealWriter, ExportWithTwoSoundsAndChapters) {
  const fs::path voice = make_tone("voice.wav", "sine=frequency=440:sample_rate=44100:duration=12");
  const fs::path music = make_tone("music.wav", "sine=frequency=660:sample_rate=48000:duration=8");
  WriterSettings s{.duration_ms = 10000,
                   .audio_inputs = {{.path = voice},
                                    {.path = music,
                                     .filter = "afade=t=in:d=1",
                                     .volume = 0.8,
                                     .delay_ms = 1234.5,
                                     .speed = 1.5}},
                   .chapters = {{0, "Intro"}, {5000, "A=B"}},
                   .fps = 30,
                   .quality = 0.75,
                   .width = 320,
                   .height = 180,
                   .sample_rate = 48000,
                   .codec = VideoCodec::H264};
  const fs::path out = dir_ / "export.mp4";
  auto writer = video_writer_spawn(out, s);
  ASSERT_TRUE(writer) << writer.error().display();
  const auto chapters = writer->chapters_file();
  ASSERT_TRUE(chapters);
  EXPECT_TRUE(fs::exists(*chapters));
  const Frame red = solid_frame(320, 180, {255, 0, 0, 255});
  const Frame blue = solid_frame(320, 180, {0, 0, 255, 255});
  for (int i = 0; i < 300; ++i) {
    auto pushed = video_writer_push_frame(*writer, i < 150 ? red : blue);
    ASSERT_TRUE(pushed) << i << ": " << pushed.error().display();
  }
  EXPECT_EQ(writer->frames_written(), 300u);
  auto finished = video_writer_finish(std::move(*writer));
  ASSERT_TRUE(finished) << finished.error().display();
  EXPECT_EQ(*finished, out);
  EXPECT_FALSE(fs::exists(*chapters));
  EXPECT_FALSE(fs::exists(chapters->parent_path()));
  expect_folder_holds({"voice.wav", "music.wav", "export.mp4"});
  // The export gets the permissions of any new file, not those of a private
  // temporary one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(out).permissions() & fs::perms::all), 0666 & ~mask);

  auto p = probe_flat(out);
  EXPECT_EQ(p["format.duration"], "10.000000");
  EXPECT_EQ(p["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(p["streams.stream.0.pix_fmt"], "yuv420p");
  EXPECT_EQ(p["streams.stream.0.color_space"], "bt709");
  EXPECT_EQ(p["streams.stream.0.color_primaries"], "bt709");
  EXPECT_EQ(p["streams.stream.0.color_transfer"], "bt709");
  EXPECT_EQ(p["streams.stream.0.color_range"], "tv");
  EXPECT_EQ(p["streams.stream.0.nb_frames"], "300");
  EXPECT_EQ(p["streams.stream.1.codec_type"], "audio");
  EXPECT_EQ(p["streams.stream.1.codec_name"], "aac");
  EXPECT_EQ(p["streams.stream.1.sample_rate"], "48000");
  EXPECT_EQ(p["streams.stream.1.channels"], "2");
  EXPECT_EQ(p["chapters.chapter.0.tags.title"], "Intro");
  EXPECT_EQ(p["chapters.chapter.0.start_time"], "0.000000");
  EXPECT_EQ(p["chapters.chapter.1.tags.title"], "A=B");
  EXPECT_EQ(p["chapters.chapter.1.start_time"], "5.000000");
  EXPECT_EQ(p["chapters.chapter.1.end_time"], "10.000000");
  EXPECT_EQ(p.count("chapters.chapter.2.id"), 0u);

  expect_pixel_near(decode_first_frame(out), 320 * 90 + 160, {255, 0, 0, 255}, 3, "red through H.264");
}

// Every codec gives a file that ffprobe reads as that codec, with colours
// that survive the round trip (alpha too, for ProRes 4444).
TEST_F(RealWriter, EveryCodec) {
  struct Case {
    VideoCodec codec;
    const char* file;
    const char* codec_name;
    const char* audio_codec;  // with one sound, or nullptr without
    std::array<std::uint8_t, 4> pushed;   // premultiplied
    std::array<int, 4> decoded;           // straight
    const char* color_space;              // nullptr when untagged
  };
  const Case cases[] = {
      {VideoCodec::H264, "h264.mp4", "h264", nullptr, {255, 0, 0, 255}, {255, 0, 0, 255}, "bt709"},
      {VideoCodec::Hevc, "hevc.mp4", "hevc", "aac", {0, 255, 0, 255}, {0, 255, 0, 255}, "bt709"},
      {VideoCodec::ProRes, "prores.mov", "prores", nullptr, {128, 0, 0, 128}, {255, 0, 0, 128}, "bt709"},
      {VideoCodec::Gif, "anim.gif", "gif", nullptr, {255, 0, 0, 255}, {255, 0, 0, 255}, nullptr},
      {VideoCodec::WebM, "video.webm", "vp9", "opus", {255, 0, 0, 255}, {255, 0, 0, 255}, "bt709"},
  };
  const fs::path tone = make_tone("tone.wav", "sine=frequency=440:sample_rate=48000:duration=1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriterSettings s{.duration_ms = 500, .fps = 10, .quality = 0.5, .width = 64, .height = 48, .codec = c.codec};
    if (c.audio_codec) s.audio_inputs = {{.path = tone}};
    // GIF has no chapters: none is written for it.
    s.chapters = {{0, "Only"}};
    const fs::path out = dir_ / c.file;
    auto writer = video_writer_spawn(out, s);
    ASSERT_TRUE(writer) << writer.error().display();
    EXPECT_EQ(writer->chapters_file().has_value(), c.codec != VideoCodec::Gif);
    const Frame frame = solid_frame(64, 48, c.pushed);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(video_writer_push_frame(*writer, frame));
    auto finished = video_writer_finish(std::move(*writer));
    ASSERT_TRUE(finished) << finished.error().display();

    auto p = probe_flat(out);
    EXPECT_EQ(p["streams.stream.0.codec_name"], c.codec_name);
    EXPECT_EQ(p["streams.stream.0.width"], "64");
    if (c.color_space) {
      EXPECT_EQ(p["streams.stream.0.color_space"], c.color_space);
    }
    EXPECT_EQ(audio_codec_name(p), c.audio_codec ? c.audio_codec : "");
    EXPECT_EQ(p.count("chapters.chapter.0.id"), c.codec == VideoCodec::Gif ? 0u : 1u);
    expect_pixel_near(decode_first_frame(out), 64 * 24 + 32, c.decoded, 3, c.file);
  }
}

// Players decode HD video as limited-range BT.709, whatever the file says:
// saturated colour bars must come back from every codec decoded that way.
TEST_F(RealWriter, ColourBarsComeBackWhenDecodedAsBt709) {
  constexpr std::uint32_t kWidth = 128, kHeight = 64, kBar = kWidth / 8;
  const std::array<std::array<std::uint8_t, 3>, 8> bars = {{{255, 255, 255},
                                                             {255, 255, 0},
                                                             {0, 255, 255},
                                                             {0, 255, 0},
                                                             {255, 0, 255},
                                                             {255, 0, 0},
                                                             {0, 0, 255},
                                                             {0, 0, 0}}};
  Frame frame(std::size_t{kWidth} * kHeight * 4);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x)
      for (std::size_t c = 0; c < 4; ++c)
        frame[(y * kWidth + x) * 4 + c] = std::byte{c < 3 ? bars[x / kBar][c] : std::uint8_t{255}};

  const std::pair<VideoCodec, const char*> cases[] = {{VideoCodec::H264, "bars.mp4"},
                                                      {VideoCodec::Hevc, "bars-hevc.mp4"},
                                                      {VideoCodec::WebM, "bars.webm"},
                                                      {VideoCodec::ProRes, "bars.mov"}};
  for (const auto& [codec, name] : cases) {
    SCOPED_TRACE(name);
    const fs::path out = dir_ / name;
    auto writer = video_writer_spawn(out, {.fps = 10, .quality = 0.95, .width = kWidth, .height = kHeight, .codec = codec});
    ASSERT_TRUE(writer) << writer.error().display();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(video_writer_push_frame(*writer, frame));
    ASSERT_TRUE(video_writer_finish(std::move(*writer)));
    auto p = probe_flat(out);
    EXPECT_EQ(p["streams.stream.0.color_space"], "bt709");
    EXPECT_EQ(p["streams.stream.0.color_primaries"], "bt709");
    EXPECT_EQ(p["streams.stream.0.color_transfer"], "bt709");
    const Frame decoded = decode_first_frame(out, "scale=in_color_matrix=bt709:in_range=tv");
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const auto& bar = bars[i];
      expect_pixel_near(decoded, kWidth * (kHeight / 2) + kBar * i + kBar / 2, {bar[0], bar[1], bar[2], 255}, 3,
                        "bar " + std::to_string(i));
    }
  }
}

// Frames pushed as planar BT.709 YUV go into the video unconverted, or into
// ProRes and the GIF converted with that matrix: the bars given by their
// limited-range levels come back as the same colours. Odd sizes, and planes
// for a codec that takes neither, are refused.
TEST_F(RealWriter, PlanarYuvFramesAreEncodedAsTheyAre) {
  constexpr std::uint32_t kWidth = 128, kHeight = 64, kBar = kWidth / 8;
  struct Bar {
    std::array<int, 3> rgb;
    std::array<std::uint8_t, 3> yuv;
  };
  const Bar bars[] = {{{255, 255, 255}, {235, 128, 128}}, {{255, 255, 0}, {219, 16, 138}},
                      {{0, 255, 255}, {188, 154, 16}},    {{0, 255, 0}, {173, 42, 26}},
                      {{255, 0, 255}, {78, 214, 230}},    {{255, 0, 0}, {63, 102, 240}},
                      {{0, 0, 255}, {32, 240, 118}},      {{0, 0, 0}, {16, 128, 128}}};
  Frame frame(std::size_t{kWidth} * kHeight * 3 / 2);
  const std::size_t chroma = std::size_t{kWidth / 2} * (kHeight / 2);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) frame[y * kWidth + x] = std::byte{bars[x / kBar].yuv[0]};
  for (std::uint32_t y = 0; y < kHeight / 2; ++y)
    for (std::uint32_t x = 0; x < kWidth / 2; ++x) {
      const std::size_t at = std::size_t{kWidth} * kHeight + y * (kWidth / 2) + x;
      frame[at] = std::byte{bars[2 * x / kBar].yuv[1]};
      frame[at + chroma] = std::byte{bars[2 * x / kBar].yuv[2]};
    }

  // The codecs that take the planes as they are, and those that convert
  // them into their own format (ProRes's 4:4:4 planes, the GIF's palette)
  // with the BT.709 matrix.
  struct Case {
    VideoCodec codec;
    const char* name;
    const char* pix_fmt;
    const char* color_space;  // none for the GIF
  };
  const Case cases[] = {{VideoCodec::H264, "yuv.mp4", "yuv420p", "bt709"},
                        {VideoCodec::Hevc, "yuv-hevc.mp4", "yuv420p", "bt709"},
                        {VideoCodec::WebM, "yuv.webm", "yuv420p", "bt709"},
                        {VideoCodec::ProRes, "yuv.mov", "yuva444p12le", "bt709"},
                        {VideoCodec::Gif, "yuv.gif", "bgra", ""}};
  for (const auto& [codec, name, pix_fmt, color_space] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(codec_takes_yuv420p(codec) || codec_converts_yuv420p(codec, choose_encoders(codec)));
    const fs::path out = dir_ / name;
    auto writer = video_writer_spawn(
        out, {.fps = 10, .quality = 0.95, .width = kWidth, .height = kHeight, .yuv420p = true, .codec = codec});
    ASSERT_TRUE(writer) << writer.error().display();
    EXPECT_EQ(writer->frame_size(), frame.size());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(video_writer_push_frame(*writer, frame));
    ASSERT_TRUE(video_writer_finish(std::move(*writer)));
    auto p = probe_flat(out);
    EXPECT_EQ(p["streams.stream.0.pix_fmt"], pix_fmt);
    if (*color_space) {
      EXPECT_EQ(p["streams.stream.0.color_space"], color_space);
    }
    const Frame decoded = decode_first_frame(out, "scale=in_color_matrix=bt709:in_range=tv");
    for (std::size_t i = 0; i < std::size(bars); ++i)
      expect_pixel_near(decoded, kWidth * (kHeight / 2) + kBar * i + kBar / 2,
                        {bars[i].rgb[0], bars[i].rgb[1], bars[i].rgb[2], 255}, 3, "bar " + std::to_string(i));
  }

  for (const WriterSettings& refused :
       {WriterSettings{.width = kWidth - 1, .height = kHeight, .yuv420p = true},
        WriterSettings{.width = kWidth, .height = kHeight, .yuva444p10le = true, .codec = VideoCodec::H264},
        WriterSettings{.width = kWidth - 1, .height = kHeight, .yuva444p10le = true, .codec = VideoCodec::ProRes}}) {
    auto writer = video_writer_spawn(dir_ / "refused.mp4", refused);
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().io, std::errc::invalid_argument);
  }
  EXPECT_FALSE(fs::exists(dir_ / "refused.mp4"));
}

// Every byte arrives, in order and unchanged, when the caller refills one
// buffer after each push and the encoder reads slowly (a stand-in that
// copies its input to the output file in pieces, with pauses): for frames
// far larger than the pipe, a little larger, un-premultiplied on the way,
// and small ones that are copied; and frames handed over in pieces (one of
// them empty, one across the pipe's last worth of the frame), large and
// small.
TEST_F(RealWriter, FramesArriveUnchangedAtASlowEncoder) {
  const fs::path fake = write_script(dir_ / "slow-ffmpeg", R"sh(for last; do :; done
case " $* " in *" pipe:0 "*) ;; *) exit 0 ;; esac
: > "$last"
size=-1
while [ "$(stat -c %s "$last")" != "$size" ]; do
  size=$(stat -c %s "$last")
  dd bs=262144 count=1 iflag=fullblock status=none >> "$last"
  sleep 0.002
done
)sh");
  ScopedEnv override_ffmpeg("KR_FFMPEG", fake.string());
  struct Case {
    std::uint32_t width;
    VideoCodec codec;
    bool pieces = false;
  };
  for (const Case& c : {Case{1280, VideoCodec::H264}, Case{640, VideoCodec::ProRes}, Case{64, VideoCodec::H264},
                        Case{1280, VideoCodec::H264, true}, Case{64, VideoCodec::H264, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + (c.pieces ? " in pieces" : ""));
    const std::uint32_t height = c.width * 3 / 4;
    const fs::path out = dir_ / "frames.raw";
    auto writer = video_writer_spawn(out, {.fps = 10, .width = c.width, .height = height, .codec = c.codec});
    ASSERT_TRUE(writer) << writer.error().display();
    Frame frame;
    std::string expected;
    for (int i = 0; i < 5; ++i) {
      const Frame next = solid_frame(c.width, height, {std::uint8_t(i * 40), 128, std::uint8_t(240 - i * 40), 255});
      frame.assign(next.begin(), next.end());  // the same buffer each time
      if (c.pieces) {
        for (std::size_t b = 0; b < frame.size(); ++b) frame[b] ^= std::byte(b * 7 % 251);  // no two pieces alike
        const std::span<const std::byte> all(frame);
        const std::size_t n = all.size();
        const std::span<const std::byte> pieces[] = {all.first(1000), all.subspan(1000, 0),
                                                     all.subspan(1000, n / 2 - 1000),
                                                     all.subspan(n / 2, n - n / 2 - 100), all.last(100)};
        ASSERT_TRUE(video_writer_push_frame_pieces(*writer, pieces));
      } else {
        ASSERT_TRUE(video_writer_push_frame(*writer, frame));
      }
      expected.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    std::fill(frame.begin(), frame.end(), std::byte{0});
    ASSERT_TRUE(video_writer_finish(std::move(*writer)));
    const std::string received = core::read_file(out).value();
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
  }
}

TEST_F(RealWriter, AbortOrDropKeepsAnExistingFile) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "aborted");
    const fs::path out = dir_ / "keep.mp4";
    ASSERT_TRUE(core::atomic_write(out, "the earlier export"));
    WriterSettings s{.chapters = {{0, "One"}}, .fps = 10, .width = 64, .height = 48};
    auto writer = video_writer_spawn(out, s);
    ASSERT_TRUE(writer) << writer.error().display();
    const fs::path partial = writer->partial_path();
    const fs::path chapters = writer->chapters_file().value();
    EXPECT_EQ(partial.parent_path(), dir_.path());
    EXPECT_EQ(partial.extension(), ".mp4");
    const Frame frame = solid_frame(64, 48, {10, 20, 30, 255});
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(video_writer_push_frame(*writer, frame));
    if (drop) writer = fail(MediaError::probe("replaced"));
    else video_writer_abort(std::move(*writer));
    EXPECT_EQ(core::read_file(out).value(), "the earlier export");
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(chapters));
    expect_folder_holds({"keep.mp4"});
  }
}

TEST_F(RealWriter, FailedEncodeKeepsAnExistingFile) {
  // A sound that is no media makes ffmpeg fail at its start.
  const fs::path bogus = dir_ / "bogus.wav";
  ASSERT_TRUE(core::atomic_write(bogus, "not audio"));
  const fs::path out = dir_ / "keep.mp4";
  ASSERT_TRUE(core::atomic_write(out, "the earlier export"));
  auto writer = video_writer_spawn(out, {.audio_inputs = {{.path = bogus}}, .fps = 10, .width = 64, .height = 48});
  ASSERT_TRUE(writer) << writer.error().display();
  auto finished = video_writer_finish(std::move(*writer));
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind, MediaError::Kind::FfmpegFailed);
  EXPECT_NE(finished.error().stderr_text.find("bogus.wav"), std::string::npos) << finished.error().display();
  EXPECT_EQ(core::read_file(out).value(), "the earlier export");
  expect_folder_holds({"keep.mp4", "bogus.wav"});
}

TEST_F(RealWriter, PushAfterTheEncoderDied) {
  const fs::path fake = write_script(dir_ / "fake-ffmpeg", "echo 'bad input' >&2\nexit 3\n");
  ScopedEnv override_ffmpeg("KR_FFMPEG", fake.string());
  auto writer = video_writer_spawn(dir_ / "out.mp4", {.fps = 10, .width = 64, .height = 48});
  ASSERT_TRUE(writer) << writer.error().display();
  const Frame frame = solid_frame(64, 48, {0, 0, 0, 255});
  std::uint64_t accepted = 0;
  std::optional<MediaError> failure;
  for (int i = 0; i < 10000 && !failure; ++i) {
    auto pushed = video_writer_push_frame(*writer, frame);
    if (pushed) ++accepted;
    else failure = pushed.error();
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, MediaError::ffmpeg_failed("exit code: 3", "bad input\n"));
  EXPECT_EQ(writer->frames_written(), accepted);

  // The failure is reported once; later pushes are a misuse of the caller,
  // no failure of the system, and logged once however often they come.
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  sink->set_pattern("%l: %v");
  const auto logger = core::logger("kr_media::writer");
  logger->sinks().push_back(sink);
  for (int i = 0; i < 5; ++i) {
    auto again = video_writer_push_frame(*writer, frame);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, MediaError::Kind::Io);
    EXPECT_EQ(again.error().io, WriterMisuse::AlreadyFinished);
    EXPECT_EQ(again.error().display(), "writer already finished");
  }
  logger->sinks().pop_back();
  EXPECT_EQ(log.str(), "error: a frame was pushed into a writer whose input is closed\n");
  EXPECT_EQ(writer->frames_written(), accepted);

  auto finished = video_writer_finish(std::move(*writer));
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind, MediaError::Kind::FfmpegFailed);
  expect_folder_holds({"fake-ffmpeg"});
}

TEST_F(RealWriter, WrongSizeFramesAreRefused) {
  const fs::path out = dir_ / "sized.mp4";
  auto writer = video_writer_spawn(out, {.fps = 10, .width = 64, .height = 48});
  ASSERT_TRUE(writer) << writer.error().display();
  EXPECT_EQ(writer->frame_size(), 64u * 48 * 4);
  const Frame frame = solid_frame(64, 48, {0, 0, 0, 255});
  for (std::size_t size : {frame.size() - 1, frame.size() + 4, std::size_t{0}}) {
    const Frame wrong(size);
    auto pushed = video_writer_push_frame(*writer, wrong);
    ASSERT_FALSE(pushed) << size;
    EXPECT_EQ(pushed.error().io, WriterMisuse::WrongFrameSize);
    EXPECT_EQ(pushed.error().display(), "the buffer is not exactly one frame long");
  }
  EXPECT_EQ(writer->frames_written(), 0u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(video_writer_push_frame(*writer, frame));
  ASSERT_TRUE(video_writer_finish(std::move(*writer)));
  EXPECT_EQ(probe_flat(out)["streams.stream.0.nb_frames"], "3");
}

// The output reaching its length ends ffmpeg with success while frames are
// still coming: those are dropped, and the export succeeds.
TEST_F(RealWriter, FramesBeyondTheLengthAreDropped) {
  const fs::path out = dir_ / "cut.mp4";
  auto writer = video_writer_spawn(out, {.duration_ms = 1000, .fps = 10, .width = 640, .height = 480});
  ASSERT_TRUE(writer) << writer.error().display();
  const Frame frame = solid_frame(640, 480, {0, 128, 0, 255});
  for (int i = 0; i < 60; ++i) {
    auto pushed = video_writer_push_frame(*writer, frame);
    ASSERT_TRUE(pushed) << i << ": " << pushed.error().display();
  }
  EXPECT_LT(writer->frames_written(), 60u);
  auto finished = video_writer_finish(std::move(*writer));
  ASSERT_TRUE(finished) << finished.error().display();
  EXPECT_EQ(probe_flat(out)["streams.stream.0.nb_frames"], "10");
}

// A relative output path names a file in the working folder of the start:
// the export lands there even when the working folder changes meanwhile.
TEST_F(RealWriter, RelativeOutputPathsAreTakenAtTheStart) {
  fs::create_directories(dir_ / "start");
  fs::create_directories(dir_ / "later");
  const fs::path previous = fs::current_path();
  fs::current_path(dir_ / "start");
  auto writer = video_writer_spawn("relative.mp4", {.fps = 10, .width = 64, .height = 48});
  fs::current_path(dir_ / "later");
  ASSERT_TRUE(writer) << writer.error().display();
  EXPECT_EQ(writer->output_path(), dir_ / "start" / "relative.mp4");
  const Frame frame = solid_frame(64, 48, {0, 0, 255, 255});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(video_writer_push_frame(*writer, frame));
  auto finished = video_writer_finish(std::move(*writer));
  fs::current_path(previous);
  ASSERT_TRUE(finished) << finished.error().display();
  EXPECT_EQ(*finished, dir_ / "start" / "relative.mp4");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "start" / "relative.mp4"));
  EXPECT_TRUE(fs::is_empty(dir_ / "later"));
}

TEST_F(RealWriter, NothingStartsWhenFilesCannotBeMade) {
  // A stand-in ffmpeg that notes every start.
  const fs::path runs = dir_ / "runs.txt";
  const fs::path fake = write_script(dir_ / "fake-ffmpeg", "echo started >> '" + runs.string() + "'\nexit 0\n");
  ScopedEnv override_ffmpeg("KR_FFMPEG", fake.string());
  const fs::path a_file = dir_ / "file";
  ASSERT_TRUE(core::atomic_write(a_file, "x"));
  fs::create_directories(dir_ / "folder.mp4");

  struct Case {
    const char* what;
    fs::path output;
    WriterSettings settings;
    MediaError::Kind kind;
  };
  const Case cases[] = {
      {"the output folder is missing", dir_ / "missing" / "v.mp4", {.width = 8, .height = 8}, MediaError::Kind::Io},
      {"the output folder is a file", a_file / "v.mp4", {.width = 8, .height = 8}, MediaError::Kind::Io},
      {"the output is a folder", dir_ / "folder.mp4", {.width = 8, .height = 8}, MediaError::Kind::Io},
      {"a sound is a folder", dir_ / "v.mp4",
       {.audio_inputs = {{.path = dir_.path()}}, .width = 8, .height = 8}, MediaError::Kind::Probe},
  };
  for (const Case& c : cases) {
    auto writer = video_writer_spawn(c.output, c.settings);
    ASSERT_FALSE(writer) << c.what;
    EXPECT_EQ(writer.error().kind, c.kind) << c.what << ": " << writer.error().display();
  }
  {
    ScopedEnv tmpdir("TMPDIR", a_file.string());
    auto writer = video_writer_spawn(dir_ / "v.mp4", {.chapters = {{0, "One"}}, .width = 8, .height = 8});
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().kind, MediaError::Kind::Io);
  }
  EXPECT_FALSE(fs::exists(runs));
  expect_folder_holds({"fake-ffmpeg", "file", "folder.mp4"});

  // An ffmpeg that cannot be started leaves neither the temporary output
  // nor the chapter file behind.
  TempFolder temp;
  ScopedEnv tmpdir("TMPDIR", temp.path().string());
  ScopedEnv not_executable("KR_FFMPEG", a_file.string());
  auto writer = video_writer_spawn(dir_ / "v.mp4", {.chapters = {{0, "One"}}, .width = 8, .height = 8});
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error().kind, MediaError::Kind::Io) << writer.error().display();
  expect_folder_holds({"fake-ffmpeg", "file", "folder.mp4"});
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

}  // namespace
}  // namespace kr::media
