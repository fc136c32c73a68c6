#include "recording/loom_download.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "fixtures/https_server.hpp"
#include "platform/process.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using kr::test::HttpsServer;
using kr::test::RecordedRequest;
using kr::test::Reply;

constexpr std::string_view kCookie = "CloudFront-Policy=P; CloudFront-Signature=S; CloudFront-Key-Pair-Id=K";

std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 31 + i / 97);
  return out;
}

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A whole MP4 of 3 s (about a megabyte, more than three reads of the
// download's buffer), its index up front as a service streams it, made once
// for all tests; the folder goes when the test binary exits.
const std::string& whole_mp4() {
  static const std::string bytes = [] {
    kr::test::TempFolder folder("loom-mp4");
    const fs::path file = folder.path() / "video.mp4";
    test::run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "3", "-c:v", "libx264",
                           "-preset", "ultrafast", "-qp", "12", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                           file.string()});
    return test::read_whole_file(file);
  }();
  return bytes;
}

// Records every progress report.
struct ProgressLog {
  std::vector<double> values;
  LoomProgress callback() {
    return [this](double value) { values.push_back(value); };
  }
};

class LoomDownload : public ::testing::Test {
 protected:
  LoomDownload() : server_({"www.loom.com", "cdn.loom.com", "media.loom.com"}) {}

  fs::path output() const { return folder_ / "Team sync.mp4.part"; }
  fs::path work() const { return folder_ / "Team sync.mp4.parts"; }

  kr::test::TempFolder folder_{"loom-download"};
  HttpsServer server_;
  std::atomic<bool> cancel_{false};
  ProgressLog progress_;
};

