// The share worker end to end against the loopback share server: an exported
// MP4 uploaded as it is, a fresh H.264 render that leaves nothing behind, the
// messages each sends, and the failures before any upload.

#include "export/share_worker.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/scoped_env.hpp"
#include "export/export_test_support.hpp"
#include "export/export_worker.hpp"
#include "export/share_test_support.hpp"
#include "media/probe.hpp"
#include "media/reader.hpp"
#include "platform/process.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/image.hpp"
#include "session/layer_test_support.hpp"
#include "session/package_test_support.hpp"
#include "session/testing/showcase_package.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const kr::test::RecordingSpec kSpec{.session_ms = {2000}, .camera = true};
const VideoDetails kDetails{"Theme tour", "How to change the theme.", {"theme"}, true};

// Everything one job sent, in order.
struct Sent {
  std::vector<ShareProgress> progress;
  std::optional<ShareResult> done;
  bool done_last_and_once = true;
  int repaints = 0;

  std::string error() const {
    if (!done) return "(no Done)";
    if (const auto* failed = std::get_if<ShareFailed>(&*done)) return failed->message;
    return "";
  }
  const ShareLinks* links() const { return done ? std::get_if<ShareLinks>(&*done) : nullptr; }
};

Sent run_share(const fs::path& package, ShareSource source, core::CancelFlag cancel = {}) {
  auto [sender, receiver] = core::make_channel<ShareMessage>();
  Sent sent;
  share_worker({std::move(sender), package, kDetails, std::move(source), [&] { ++sent.repaints; }, cancel});
  while (auto message = receiver.recv()) {
    if (sent.done) sent.done_last_and_once = false;
    if (auto* progress = std::get_if<ShareProgress>(&*message)) sent.progress.push_back(*progress);
    else sent.done = std::get<ShareDone>(std::move(*message)).result;
  }
  return sent;
}

std::string ffprobe(const fs::path& file, const std::string& entries) {
  platform::Command command("/usr/bin/ffprobe");
  command.args_from({"-v", "error", "-show_entries", entries, "-of", "csv=p=0"});
  command.arg(file.string());
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  if (!out || !out->status.success()) return "(ffprobe failed)";
  return out->stdout_bytes;
}

