#include "media/reader.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "media/media_test_support.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;
using testing_support::make_media;
using testing_support::ScopedEnv;
using kr::test::TempFolder;
using testing_support::write_script;
using Args = std::vector<std::string>;

Args reader_args(SeekPlan seek, InputOrigin origin = InputOrigin::Foreign, double fps = 60, std::uint32_t w = 1920,
                 std::uint32_t h = 1080) {
  return reader_command(platform::Command("ffmpeg"), seek, origin, fps, w, h).args;
}

TEST(ReaderCommand, GoldenCommandLines) {
  EXPECT_EQ(reader_args({.input = "/rec/screen.mp4"}),
            (Args{"-protocol_whitelist", "file", "-i", "/rec/screen.mp4", "-an", "-sn", "-dn", "-vf",
                  "fps=60,scale=1920:1080:flags=bicubic", "-f", "rawvideo", "-pix_fmt", "rgba", "-"}));
  EXPECT_EQ(reader_args({.input = "/rec/screen.m3u8", .input_seek_ms = 1234.5678}, InputOrigin::OwnRecording,
                        30000.0 / 1001.0, 1278, 718),
            (Args{"-ss", "1.235", "-protocol_whitelist", "file", "-allowed_extensions", "ALL", "-i",
                  "/rec/screen.m3u8", "-an", "-sn", "-dn", "-vf",
                  "fps=29.97002997002997,scale=1278:718:flags=bicubic", "-f", "rawvideo", "-pix_fmt", "rgba",
                  "-"}));
  // A cut playlist: the frames before the start are dropped before scaling.
  EXPECT_EQ(reader_args({.input = "/tmp/kr-seek-a/cut.m3u8", .skip_frames = 90}),
            (Args{"-protocol_whitelist", "file", "-i", "/tmp/kr-seek-a/cut.m3u8", "-an", "-sn", "-dn", "-vf",
                  "fps=60,trim=start_frame=90,scale=1920:1080:flags=bicubic", "-f", "rawvideo", "-pix_fmt", "rgba",
                  "-"}));

  // Tuned for a first frame soon: every input gets the thread options, and
  // an fMP4 playlist or a file described by its headers a short analysis.
  const Args threads{"-threads", "4", "-filter_threads", "2"};
  const Args quick{"-threads", "4", "-filter_threads", "2", "-probesize", "32", "-analyzeduration", "0"};
  EXPECT_EQ(quick_start_thread_options(), threads);
  EXPECT_EQ(quick_start_input_options(), quick);
  const SeekPlan cut{.input = "/tmp/kr-seek-a/cut.m3u8", .skip_frames = 90, .fmp4_playlist = true};
  Args tuned = reader_command(platform::Command("ffmpeg"), cut, InputOrigin::Foreign, 60, 1920, 1080, true).args;
  EXPECT_EQ(tuned, (Args{"-threads", "4", "-filter_threads", "2", "-probesize", "32", "-analyzeduration", "0",
                         "-protocol_whitelist", "file", "-i", "/tmp/kr-seek-a/cut.m3u8", "-an", "-sn", "-dn", "-vf",
                         "fps=60,trim=start_frame=90,scale=1920:1080:flags=bicubic", "-threads", "1", "-f",
                         "rawvideo", "-pix_fmt", "rgba", "-"}));
  EXPECT_EQ(reader_command(platform::Command("ffmpeg"), cut, InputOrigin::Foreign, 60, 1920, 1080).args,
            reader_args(cut));
  struct Tuned {
    SeekPlan seek;
    Args before_input;  // the tuned arguments before the input's own options
  };
  const Tuned tuned_cases[] = {
      {{.input = "/a.mp4", .input_seek_ms = 20000, .described_by_headers = true},
       {"-ss", "20.000", "-threads", "4", "-filter_threads", "2", "-probesize", "32", "-analyzeduration", "0"}},
      {{.input = "/a.ts", .input_seek_ms = 20000}, {"-ss", "20.000", "-threads", "4", "-filter_threads", "2"}},
  };
  for (const Tuned& c : tuned_cases) {
    const Args args =
        reader_command(platform::Command("ffmpeg"), c.seek, InputOrigin::Foreign, 60, 1920, 1080, true).args;
    Args expected = c.before_input;
    const Args plain = reader_args(c.seek);
    const auto input_options = std::find(plain.begin(), plain.end(), "-protocol_whitelist");
    expected.insert(expected.end(), input_options, plain.end() - 5);
    expected.insert(expected.end(), {"-threads", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    EXPECT_EQ(args, expected) << c.seek.input;
    EXPECT_EQ(reader_command(platform::Command("ffmpeg"), c.seek, InputOrigin::Foreign, 60, 1920, 1080).args, plain)
        << "untuned " << c.seek.input;
  }
  MediaInfo mp4{.format = FormatInfo{.format_name = "mov,mp4,m4a,3gp,3g2,mj2"}};
  EXPECT_TRUE(container_describes_streams(mp4));
  for (const char* other : {"mpegts", "matroska,webm", "hls"}) {
    mp4.format->format_name = other;
    EXPECT_FALSE(container_describes_streams(mp4)) << other;
  }
  EXPECT_FALSE(container_describes_streams(MediaInfo{}));

  struct Case {
    const char* input;
    double seek_ms;
    InputOrigin origin;
    Args prefix;  // the arguments before "-i"
  };
  const Case cases[] = {
      {"/a.mp4", 0, InputOrigin::Foreign, {"-protocol_whitelist", "file"}},
      {"/a.mp4", -5, InputOrigin::Foreign, {"-protocol_whitelist", "file"}},
      {"/a.mp4", 1500, InputOrigin::Foreign, {"-ss", "1.500", "-protocol_whitelist", "file"}},
      {"/a.mp4", 0.4, InputOrigin::Foreign, {"-ss", "0.000", "-protocol_whitelist", "file"}},
      {"/a.m3u8", 0, InputOrigin::Foreign, {"-protocol_whitelist", "file"}},
      {"/a.M3U8", 0, InputOrigin::OwnRecording, {"-protocol_whitelist", "file"}},
      {"/a.mp4", 0, InputOrigin::OwnRecording, {"-protocol_whitelist", "file"}},
      {"/a.m3u8", 0, InputOrigin::OwnRecording, {"-protocol_whitelist", "file", "-allowed_extensions", "ALL"}},
  };
  for (const Case& c : cases) {
    Args args = reader_args({.input = c.input, .input_seek_ms = c.seek_ms}, c.origin);
    Args prefix(args.begin(), std::find(args.begin(), args.end(), "-i"));
    EXPECT_EQ(prefix, c.prefix) << c.input << " " << c.seek_ms;
  }
  EXPECT_EQ(reader_args({.input = "/a.mp4"}, InputOrigin::Foreign, 24)[8], "fps=24,scale=1920:1080:flags=bicubic");
  EXPECT_EQ(reader_args({.input = "/a.mp4"}, InputOrigin::Foreign, 12.5)[8], "fps=12.5,scale=1920:1080:flags=bicubic");
}

TEST(ReaderCommand, OutputSize) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(reader_output_size(1920, 1080, 1279u), Size(1278, 718));
  EXPECT_EQ(reader_output_size(1920, 1080, 1280u), Size(1280, 720));
  EXPECT_EQ(reader_output_size(1920, 1080, 1920u), Size(1920, 1080));
  EXPECT_EQ(reader_output_size(1920, 1080, 4000u), Size(1920, 1080));
  EXPECT_EQ(reader_output_size(1920, 1080, std::nullopt), Size(1920, 1080));
  EXPECT_EQ(reader_output_size(1919, 1079, std::nullopt), Size(1919, 1079));
  EXPECT_EQ(reader_output_size(1080, 1920, 541u), Size(540, 960));  // the height of the even width
  EXPECT_EQ(reader_output_size(1920, 1080, 852u), Size(852, 480));  // 479.25 to the nearest even height
  EXPECT_EQ(reader_output_size(1920, 1080, 854u), Size(854, 480));  // 480.375
  EXPECT_EQ(reader_output_size(1366, 768, 683u), Size(682, 384));   // 383.44
}

constexpr std::string_view kRecordedPlaylist =
    "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:1\n#EXT-X-PLAYLIST-TYPE:VOD\n"
    "#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-MAP:URI=\"d-0000.mp4\"\n#EXTINF:2.000000,\nd-0001.m4s\n"
    "#EXTINF:2.000000,\nd-0002.m4s\n#EXTINF:1.500000,\nd-0003.m4s\n#EXT-X-ENDLIST\n";

TEST(PlaylistCut, StartsAtTheSegmentHoldingTheTime) {
  EXPECT_TRUE(is_fmp4_playlist(kRecordedPlaylist));
  EXPECT_FALSE(is_fmp4_playlist("#EXTM3U\n#EXTINF:2.0,\na.ts\n#EXT-X-ENDLIST\n"));
  EXPECT_FALSE(is_fmp4_playlist("#EXT-X-MAP:URI=\"a.mp4\"\n"));

  const std::string header =
      "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n"
      "#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-MAP:URI=\"/rec/d-0000.mp4\"\n";
  const std::string from_second = "#EXTINF:2.000000,\n/rec/d-0002.m4s\n#EXTINF:1.500000,\n/rec/d-0003.m4s\n";
  const std::string from_last = "#EXTINF:1.500000,\n/rec/d-0003.m4s\n";
  struct Case {
    double start_ms;
    double segment_start_ms;
    std::string segments;
  };
  const Case cases[] = {
      {0, 0, "#EXTINF:2.000000,\n/rec/d-0001.m4s\n" + from_second},
      {1999.9, 0, "#EXTINF:2.000000,\n/rec/d-0001.m4s\n" + from_second},
      {2000, 2000, from_second},
      {3500, 2000, from_second},
      {4000, 4000, from_last},
      {90000, 4000, from_last},  // past the end: the last segment
  };
  for (const Case& c : cases) {
    auto cut = cut_fmp4_playlist(kRecordedPlaylist, "/rec", c.start_ms);
    ASSERT_TRUE(cut) << c.start_ms;
    EXPECT_EQ(cut->segment_start_ms, c.segment_start_ms) << c.start_ms;
    EXPECT_EQ(cut->text, header + c.segments + "#EXT-X-ENDLIST\n") << c.start_ms;
  }
  // Line ends of either kind, blank lines and comments.
  std::string crlf;
  for (char ch : std::string(kRecordedPlaylist)) crlf += ch == '\n' ? std::string("\r\n\n# note\n") : std::string(1, ch);
  auto cut = cut_fmp4_playlist(crlf, "/rec", 2500);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->text, header + from_second + "#EXT-X-ENDLIST\n");
}