TEST_F(LoomDownload, AnMp4StreamsToTheFileWithProgress) {
  const std::string& video = whole_mp4();
  ASSERT_GT(video.size(), 3u * 256 * 1024);
  server_.route("GET", "/v/video.mp4", Reply::bytes(video, "video/mp4"));
  write_file(output(), "old content that is longer than nothing");

  auto done = loom_download_file("https://cdn.loom.com/v/video.mp4?Policy=P&Signature=S&Key-Pair-Id=K", output(),
                                 progress_.callback(), cancel_);
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(test::read_whole_file(output()), video);
  ASSERT_FALSE(progress_.values.empty());
  EXPECT_TRUE(std::is_sorted(progress_.values.begin(), progress_.values.end()));
  EXPECT_GT(progress_.values.front(), 0.0);
  EXPECT_DOUBLE_EQ(progress_.values.back(), 1.0);

  const auto requests = server_.requests_to("/v/video.mp4");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Accept"), "*/*");
  EXPECT_FALSE(requests[0].header("Cookie"));
  EXPECT_EQ(requests[0].query, "Policy=P&Signature=S&Key-Pair-Id=K");
}

TEST_F(LoomDownload, AnMp4WithoutLengthReportsNoProgress) {
  Reply reply = Reply::bytes(whole_mp4());
  reply.chunked = true;
  server_.route("GET", "/v/video.mp4", reply);
  auto done = loom_download_file("https://cdn.loom.com/v/video.mp4", output(), progress_.callback(), cancel_);
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(test::read_whole_file(output()), whole_mp4());
  EXPECT_TRUE(progress_.values.empty());
}

// A body without a length ends where the server stops: one that stops
// early, goes on after the video or is no video at all is refused, however
// cleanly it ends.
TEST_F(LoomDownload, ABodyThatIsNoWholeVideoFails) {
  const std::string& video = whole_mp4();
  auto unannounced = [](std::string body, std::optional<std::size_t> cut = std::nullopt) {
    Reply reply = Reply::bytes(std::move(body));
    reply.chunked = true;
    reply.cut_after = cut;
    return reply;
  };
  server_.route("GET", "/half.mp4", unannounced(video, video.size() / 2));
  server_.route("GET", "/nearly.mp4", unannounced(video, video.size() - 100));
  server_.route("GET", "/trailing.mp4", unannounced(video + pattern(300'000)));
  server_.route("GET", "/noise.mp4", unannounced(pattern(500'000)));
  server_.route("GET", "/page.mp4", unannounced("<!doctype html><title>Loom</title>"));
  for (const char* name : {"half.mp4", "nearly.mp4", "trailing.mp4", "noise.mp4", "page.mp4"}) {
    auto done = loom_download_file(std::string("https://cdn.loom.com/") + name, output(), nullptr, cancel_);
    ASSERT_FALSE(done) << name;
    EXPECT_EQ(done.error().display(),
              "capture: What Loom sent is not a whole video: the download stopped before the end or holds something "
              "else. Try again.")
        << name;
  }
  EXPECT_TRUE(check_whole_video(folder_ / "missing.mp4").error().starts_with("it cannot be opened"));
}

TEST_F(LoomDownload, DirectDownloadFailures) {
  const std::string video = pattern(200'000);
  Reply cut = Reply::bytes(video);
  cut.cut_after = 100'000;
  server_.route("GET", "/cut.mp4", cut);
  server_.route("GET", "/forbidden.mp4", Reply::status_only(403));
  server_.route("GET", "/fine.mp4", Reply::bytes("fine"));
  fs::create_directories(folder_ / "a folder.mp4");

  struct Case {
    std::string url;
    fs::path output;
    bool cancelled;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"https://cdn.loom.com/cut.mp4", output(), false,
       "capture: The download from Loom stopped before the end. Try again."},
      {"https://cdn.loom.com/forbidden.mp4", output(), false,
       "capture: Loom refused the download (403). Try again in a moment."},
      {"https://elsewhere.test/video.mp4", output(), false,
       "capture: Could not reach Loom (Dns Failed). Check your connection and try again."},
      {"https://cdn.loom.com/fine.mp4", output(), true, "capture: cancelled"},
      {"https://cdn.loom.com/fine.mp4", folder_ / "a folder.mp4", false, ""},
  };
  for (const auto& c : cases) {
    cancel_ = c.cancelled;
    auto done = loom_download_file(c.url, c.output, progress_.callback(), cancel_);
    ASSERT_FALSE(done) << c.url;
    if (c.expected.empty()) {
      EXPECT_EQ(done.error().kind(), RecordingError::Kind::Io);
      EXPECT_EQ(done.error().path(), c.output);
    } else {
      EXPECT_EQ(done.error().display(), c.expected) << c.url;
    }
  }
  // The cut download leaves what arrived; the caller removes it.
  cancel_ = false;
  ASSERT_FALSE(loom_download_file("https://cdn.loom.com/cut.mp4", output(), nullptr, cancel_));
  EXPECT_EQ(test::read_whole_file(output()), video.substr(0, 100'000));
}

// An HLS presentation made by ffmpeg once for all tests: a low (160x90,
// MPEG-TS) and a high (320x180, fragmented MP4) video variant without sound,
// an audio-only rendition, and one playlist with sound and picture together.
// Its folder goes when the test binary exits.
class HlsPresentation {
 public:
  static const HlsPresentation& get() {
    static const HlsPresentation instance;
    return instance;
  }
  const fs::path& folder() const { return folder_; }
  ~HlsPresentation() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  HlsPresentation(const HlsPresentation&) = delete;
  HlsPresentation& operator=(const HlsPresentation&) = delete;

 private:
  HlsPresentation() {
    folder_ = fs::path(::testing::TempDir()) / ("kr-loom-hls-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    const std::vector<std::string> hls = {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod"};
    make("lo", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10", "-t", "2", "-c:v", "libx264", "-g", "10",
                "-pix_fmt", "yuv420p", "-an"},
         hls, {"-hls_segment_filename", "seg%d.ts"});
    make("hi", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=10", "-t", "2", "-c:v", "libx264", "-g", "10",
                "-pix_fmt", "yuv420p", "-an"},
         hls, {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4", "-hls_segment_filename", "seg%d.m4s"});
    make("aud", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:a", "aac", "-vn"}, hls,
         {"-hls_segment_filename", "seg%d.ts"});
    make("muxed", {"-f", "lavfi", "-i", "testsrc2=size=192x108:rate=10", "-f", "lavfi", "-i",
                   "sine=frequency=660:sample_rate=48000", "-t", "2", "-c:v", "libx264", "-g", "10", "-pix_fmt",
                   "yuv420p", "-c:a", "aac"},
         hls, {"-hls_segment_filename", "seg%d.ts"});
    write_file(folder_ / "master.m3u8",
               "#EXTM3U\n"
               "#EXT-X-INDEPENDENT-SEGMENTS\n"
               "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"Mono\",URI=\"mono/index.m3u8\"\n"
               "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"English\",DEFAULT=YES,AUTOSELECT=YES,"
               "URI=\"https://media.loom.com/hls/aud/index.m3u8\"\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x90,AUDIO=\"aac\"\n"
               "lo/index.m3u8?token=lo\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=320x180,AUDIO=\"aac\"\n"
               "hi/index.m3u8\n");
  }

  void make(const std::string& name, std::vector<std::string> input, const std::vector<std::string>& hls,
            const std::vector<std::string>& segments) {
    const fs::path dir = folder_ / name;
    fs::create_directories(dir);
    auto program = ffmpeg_path();
    ASSERT_TRUE(program);
    platform::Command command(*program);
    command.args = {"-hide_banner", "-loglevel", "error", "-y"};
    command.args.insert(command.args.end(), input.begin(), input.end());
    command.args.insert(command.args.end(), hls.begin(), hls.end());
    command.args.insert(command.args.end(), segments.begin(), segments.end());
    command.args.push_back("index.m3u8");
    command.working_dir = dir;
    auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(120)});
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->status.success()) << out->stderr_bytes;
  }

  fs::path folder_;
};

constexpr std::string_view kMaster = "https://cdn.loom.com/hls/master.m3u8?Policy=P&Signature=S&Key-Pair-Id=K";

TEST_F(LoomDownload, AnHlsMasterWithAnAudioGroupRemuxesIntoOneMp4) {
  server_.serve_folder("/hls", HlsPresentation::get().folder());
  // A stale work folder from an earlier attempt, with a folder where a
  // segment file must go.
  fs::create_directories(work() / "v1.m4s");

  auto done = loom_download_and_remux(kMaster, output(), progress_.callback(), cancel_);
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_FALSE(fs::exists(work()));

  auto probe = ffprobe_json(output());
  ASSERT_TRUE(probe) << probe.error().display();
  EXPECT_EQ(probe->codec_name, "h264");
  EXPECT_EQ(probe->width, 320u);
  EXPECT_EQ(probe->height, 180u);
  EXPECT_TRUE(probe->has_audio);
  EXPECT_NEAR(probe->duration_ms, 2000, 150);

  ASSERT_FALSE(progress_.values.empty());
  EXPECT_TRUE(std::is_sorted(progress_.values.begin(), progress_.values.end()));
  EXPECT_DOUBLE_EQ(progress_.values.back(), 0.95);

  // The master once, the chosen variant and the default rendition, never the
  // other variant; the cookie only where the source lives.
  EXPECT_EQ(server_.requests_to("/hls/master.m3u8").size(), 1u);
  EXPECT_EQ(server_.requests_to("/hls/lo/index.m3u8").size(), 0u);
  EXPECT_EQ(server_.requests_to("/hls/mono/index.m3u8").size(), 0u);
  EXPECT_EQ(server_.requests_to("/hls/hi/init.mp4").size(), 1u);
  EXPECT_EQ(server_.requests_to("/hls/aud/seg0.ts").size(), 1u);
  for (const auto& r : server_.requests()) {
    EXPECT_EQ(r.header("Accept"), "*/*") << r.path;
    if (r.host == "cdn.loom.com") {
      EXPECT_EQ(r.header("Cookie"), kCookie) << r.path;
    } else {
      EXPECT_EQ(r.host, "media.loom.com");
      EXPECT_FALSE(r.header("Cookie")) << r.path;
    }
  }
  EXPECT_FALSE(server_.requests_to("/hls/aud/index.m3u8").empty());
}