// A one-second 320x180 H.264 MP4 made by ffmpeg, as an export writes one.
fs::path exported_mp4(const fs::path& path) {
  platform::Command command("/usr/bin/ffmpeg");
  command.args_from({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30", "-t", "1", "-c:v",
                     "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
  command.arg(path.string());
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  EXPECT_TRUE(out && out->status.success());
  return path;
}

std::string create_member(const ShareServer& share, const std::string& key) {
  auto body = core::parse_json(share.call_body("create"));
  if (!body || !body->contains(key)) return "(none)";
  return core::write_json_compact((*body)[key]);
}

TEST(ShareWorker, SharesAnExportedVideoAsItIs) {
  session::testing::SessionFolder folder;
  ShareServer share;
  const fs::path package = folder / "Demo.kestrova";
  ASSERT_TRUE(session::testing::write_showcase_package(package, kSpec));
  ASSERT_FALSE(fs::exists(package / "QuickLook" / "Preview.png"));
  const fs::path video = exported_mp4(folder / "Demo.mp4");
  const std::string bytes = core::read_file(video).value();

  const Sent sent = run_share(package, ShareExisting{video});
  ASSERT_TRUE(sent.links()) << sent.error();
  EXPECT_EQ(*sent.links(), (ShareLinks{kPageLink, kVideoFile, kPosterFile}));
  EXPECT_TRUE(sent.done_last_and_once);
  EXPECT_EQ(sent.repaints, int(sent.progress.size()) + 1);
  ASSERT_FALSE(sent.progress.empty());
  for (const ShareProgress& progress : sent.progress) EXPECT_EQ(progress.stage, kShareStageUploading);
  EXPECT_EQ(sent.progress.back().fraction, 1.0f);

  EXPECT_EQ(share.conversation(), (std::vector<std::string>{"create", "PUT /p/Ab3dE6gH9jK1.jpg",
                                                            "PUT /v/Ab3dE6gH9jK1.mp4", "complete", "get"}));
  const auto requests = share.server.requests();
  EXPECT_EQ(requests[2].body, bytes);
  EXPECT_EQ(core::read_file(video).value(), bytes) << "the export stays as it was";
  EXPECT_EQ(create_member(share, "project"), "\"" + session::testing::showcase_project(kSpec).id + "\"");
  EXPECT_EQ(create_member(share, "bytes"), std::to_string(bytes.size()));
  EXPECT_EQ(create_member(share, "width"), "320");
  EXPECT_EQ(create_member(share, "height"), "180");
  EXPECT_EQ(create_member(share, "duration_ms"), "1000");

  // The missing preview was rendered first, and the poster is that picture.
  auto preview = core::read_file(package / "QuickLook" / "Preview.png");
  ASSERT_TRUE(preview);
  auto preview_image = render::decode_image_rgba(
      std::span(reinterpret_cast<const std::uint8_t*>(preview->data()), preview->size()));
  auto poster = render::decode_image_rgba(
      std::span(reinterpret_cast<const std::uint8_t*>(requests[1].body.data()), requests[1].body.size()));
  ASSERT_TRUE(preview_image && poster);
  EXPECT_EQ(poster->width, preview_image->width);
  EXPECT_EQ(poster->height, preview_image->height);
  const fs::path look = session::testing::picture_folder() / "share-poster.png";
  ASSERT_TRUE(kr::test::write_rgba_png(look, poster->pixels, poster->width, poster->height));
  std::printf("share poster: %s\n", look.c_str());
}

TEST(ShareWorker, RendersUploadsAndLeavesNothingInTheShareFolder) {
  session::testing::SessionFolder folder;
  ShareServer share;
  const fs::path package = folder / "Demo.kestrova";
  ASSERT_TRUE(session::testing::write_showcase_package(package, kSpec));
  // Chapters, so that the render writes its chapters side file too.
  project::Project project = session::testing::showcase_project(kSpec);
  project::write_scene_chapters(project.scenes.front(), {chapter("c1", "Intro", 0), chapter("c2", "Settings", 1800)});
  session::testing::write_project(package, project);

  const Sent sent = run_share(package, ShareRender{30, 0.75, 360, true});
  ASSERT_TRUE(sent.links()) << sent.error();
  EXPECT_TRUE(sent.done_last_and_once);

  // Stage 0 for every frame, then stage 1 from 0 to the whole file.
  const double length = session::testing::showcase_timeline(kSpec).length_ms;
  const std::uint64_t frames = export_frame_count(length, 30);
  ASSERT_GT(sent.progress.size(), frames + 1);
  for (std::uint64_t i = 0; i < frames; ++i) {
    EXPECT_EQ(sent.progress[i].stage, kShareStageRendering);
    EXPECT_EQ(sent.progress[i].fraction, float(i + 1) / float(frames));
  }
  EXPECT_EQ(sent.progress[frames], (ShareProgress{kShareStageUploading, 0}));
  EXPECT_EQ(sent.progress.back(), (ShareProgress{kShareStageUploading, 1}));

  const fs::path shares = folder / "user" / "cache" / "kestrova" / "shares";
  ASSERT_TRUE(fs::is_directory(shares));
  EXPECT_TRUE(fs::is_empty(shares)) << "the render and its chapters file are gone";

  // The uploaded file is an H.264 MP4 of the project with its sound.
  const auto puts = share.server.requests_to("/v/Ab3dE6gH9jK1.mp4");
  ASSERT_EQ(puts.size(), 1u);
  const fs::path uploaded = folder / "uploaded.mp4";
  ASSERT_TRUE(core::atomic_write(uploaded, puts[0].body));
  // The chapters travel as the MP4's data stream.
  EXPECT_EQ(ffprobe(uploaded, "stream=codec_name"), "h264\naac\nbin_data\n");
  EXPECT_NE(ffprobe(uploaded, "chapter=start_time:chapter_tags=title").find("Settings"), std::string::npos);
  const std::string width_height = ffprobe(uploaded, "stream=width,height");
  const std::string width = width_height.substr(0, width_height.find(','));
  EXPECT_EQ(width_height.substr(width.size(), 5), ",360\n") << width_height;
  EXPECT_EQ(create_member(share, "width"), width);
  EXPECT_EQ(create_member(share, "height"), "360");
  EXPECT_EQ(create_member(share, "duration_ms"), std::to_string(std::uint64_t(length)));
  EXPECT_EQ(create_member(share, "bytes"), std::to_string(puts[0].body.size()));

  media::ReaderOptions options;
  options.fps = 30;
  options.start_ms = 1000;
  auto reader = media::VideoReader::open(uploaded, options);
  ASSERT_TRUE(reader) << reader.error().display();
  auto frame = reader->next_frame();
  ASSERT_TRUE(frame && *frame);
  const fs::path png = session::testing::picture_folder() / "share-render-1s.png";
  ASSERT_TRUE(kr::test::write_rgba_png(png, (*frame)->pixels(), (*frame)->width, (*frame)->height));
  std::printf("shared render at 1 s: %s\n", png.c_str());
}

TEST(ShareWorker, FailuresBeforeAnyUpload) {
  session::testing::SessionFolder folder;
  ShareServer share;
  const fs::path package = folder / "Demo.kestrova";
  ASSERT_TRUE(session::testing::write_showcase_package(package, kSpec));
  const ShareRender render{30, 0.75, 120, false};

  ASSERT_TRUE(core::atomic_write(folder / "broken.mp4", "no video"));
  {
    // On its own thread, as the application starts it.
    auto [sender, receiver] = core::make_channel<ShareMessage>();
    spawn_share_worker({std::move(sender), package, kDetails, ShareExisting{folder / "broken.mp4"}, {}, {}});
    auto message = receiver.recv();
    ASSERT_TRUE(message && std::holds_alternative<ShareDone>(*message));
    const auto* failed = std::get_if<ShareFailed>(&std::get<ShareDone>(*message).result);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->message.starts_with("Could not read the exported video: ")) << failed->message;
    EXPECT_FALSE(receiver.recv()) << "Done is the last message";
  }

  {
    kr::test::ScopedEnv no_home("HOME", std::nullopt);
    kr::test::ScopedEnv no_cache("XDG_CACHE_HOME", std::nullopt);
    EXPECT_EQ(run_share(package, render).error(), "no cache folder");
  }
  {
    // A file where the program's cache folder must go.
    kr::test::ScopedEnv cache("XDG_CACHE_HOME", (folder / "blocked").string());
    fs::create_directories(folder / "blocked");
    ASSERT_TRUE(core::atomic_write(folder / "blocked" / "kestrova", "a file"));
    const std::string error = run_share(package, render).error();
    EXPECT_TRUE(error.starts_with("Could not create " + (folder / "blocked" / "kestrova" / "shares").string() + ": "))
        << error;
  }

  EXPECT_TRUE(run_share(folder / "Nothing.kestrova", render).error().starts_with("Rendering the video failed: "));

  {
    // Without a backend nothing is rendered or sent.
    net::ScopedBackendSettings unconfigured({"https://SUPABASE_PROJECT_REF.supabase.co", "SUPABASE_ANON_KEY"});
    const Sent sent = run_share(package, render);
    EXPECT_EQ(sent.error(), net::kBackendNotConfigured);
    EXPECT_TRUE(sent.progress.empty());
    EXPECT_EQ(sent.repaints, 1);
  }

  core::CancelFlag cancel;
  cancel.cancel();
  const Sent cancelled = run_share(package, render, cancel);
  EXPECT_EQ(cancelled.error(), "cancelled");
  EXPECT_TRUE(cancelled.progress.empty());
  EXPECT_TRUE(fs::is_empty(folder / "user" / "cache" / "kestrova" / "shares"));

  EXPECT_TRUE(share.server.requests().empty());
}

TEST(ShareWorker, VideoInfoFromTheProbe) {
  media::StreamInfo audio, video;
  audio.codec_type = "audio";
  audio.duration = "3.5";
  video.codec_type = "video";
  video.width = 1920;
  video.height = 1080;
  media::MediaInfo probe{{audio, video}, media::FormatInfo{"mov,mp4", "12.3456"}};
  EXPECT_EQ(share_video_info(probe), (ShareVideoInfo{1920, 1080, 12345}));
  probe.format->duration.reset();
  EXPECT_EQ(share_video_info(probe), (ShareVideoInfo{1920, 1080, 3500}));
  probe.streams[0].duration.reset();
  EXPECT_EQ(share_video_info(probe), (ShareVideoInfo{1920, 1080, 0}));
  probe.format->duration = "N/A";
  probe.streams[0].duration = "2";
  EXPECT_EQ(share_video_info(probe), (ShareVideoInfo{1920, 1080, 0}));
  probe.streams = {audio};
  probe.format->duration = "-4";
  EXPECT_EQ(share_video_info(probe), (ShareVideoInfo{0, 0, 0}));

  using std::chrono::system_clock;
  EXPECT_EQ(share_render_name(system_clock::time_point(std::chrono::nanoseconds(1766812345123456789))),
            "1766812345123456789.mp4");
  EXPECT_EQ(share_render_name(system_clock::time_point(-std::chrono::seconds(5))), "0.mp4");
}

}  // namespace
}  // namespace kr::export_