TEST(PlaylistCut, RefusesWhatARecorderNeverWrites) {
  auto with = [](std::string_view from, std::string_view to) {
    std::string text(kRecordedPlaylist);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string cases[] = {
      with("d-0002.m4s", "../d-0002.m4s"),
      with("d-0002.m4s", "/etc/d-0002.m4s"),
      with("d-0002.m4s", "file:d-0002.m4s"),
      with("d-0002.m4s", "http://example.com/d-0002.m4s"),
      with("d-0002.m4s", "a\\b.m4s"),
      with("d-0000.mp4", "d\"0000.mp4"),
      with("URI=\"d-0000.mp4\"", "URI=\"d-0000.mp4\",BYTERANGE=\"100@0\""),
      with("#EXTINF:2.000000,\nd-0002", "#EXT-X-DISCONTINUITY\n#EXTINF:2.000000,\nd-0002"),
      with("#EXT-X-INDEPENDENT-SEGMENTS", "#EXT-X-KEY:METHOD=AES-128,URI=\"k\""),
      with("#EXTINF:1.500000", "#EXTINF:soon"),
      with("#EXTINF:1.500000", "#EXTINF:-1"),
      with("#EXT-X-ENDLIST\n", "#EXT-X-ENDLIST\nd-0004.m4s\n"),
      with("#EXTINF:2.000000,\nd-0001.m4s\n", "d-0001.m4s\n"),
      with("#EXT-X-MAP:URI=\"d-0000.mp4\"\n", ""),
      with("#EXTM3U", "#EXTM3X"),
      with("d-0003.m4s\n", ""),
  };
  for (const std::string& text : cases) EXPECT_FALSE(cut_fmp4_playlist(text, "/rec", 3000)) << text;
}

TEST(PlaylistStart, CutsOnlyFmp4PlaylistsIntoAFolderOfTheirOwn) {
  TempFolder temp;
  std::ofstream(temp.path() / "d.m3u8") << kRecordedPlaylist;
  std::ofstream(temp.path() / "ts.m3u8") << "#EXTM3U\n#EXTINF:2.0,\nd-0001.ts\n";
  std::ofstream(temp.path() / "d.mp4") << kRecordedPlaylist;

  fs::path folder;
  {
    PlaylistStart start = fmp4_playlist_start(temp.path() / "d.m3u8", 3500);
    EXPECT_TRUE(start.fmp4_playlist);
    ASSERT_TRUE(start.cut);
    EXPECT_EQ(start.cut->segment_start_ms, 2000);
    folder = start.cut->folder.path();
    EXPECT_EQ(start.cut->path, folder / "cut.m3u8");
    std::ifstream in(start.cut->path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, cut_fmp4_playlist(kRecordedPlaylist, temp.path(), 3500)->text);
  }
  EXPECT_FALSE(fs::exists(folder));  // gone with the value
  for (const char* name : {"ts.m3u8", "d.mp4", "missing.m3u8"}) {
    const PlaylistStart start = fmp4_playlist_start(temp.path() / name, 3500);
    EXPECT_FALSE(start.fmp4_playlist) << name;
    EXPECT_FALSE(start.cut) << name;
  }
}

class RealReader : public ::testing::Test {
 protected:
  ScopedEnv no_ffmpeg_override_{"KR_FFMPEG", std::nullopt};
  ScopedEnv no_ffprobe_override_{"KR_FFPROBE", std::nullopt};
  TempFolder dir_;
};

// Reads every frame; fails the test on an error.
std::vector<Frame> read_all(VideoReader& reader) {
  std::vector<Frame> frames;
  while (true) {
    auto frame = reader.next_frame();
    EXPECT_TRUE(frame) << frame.error().display();
    if (!frame || !*frame) break;
    frames.push_back(std::move(**frame));
  }
  return frames;
}

TEST_F(RealReader, DecodesColoursAndTimesFromAStartTime) {
  // Red over blue, losslessly stored, 30 fps for 3 s.
  const fs::path clip = dir_ / "halves.mkv";
  make_media({"-f", "lavfi", "-i", "color=c=0xFF0000:s=64x24:r=30:d=3[a];color=c=0x0000FF:s=64x24:r=30:d=3[b];"
              "[a][b]vstack,format=bgr0", "-c:v", "ffv1", "-pix_fmt", "bgr0", clip.c_str()});
  auto reader = VideoReader::open(clip, {.fps = 30, .start_ms = 1000});
  ASSERT_TRUE(reader) << reader.error().display();
  EXPECT_EQ(reader->width(), 64u);
  EXPECT_EQ(reader->height(), 48u);
  EXPECT_NEAR(reader->duration_ms(), 3000, 1);

  std::vector<Frame> frames = read_all(*reader);
  ASSERT_EQ(frames.size(), 60u);
  EXPECT_EQ(frames[0].time_ms, 1000.0);
  EXPECT_DOUBLE_EQ(frames[1].time_ms, 1000.0 + 1000.0 / 30);
  EXPECT_DOUBLE_EQ(frames[2].time_ms, 1066.6666666666667);
  const Frame& f = frames[2];
  ASSERT_EQ(f.pixels().size(), 64u * 48 * 4);
  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = f.pixels().data() + (std::size_t{y} * f.width + x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(63, 23), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(0, 24), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(63, 47), (std::array<int, 4>{0, 0, 255, 255}));

  // The end stays the end.
  EXPECT_FALSE(reader->next_frame().value());
  EXPECT_FALSE(reader->next_frame().value());
}

TEST_F(RealReader, StartsInAFileShowTheFramesOfAReadFromItsStart) {
  // Key frames every half second; frame times off the millisecond (30 fps)
  // and on it, on key frames and between them.
  const fs::path clip = dir_ / "groups.mp4";
  make_media({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=2", "-c:v", "libx264", "-preset",
              "ultrafast", "-g", "15", "-pix_fmt", "yuv420p", clip.c_str()});
  auto whole = VideoReader::open(clip, {.fps = 30});
  ASSERT_TRUE(whole) << whole.error().display();
  const std::vector<Frame> all = read_all(*whole);
  ASSERT_EQ(all.size(), 60u);
  // Also tuned for a first frame soon, which in an MP4 file skips ffmpeg's
  // own analysis of the stream.
  ASSERT_TRUE(container_describes_streams(whole->media_info()));
  for (bool quick : {false, true})
    for (double start : {66.0, 66.7, 500.0, 499.0, 1000.0, 1033.4, 1500.0}) {
      auto later = VideoReader::open(clip, {.fps = 30, .start_ms = start, .quick_start = quick}, whole->media_info());
      ASSERT_TRUE(later) << later.error().display();
      const std::vector<Frame> rest = read_all(*later);
      const std::size_t first = std::size_t(std::ceil(start * 30 / 1000 - 1e-9));
      ASSERT_EQ(rest.size(), all.size() - first) << start << " quick " << quick;
      for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(rest[i].time_ms, all[first + i].time_ms) << start;
        EXPECT_TRUE(std::ranges::equal(rest[i].pixels(), all[first + i].pixels()))
            << start << " quick " << quick << " frame " << i;
      }
    }
}