TEST_F(LoomDownload, AMediaPlaylistAsTheSourceKeepsItsOwnSound) {
  server_.serve_folder("/hls", HlsPresentation::get().folder());
  auto done = loom_download_and_remux("https://cdn.loom.com/hls/muxed/index.m3u8", output(), nullptr, cancel_);
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(server_.requests_to("/hls/muxed/index.m3u8").size(), 1u);
  auto probe = ffprobe_json(output());
  ASSERT_TRUE(probe) << probe.error().display();
  EXPECT_EQ(probe->width, 192u);
  EXPECT_TRUE(probe->has_audio);
}

TEST_F(LoomDownload, ADuplicateSegmentIsFetchedOnceAndFfmpegFailuresAreWorded) {
  server_.route("GET", "/hls/broken.m3u8",
                Reply::text("#EXTM3U\n#EXTINF:1,\nseg.ts?t=1\n#EXTINF:1,\nseg.ts?t=1\n#EXT-X-ENDLIST\n"));
  server_.route("GET", "/hls/seg.ts", Reply::bytes("this is no transport stream"));
  auto done = loom_download_and_remux("https://cdn.loom.com/hls/broken.m3u8", output(), nullptr, cancel_);
  ASSERT_FALSE(done);
  EXPECT_EQ(server_.requests_to("/hls/seg.ts").size(), 1u);
  EXPECT_TRUE(done.error().text().starts_with("Could not put the Loom video together: ")) << done.error().display();
  EXPECT_GT(done.error().text().size(), std::string_view("Could not put the Loom video together: ").size());
  EXPECT_FALSE(fs::exists(work()));
}

TEST_F(LoomDownload, HlsFailuresRemoveTheWorkFolder) {
  auto playlist = [](std::string_view segment) {
    return Reply::text("#EXTM3U\n#EXTINF:1,\n" + std::string(segment) + "\n#EXT-X-ENDLIST\n");
  };
  Reply cut = Reply::bytes(pattern(50'000));
  cut.cut_after = 20'000;
  server_.route("GET", "/hls/cut.ts", cut);
  server_.route("GET", "/hls/cut.m3u8", playlist("cut.ts"));
  server_.route("GET", "/hls/forbidden.ts", Reply::status_only(403));
  server_.route("GET", "/hls/forbidden.m3u8", playlist("forbidden.ts"));
  server_.route("GET", "/hls/plain.m3u8", playlist("http://cdn.loom.com/hls/seg.ts"));
  server_.route("GET", "/hls/empty.m3u8", Reply::text("#EXTM3U\n#EXT-X-ENDLIST\n"));
  server_.route("GET", "/hls/gone.m3u8", Reply::status_only(404));

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cut.m3u8", "capture: The download from Loom stopped before the end. Try again."},
      {"forbidden.m3u8", "capture: Loom refused part of the video (403). Try again in a moment."},
      {"plain.m3u8",
       "capture: Could not reach Loom (Insecure request attempted with https_only set). Check your connection and try "
       "again."},
      {"empty.m3u8", "capture: Loom's playlist for this video is empty."},
      {"gone.m3u8", "capture: Loom refused the download (404). Try again in a moment."},
  };
  for (const auto& [name, expected] : cases) {
    auto done = loom_download_and_remux("https://cdn.loom.com/hls/" + name, output(), nullptr, cancel_);
    ASSERT_FALSE(done) << name;
    EXPECT_EQ(done.error().display(), expected) << name;
    EXPECT_FALSE(fs::exists(work())) << name;
  }
}

// Playlists that would have ffmpeg read a file of this computer into the
// video: the import fails and nothing local is read.
TEST_F(LoomDownload, HostilePlaylistsImportNothingLocal) {
  const fs::path local = HlsPresentation::get().folder() / "hi";
  server_.serve_folder("/hls", HlsPresentation::get().folder());
  // A map tag naming a second URI, which ffmpeg would take.
  server_.route("GET", "/hls/hi/twice.m3u8",
                Reply::text("#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:1\n"
                            "#EXT-X-MAP:URI=\"init.mp4\",URI=\"file://" + (local / "init.mp4").string() + "\"\n"
                            "#EXTINF:1,\nseg0.m4s\n#EXTINF:1,\nseg1.m4s\n#EXT-X-ENDLIST\n"));
  // A variant that is a master playlist itself: its variant, fetched as a
  // file, would be read by ffmpeg as a playlist naming local files.
  server_.route("GET", "/hls/outer.m3u8", Reply::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ninner.m3u8\n"));
  server_.route("GET", "/hls/inner.m3u8", Reply::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlocal.m3u8\n"));
  server_.route("GET", "/hls/local.m3u8",
                Reply::text("#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:1\n#EXT-X-MAP:URI=\"file://" +
                            (local / "init.mp4").string() + "\"\n#EXTINF:1,\nfile://" + (local / "seg0.m4s").string() +
                            "\n#EXT-X-ENDLIST\n"));

  for (const std::string name : {"hi/twice.m3u8", "outer.m3u8"}) {
    SCOPED_TRACE(name);
    auto done = loom_download_and_remux("https://cdn.loom.com/hls/" + name, output(), nullptr, cancel_);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().display(), "capture: Loom's playlist for this video could not be read.");
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_FALSE(fs::exists(work()));
  }
  EXPECT_TRUE(server_.requests_to("/hls/local.m3u8").empty());
}

// An endless body stops at the video's limit, a dripping one at the floor
// under the speed; neither lasts.
TEST_F(LoomDownload, EndlessAndDrippingBodiesStopAtTheirLimits) {
  const LoomSettings settings{.max_video_bytes = 1 << 20, .low_speed_period = std::chrono::milliseconds(400)};
  constexpr std::uint64_t kEndless = std::uint64_t{1} << 40;
  server_.route("GET", "/endless.mp4", Reply::generated(kEndless, "mp4", true));
  server_.route("GET", "/announced.mp4", Reply::generated(kEndless, "mp4"));
  server_.route("GET", "/drip.mp4", Reply::drip(400, 2, std::chrono::milliseconds(50)));
  auto playlist = [](std::vector<std::string> segments) {
    std::string text = "#EXTM3U\n";
    for (const auto& segment : segments) text += "#EXTINF:1,\n" + segment + "\n";
    return Reply::text(text + "#EXT-X-ENDLIST\n");
  };
  server_.route("GET", "/hls/endless.m3u8", playlist({"/endless.mp4"}));
  server_.route("GET", "/hls/drip.m3u8", playlist({"/drip.mp4"}));
  // Each part fits, together they do not.
  server_.route("GET", "/part.ts", Reply::bytes(pattern(600 * 1024)));
  server_.route("GET", "/hls/parts.m3u8", playlist({"/part.ts?1", "/part.ts?2"}));

  const std::string too_large = "capture: The Loom video is larger than 1 MiB, the most Kestrova imports.";
  const std::string too_slow =
      "capture: Could not reach Loom (less than 1024 bytes per second arrived for 400 milliseconds). Check your "
      "connection and try again.";
  struct Case {
    std::string url;
    bool hls;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"https://cdn.loom.com/endless.mp4", false, too_large},
      {"https://cdn.loom.com/announced.mp4", false, too_large},
      {"https://cdn.loom.com/drip.mp4", false, too_slow},
      {"https://cdn.loom.com/hls/endless.m3u8", true, too_large},
      {"https://cdn.loom.com/hls/drip.m3u8", true, too_slow},
      {"https://cdn.loom.com/hls/parts.m3u8", true, too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto started = std::chrono::steady_clock::now();
    auto done = c.hls ? loom_download_and_remux(c.url, output(), nullptr, cancel_, settings)
                      : loom_download_file(c.url, output(), nullptr, cancel_, settings);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().display(), c.expected);
    if (fs::exists(output())) {
      EXPECT_LE(fs::file_size(output()), std::uintmax_t{1} << 20);
    }
    EXPECT_FALSE(fs::exists(work()));
    fs::remove(output());
  }
}

// With the video's own limit at its default of gigabytes, one part of an
// HLS presentation that never ends stops at the limit of a part.
TEST_F(LoomDownload, AnEndlessPartStopsAtThePartLimit) {
  server_.route("GET", "/endless.ts", Reply::generated(std::uint64_t{1} << 40, "ts", true));
  server_.route("GET", "/hls/endless.m3u8", Reply::text("#EXTM3U\n#EXTINF:1,\n/endless.ts\n#EXT-X-ENDLIST\n"));
  auto done = loom_download_and_remux("https://cdn.loom.com/hls/endless.m3u8", output(), nullptr, cancel_);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().display(),
            "capture: A part of the Loom video is larger than 256 MiB, more than a part of a video holds. Try again.");
  EXPECT_FALSE(fs::exists(work()));
  EXPECT_FALSE(fs::exists(output()));
}