TEST_F(RealReader, ScalesDownToEvenSizesAndFollowsRotation) {
  const fs::path wide = dir_ / "wide.mp4";
  make_media({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=10:duration=0.3", "-c:v", "libx264", "-preset",
              "ultrafast", "-pix_fmt", "yuv420p", wide.c_str()});
  auto scaled = VideoReader::open(wide, {.fps = 10, .max_width = 1279});
  ASSERT_TRUE(scaled) << scaled.error().display();
  EXPECT_EQ(scaled->source_width(), 1920u);
  auto frame = scaled->next_frame();
  ASSERT_TRUE(frame && *frame);
  EXPECT_EQ((*frame)->width, 1278u);
  EXPECT_EQ((*frame)->height, 718u);

  // A phone video held upright: stored 64 x 48, shown 48 x 64.
  const fs::path stored = dir_ / "stored.mp4";
  const fs::path rotated = dir_ / "rotated.mp4";
  make_media({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.3", "-c:v", "libx264", "-pix_fmt",
              "yuv420p", stored.c_str()});
  make_media({"-i", stored.c_str(), "-c", "copy", "-metadata:s:v", "rotate=90", rotated.c_str()});
  auto upright = VideoReader::open(rotated, {.fps = 10});
  ASSERT_TRUE(upright) << upright.error().display();
  EXPECT_EQ(upright->width(), 48u);
  EXPECT_EQ(upright->height(), 64u);
  EXPECT_EQ(read_all(*upright).size(), 3u);  // whole frames of that size
}

// Asked for YUV, a reader gives the decoder's own planes where they are
// plain 4:2:0 of a known matrix, the bytes ffmpeg itself writes, and those
// planes converted give ffmpeg's RGBA within its rounding; other videos
// keep RGBA.
TEST_F(RealReader, GivesTheDecodersPlanarYuvWhereAskedAndPlain) {
  struct Case {
    const char* name;
    std::vector<std::string> encode;  // after the input
    PixelFormat want;
  };
  const std::vector<Case> cases = {
      {"tagged.mp4", {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "tv"}, PixelFormat::Yuv420pBt709},
      {"untagged.mp4", {"-pix_fmt", "yuv420p"}, PixelFormat::Yuv420pBt601},
      {"full-range.mp4", {"-pix_fmt", "yuvj420p"}, PixelFormat::Rgba},
      {"four-four-four.mp4", {"-pix_fmt", "yuv444p"}, PixelFormat::Rgba},
      {"bt2020.mp4", {"-pix_fmt", "yuv420p", "-colorspace", "bt2020nc"}, PixelFormat::Rgba},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path clip = dir_ / c.name;
    platform::Command command = ffmpeg_command_for("/usr/bin/ffmpeg");
    command.args_from({"-y", "-f", "lavfi", "-i", "testsrc2=size=96x54:rate=10:duration=0.3", "-c:v", "libx264",
                       "-preset", "ultrafast"});
    for (const std::string& a : c.encode) command.arg(a);
    command.arg(clip.string());
    auto made = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(120)});
    ASSERT_TRUE(made && made->status.success());

    auto planar = VideoReader::open(clip, {.fps = 10, .yuv420p = true});
    ASSERT_TRUE(planar) << planar.error().display();
    EXPECT_EQ(planar->pixel_format(), c.want);
    auto rgba = VideoReader::open(clip, {.fps = 10});
    ASSERT_TRUE(rgba) << rgba.error().display();
    const std::vector<Frame> frames = read_all(*planar), reference = read_all(*rgba);
    ASSERT_EQ(frames.size(), 3u);
    ASSERT_EQ(reference.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Frame& frame = frames[i];
      EXPECT_EQ(frame.format, c.want);
      ASSERT_EQ(frame.pixels().size(), frame_bytes(c.want, 96, 54));
      int worst = 0;
      for (std::uint32_t y = 0; y < 54; ++y)
        for (std::uint32_t x = 0; x < 96; ++x) {
          const auto rgb = frame_rgb_at(frame, x, y);
          const std::uint8_t* want = reference[i].pixels().data() + (std::size_t{y} * 96 + x) * 4;
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(rgb[k]) - int(want[k])));
        }
      EXPECT_LE(worst, c.want == PixelFormat::Rgba ? 0 : 3) << "frame " << i;
    }
    if (c.want == PixelFormat::Rgba) continue;
    // The planes are ffmpeg's own "yuv420p" output.
    const fs::path raw = dir_ / "planes.yuv";
    make_media({"-i", clip.c_str(), "-f", "rawvideo", "-pix_fmt", "yuv420p", raw.c_str()});
    auto bytes = core::read_file(raw);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 3 * frames[0].size_bytes());
    for (std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_EQ(std::memcmp(frames[i].pixels().data(), bytes->data() + i * frames[i].size_bytes(),
                            frames[i].size_bytes()),
                0)
          << "frame " << i;
  }
  // An odd size has no whole chroma samples: RGBA.
  StreamInfo odd{.codec_type = "video", .width = 95, .height = 54};
  odd.pix_fmt = "yuv420p";
  EXPECT_EQ(yuv420p_format_of(odd, 95, 54), PixelFormat::Rgba);
  EXPECT_EQ(yuv420p_format_of(odd, 94, 54), PixelFormat::Yuv420pBt601);
}