TEST_F(LoomDownload, CancelWhileSegmentsArriveStopsBeforeTheNextFile) {
  std::string text = "#EXTM3U\n";
  for (int i = 0; i < 5; ++i) {
    text += "#EXTINF:1,\nseg" + std::to_string(i) + ".ts\n";
    server_.route("GET", "/hls/seg" + std::to_string(i) + ".ts", Reply::bytes(pattern(1000)));
  }
  server_.route("GET", "/hls/list.m3u8", Reply::text(text + "#EXT-X-ENDLIST\n"));
  bool work_existed = false;
  auto done = loom_download_and_remux(
      "https://cdn.loom.com/hls/list.m3u8", output(),
      [&](double) {
        work_existed = fs::exists(work() / "v0.ts");
        cancel_ = true;
      },
      cancel_);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().display(), "capture: cancelled");
  EXPECT_TRUE(work_existed);
  EXPECT_FALSE(fs::exists(work()));
  EXPECT_EQ(server_.requests_to("/hls/seg0.ts").size(), 1u);
  EXPECT_EQ(server_.requests_to("/hls/seg1.ts").size(), 0u);
}

TEST(LoomDownloadSteps, WorkFolderAndRemuxArguments) {
  EXPECT_EQ(loom_work_folder("/v/Team sync.mp4.part"), fs::path("/v/Team sync.mp4.parts"));
  EXPECT_EQ(loom_work_folder("/v/noextension"), fs::path("/v/noextension.parts"));
  const std::vector<PlaylistFile> files = {
      {"https://cdn.test/init.mp4", "v0.mp4"}, {"https://cdn.test/s0.m4s", "v1.m4s"},
      {"https://cdn.test/s1.m4s", "v2.m4s"},   {"https://cdn.test/key", "v3.bin"},
      {"https://cdn.test/a0.ts", "a0.ts"},
  };
  const std::vector<std::string> two = {"-y", "-nostdin", "-hide_banner", "-loglevel", "error",
                                        "-protocol_whitelist", "file,crypto", "-allowed_extensions", "bin,m4s,mp4,ts",
                                        "-i", "v.m3u8", "-protocol_whitelist", "file,crypto", "-allowed_extensions",
                                        "bin,m4s,mp4,ts", "-i", "a.m3u8", "-map", "0:v:0", "-map", "1:a:0", "-c",
                                        "copy", "-bsf:a", "aac_adtstoasc", "-f", "mp4", "-movflags", "+faststart",
                                        "/out/v.mp4.part"};
  EXPECT_EQ(loom_remux_arguments({"v.m3u8", "a.m3u8"}, files, "/out/v.mp4.part"), two);
  const auto one = loom_remux_arguments({"v.m3u8"}, files, "/out/v.mp4.part");
  EXPECT_EQ(std::count(one.begin(), one.end(), "-i"), 1);
  EXPECT_NE(std::find(one.begin(), one.end(), "0:a:0?"), one.end());
}