TEST_F(RealReader, DecodesHlsRecordings) {
  auto record = [&](const char* name, const char* segment_type) {
    fs::create_directories(dir_ / name);
    const fs::path playlist = dir_ / name / "screen.m3u8";
    make_media({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt",
                "yuv420p", "-g", "15", "-f", "hls", "-hls_segment_type", segment_type, "-hls_time", "0.5",
                "-hls_playlist_type", "vod", playlist.c_str()});
    return playlist;
  };
  const fs::path fmp4 = record("fmp4", "fmp4");
  for (InputOrigin origin : {InputOrigin::OwnRecording, InputOrigin::Foreign}) {
    auto reader = VideoReader::open(fmp4, {.fps = 30, .origin = origin});
    ASSERT_TRUE(reader) << reader.error().display();
    EXPECT_EQ(read_all(*reader).size(), 60u);
  }
  // Frames read ahead on the reader's thread, or read a pipe's worth at a
  // time, are the same frames.
  for (const bool whole_pipes : {false, true}) {
    auto plain = VideoReader::open(fmp4, {.fps = 30, .start_ms = 700});
    auto ahead =
        VideoReader::open(fmp4, {.fps = 30, .start_ms = 700, .read_ahead = 2, .whole_pipe_reads = whole_pipes});
    ASSERT_TRUE(plain && ahead);
    const std::vector<Frame> a = read_all(*plain), b = read_all(*ahead);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].time_ms, b[i].time_ms);
      EXPECT_TRUE(std::ranges::equal(a[i].pixels(), b[i].pixels())) << i << (whole_pipes ? " whole pipes" : "");
    }
  }
  // From a start time on: the rest of the frames, in either kind of
  // segments and from any segment, also with the probe handed over.
  const fs::path ts = record("ts", "mpegts");
  for (auto [playlist, start] : {std::pair{fmp4, 400.0}, {fmp4, 1000.0}, {fmp4, 1700.0}, {ts, 1000.0}}) {
    auto later = VideoReader::open(playlist, {.fps = 30, .start_ms = start, .origin = InputOrigin::OwnRecording});
    ASSERT_TRUE(later) << later.error().display();
    EXPECT_EQ(read_all(*later).size(), std::size_t(60 - start * 30 / 1000)) << playlist << " " << start;
  }
  // A playlist with a tag the cut does not take is decoded from its start.
  {
    std::ifstream in(fmp4);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t second = text.find("#EXTINF", text.find("#EXTINF") + 1);
    text.insert(second, "#EXT-X-DISCONTINUITY\n");
    std::ofstream(dir_ / "fmp4" / "edited.m3u8") << text;
    auto edited = VideoReader::open(dir_ / "fmp4" / "edited.m3u8", {.fps = 30, .start_ms = 1000});
    ASSERT_TRUE(edited) << edited.error().display();
    EXPECT_EQ(read_all(*edited).size(), 30u);
  }
  auto first = VideoReader::open(fmp4, {.fps = 30});
  ASSERT_TRUE(first);
  auto probed = VideoReader::open(fmp4, {.fps = 30, .start_ms = 1500}, first->media_info());
  ASSERT_TRUE(probed) << probed.error().display();
  EXPECT_EQ(probed->media_info(), first->media_info());
  EXPECT_EQ(read_all(*probed).size(), 15u);

  // The cut playlist lives in a private folder as long as its reader. The
  // count is taken in a temporary folder of this test's own: other tests
  // running beside it make such folders in the shared one.
  const fs::path own_temp = dir_ / "tmp";
  fs::create_directories(own_temp);
  const ScopedEnv private_temp("TMPDIR", own_temp.string());
  std::size_t scratch_folders = 0;
  auto count_scratch = [&] {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
      if (entry.path().filename().string().starts_with("kr-seek-")) ++n;
    return n;
  };
  scratch_folders = count_scratch();
  {
    auto held = VideoReader::open(fmp4, {.fps = 30, .start_ms = 1000});
    ASSERT_TRUE(held);
    EXPECT_EQ(count_scratch(), scratch_folders + 1);
    VideoReader moved = std::move(*held);
    EXPECT_TRUE(moved.next_frame().value());
  }
  EXPECT_EQ(count_scratch(), scratch_folders);
}