TEST(LoomDownloadSteps, LastErrorLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "ffmpeg failed"},
      {"one\ntwo\n", "two"},
      {"one\r\ntwo\r\n", "two"},
      {"only", "only"},
      {"first\n\n", ""},
      {"bad \xff byte\n", "bad \xef\xbf\xbd byte"},
  };
  for (const auto& [output, expected] : cases) EXPECT_EQ(last_error_line(output), expected) << output;
}

TEST(LoomDownloadSteps, FileNamesFromTitles) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "Loom video"},
      {"", "Loom video"},
      {"  Roadmap: what's next?.. ", "Roadmap whats next"},
      {"???", "Loom video"},
      {"a/b\\c*d\"e`f<g>h|i", "abcdefghi"},
      {"tab\there\x7f\u0085!", "tabhere!"},
      {"\u00a0Caf\u00e9 . .\u2003", "Caf\u00e9 ."},
      {std::string(150, 'x'), std::string(100, 'x')},
  };
  for (const auto& [title, expected] : cases) {
    EXPECT_EQ(sanitize_import_file_name(title), expected) << title.value_or("(none)");
  }
  // The limit counts characters, not bytes.
  std::string accented;
  for (int i = 0; i < 120; ++i) accented += "\u00e9";
  EXPECT_EQ(sanitize_import_file_name(accented), accented.substr(0, 200));
}

}  // namespace
}  // namespace kr::recording