TEST_F(RealReader, AStandbyDecoderShowsTheFramesOfAFreshStart) {
  const fs::path own_temp = dir_ / "tmp";
  fs::create_directories(own_temp);
  const ScopedEnv private_temp("TMPDIR", own_temp.string());
  auto folders = [&] { return std::distance(fs::directory_iterator(own_temp), fs::directory_iterator()); };
  fs::create_directories(dir_ / "rec");
  const fs::path playlist = dir_ / "rec" / "screen.m3u8";
  make_media({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt",
              "yuv420p", "-g", "15", "-f", "hls", "-hls_segment_type", "fmp4", "-hls_time", "0.5",
              "-hls_playlist_type", "vod", playlist.c_str()});
  auto first = VideoReader::open(playlist, {.fps = 30});
  ASSERT_TRUE(first) << first.error().display();
  const MediaInfo probe = first->media_info();
  const std::vector<Frame> all = read_all(*first);
  ASSERT_EQ(all.size(), 60u);

  for (double start : {0.0, 400.0, 1000.0, 1700.0}) {
    const ReaderOptions options{.fps = 30, .max_width = 160, .start_ms = start, .origin = InputOrigin::OwnRecording};
    std::optional<StandbyDecoder> standby = StandbyDecoder::start(options.origin, 160 * 120 * 4).value();
    ReaderOptions quick = options;
    quick.quick_start = true;
    auto fresh = VideoReader::open(playlist, options, probe);
    auto handed = VideoReader::open(playlist, options, probe, standby);
    auto tuned = VideoReader::open(playlist, quick, probe);
    ASSERT_TRUE(fresh && handed && tuned) << start;
    EXPECT_FALSE(standby) << start;
    const std::vector<Frame> a = read_all(*fresh), b = read_all(*handed), c = read_all(*tuned);
    ASSERT_EQ(a.size(), std::size_t(60 - start * 30 / 1000)) << start;
    ASSERT_EQ(a.size(), b.size()) << start;
    ASSERT_EQ(a.size(), c.size()) << start;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].time_ms, b[i].time_ms) << start;
      EXPECT_EQ(a[i].time_ms, c[i].time_ms) << start;
      EXPECT_TRUE(std::ranges::equal(a[i].pixels(), b[i].pixels())) << start << " frame " << i;
      EXPECT_TRUE(std::ranges::equal(a[i].pixels(), c[i].pixels())) << start << " tuned frame " << i;
    }
  }
  EXPECT_EQ(folders(), 0);

  // Input of another origin, or a file that is no fMP4 playlist, leaves it
  // waiting.
  const ReaderOptions options{.fps = 30, .start_ms = 1000};
  std::optional<StandbyDecoder> standby = StandbyDecoder::start(options.origin, 0).value();
  const fs::path clip = dir_ / "clip.mp4";
  make_media({"-i", playlist.c_str(), "-c", "copy", clip.c_str()});
  for (auto [file, origin] : {std::pair{playlist, InputOrigin::OwnRecording}, {clip, InputOrigin::Foreign}}) {
    ReaderOptions other = options;
    other.origin = origin;
    auto reader = VideoReader::open(file, other, probe, standby);
    ASSERT_TRUE(reader) << reader.error().display();
    EXPECT_TRUE(standby) << file;
    EXPECT_EQ(read_all(*reader).size(), 30u) << file;
  }
  EXPECT_EQ(folders(), 1);

  // A standby whose ffmpeg went before it was handed its input fails the
  // reader instead of leaving it waiting.
  ASSERT_EQ(::kill(standby->pid(), SIGKILL), 0);
  {
    auto reader = VideoReader::open(playlist, options, probe, standby);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(standby);
    auto frame = reader->next_frame();
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().kind, MediaError::Kind::FfmpegFailed) << frame.error().display();
  }
  EXPECT_EQ(folders(), 0);

  // Dropped unused, it takes its folder with it.
  standby = StandbyDecoder::start(options.origin, 0).value();
  EXPECT_EQ(folders(), 1);
  standby.reset();
  EXPECT_EQ(folders(), 0);
}

TEST_F(RealReader, RefusesInputsWithoutPictures) {
  const fs::path sound = dir_ / "sound.wav";
  make_media({"-f", "lavfi", "-i", "sine=duration=0.2", sound.c_str()});
  auto no_video = VideoReader::open(sound, {});
  ASSERT_FALSE(no_video);
  EXPECT_EQ(no_video.error().display(), "probe: " + sound.string() + ": no video stream");

  ASSERT_EQ(::mkfifo((dir_ / "fifo.mp4").c_str(), 0600), 0);
  EXPECT_EQ(VideoReader::open(dir_ / "fifo.mp4", {}).error().kind, MediaError::Kind::Probe);

  auto missing = VideoReader::open(dir_ / "missing.mp4", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, MediaError::Kind::FfmpegFailed);
}

// The decoder's failures, acted by stand-in scripts for ffmpeg (and for
// ffprobe, for replies the real one never gives).
class FakeDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    clip_ = dir_ / "clip.mp4";
    // 4 x 2 pixels: 32 bytes a frame.
    make_media({"-f", "lavfi", "-i", "testsrc=size=4x2:rate=10:duration=0.5", "-c:v", "libx264", "-pix_fmt",
                "yuv444p", clip_.c_str()});
  }
  // Opens the clip with `body` acting as ffmpeg.
  Result<VideoReader, MediaError> open_with(const std::string& body, std::size_t read_ahead = 0,
                                            bool whole_pipe_reads = false) {
    fake_.reset();
    fake_ = std::make_unique<ScopedEnv>("KR_FFMPEG", write_script(dir_ / "ffmpeg", body).string());
    return VideoReader::open(clip_, {.fps = 10, .read_ahead = read_ahead, .whole_pipe_reads = whole_pipe_reads});
  }
  ScopedEnv no_ffprobe_override_{"KR_FFPROBE", std::nullopt};
  TempFolder dir_;
  fs::path clip_;
  std::unique_ptr<ScopedEnv> fake_;
};

TEST_F(FakeDecoder, EndsOfTheStream) {
  struct Case {
    const char* name;
    const char* script;
    std::size_t frames;            // whole frames read before the end
    std::optional<std::string> error;  // the end's error, none for a clean end
  };
  const Case cases[] = {
      {"two frames and success", "head -c 64 /dev/zero\nexit 0\n", 2, std::nullopt},
      {"nothing and success", "exit 0\n", 0, std::nullopt},
      {"half a frame", "head -c 48 /dev/zero\nexit 0\n", 1, "probe: truncated frame from ffmpeg"},
      {"failure with a message", "head -c 32 /dev/zero\necho 'Invalid data found' >&2\nexit 1\n", 1,
       "ffmpeg failed (exit code: 1): Invalid data found\n"},
      {"failure without a word", "exit 187\n", 0, "ffmpeg failed (exit code: 187): "},
      {"failure with white space only", "echo '  ' >&2\nexit 1\n", 0, "ffmpeg failed (exit code: 1):   \n"},
      {"failure in broken UTF-8", "printf 'bad \\377 byte' >&2\nexit 1\n", 0,
       "ffmpeg failed (exit code: 1): bad \xEF\xBF\xBD byte"},
      {"a crash", "head -c 32 /dev/zero\nkill -SEGV $$\n", 1, "ffmpeg failed (signal: 11 (SIGSEGV)): "},
  };
  // The same ends whether the caller reads the frames or a thread reads them
  // ahead, and with reads of whole pipes.
  for (const auto& [ahead, whole_pipes] : {std::pair<std::size_t, bool>{0, false}, {2, false}, {2, true}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("read ahead " + std::to_string(ahead) + (whole_pipes ? ", whole pipes" : ""));
      auto reader = open_with(c.script, ahead, whole_pipes);
      ASSERT_TRUE(reader) << c.name << ": " << reader.error().display();
      std::size_t frames = 0;
      Result<std::optional<Frame>, MediaError> next;
      while ((next = reader->next_frame()) && *next) {
        EXPECT_EQ((*next)->pixels().size(), 32u);
        ++frames;
      }
      EXPECT_EQ(frames, c.frames) << c.name;
      if (c.error) {
        ASSERT_FALSE(next) << c.name;
        EXPECT_EQ(next.error().display(), *c.error) << c.name;
      } else {
        ASSERT_TRUE(next) << c.name << ": " << next.error().display();
        // Asked again, the end is the same.
        EXPECT_FALSE(reader->next_frame().value()) << c.name;
      }
    }
  }
}

TEST_F(FakeDecoder, DroppingAReaderEndsItsDecoder) {
  // Also while the thread reading ahead waits in the pipe for the next frame.
  for (const auto& [ahead, whole_pipes] : {std::pair<std::size_t, bool>{0, false}, {2, false}, {2, true}}) {
    const fs::path pid_file = dir_ / ("pid-" + std::to_string(ahead) + (whole_pipes ? "-whole" : ""));
    {
      auto reader = open_with("echo $$ > '" + pid_file.string() + "'\nhead -c 32 /dev/zero\nexec sleep 30\n", ahead,
                              whole_pipes);
      ASSERT_TRUE(reader);
      ASSERT_TRUE(reader->next_frame().value());
      VideoReader moved = std::move(*reader);  // the thread keeps reading for the moved reader
    }
    std::ifstream in(pid_file);
    int pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << ahead;
  }
}

TEST_F(FakeDecoder, FramesReuseTheBuffersOfFramesGone) {
  auto reader = open_with("head -c 128 /dev/urandom\nexit 0\n");
  ASSERT_TRUE(reader);
  Frame kept = reader->next_frame().value().value();
  const std::vector<std::uint8_t> kept_pixels(kept.pixels().begin(), kept.pixels().end());
  const std::uint8_t* second = nullptr;
  {
    Frame gone = reader->next_frame().value().value();
    second = gone.data.get();
    EXPECT_NE(second, kept.data.get());
  }
  Frame third = reader->next_frame().value().value();
  EXPECT_EQ(third.data.get(), second);
  // Frames outlive their reader.
  *reader = open_with("exit 0\n").value();
  EXPECT_EQ(std::vector<std::uint8_t>(kept.pixels().begin(), kept.pixels().end()), kept_pixels);
}

TEST_F(FakeDecoder, ProbeWithoutFrameSizeIsRefused) {
  {
    ScopedEnv fake_probe("KR_FFPROBE",
                         write_script(dir_ / "ffprobe", "echo '{\"streams\": [{\"index\": 0, \"codec_type\": \"video\"}]}'\n")
                             .string());
    auto reader = VideoReader::open(clip_, {});
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().display(), "probe: " + clip_.string() + ": video stream has no frame size");
  }
  // A size that scales down to nothing is refused alike.
  EXPECT_EQ(VideoReader::open(clip_, {.max_width = 1}).error().kind, MediaError::Kind::Probe);
}

}  // namespace
}  // namespace kr::media
