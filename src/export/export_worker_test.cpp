// The export worker end to end on the showcase package: a real GPU, real
// ffmpeg, the video's frames compared with frames rendered directly, the
// side files, the messages, cancelling and the failures; and each kind of
// file from a package as the recording screen makes one.

#include "export/export_worker.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "engine/video_details.hpp"
#include "export/export_details.hpp"
#include "export/side_files.hpp"
#include "media/ffmpeg.hpp"
#include "media/reader.hpp"
#include "platform/process.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/frame_pipeline.hpp"
#include "session/frame_scene.hpp"
#include "session/layer_test_support.hpp"
#include "session/package_create.hpp"
#include "session/package_test_support.hpp"
#include "session/testing/showcase_package.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ExportWorker, OutputSizeAndFrameCount) {
  struct Size {
    double w, h;
    std::uint32_t job_height;
    ExportSize expected;
  };
  const Size sizes[] = {
      {1600, 1000, 1080, {1728, 1080}}, {1600, 1000, 721, {1154, 720}}, {1777.78, 1000, 1081, {1922, 1080}},
      {1600, 1000, 2, {2, 2}},          {1600, 1000, 0, {2, 2}},        {1000, 1000, 1, {2, 2}},
  };
  for (const Size& s : sizes)
    EXPECT_EQ(export_output_size(s.w, s.h, s.job_height), s.expected) << s.w << "x" << s.h << " at " << s.job_height;

  struct Count {
    double end_ms, fps;
    std::uint64_t frames;
  };
  const Count counts[] = {{10000, 30, 300}, {10010, 30, 301}, {0, 30, 1}, {1, 60, 1}, {1e30, 60, 18446744073709551615u}};
  for (const Count& c : counts) EXPECT_EQ(export_frame_count(c.end_ms, c.fps), c.frames) << c.end_ms << " at " << c.fps;
}

const kr::test::RecordingSpec kSpec{.session_ms = {2000}, .camera = true};
constexpr double kFps = 30;
constexpr std::uint32_t kHeight = 360;

// Everything one job sent, in order.
struct Sent {
  std::vector<ExportFrameProgress> progress;
  std::optional<ExportDetailsMessage> details;
  std::optional<ExportFinished> finished;
  bool in_order = true;  // Progress*, then Details, then Finished, nothing after
  std::optional<fs::path> video() const {
    if (!finished) return std::nullopt;
    if (const auto* path = std::get_if<fs::path>(&finished->result)) return *path;
    return std::nullopt;
  }
  std::string error() const {
    if (!finished) return "(no Finished)";
    if (const auto* text = std::get_if<std::string>(&finished->result)) return *text;
    return "";
  }
};

struct Job {
  ExportJob job;
  core::Receiver<ExportProgress> progress;
  std::optional<core::Sender<VideoDetails>> details;  // the details thread's end
};

Job make_job(const fs::path& package, const fs::path& output, OutputKind kind = OutputKind::H264) {
  auto [progress_tx, progress_rx] = core::make_channel<ExportProgress>();
  auto [details_tx, details_rx] = core::make_channel<VideoDetails>();
  ExportJob job{output,  kFps, 1.0, kHeight, true, kind, std::move(progress_tx), std::move(details_rx), package, {},
                core::CancelFlag{}};
  job.details_source.project_name = "Showcase";
  job.details_source.transcript_text = "we open the settings and change the theme";
  return Job{std::move(job), std::move(progress_rx), std::move(details_tx)};
}

Sent collect(core::Receiver<ExportProgress>& progress) {
  Sent sent;
  while (auto message = progress.recv()) {
    if (sent.finished) sent.in_order = false;
    if (auto* p = std::get_if<ExportFrameProgress>(&*message)) {
      if (sent.details) sent.in_order = false;
      sent.progress.push_back(*p);
    } else if (auto* d = std::get_if<ExportDetailsMessage>(&*message)) {
      if (sent.details) sent.in_order = false;
      sent.details = std::move(*d);
    } else {
      sent.finished = std::get<ExportFinished>(std::move(*message));
    }
  }
  return sent;
}

// Runs the job on this thread with the details thread's end dropped (local
// details at once).
Sent run(Job job, ExportWorkerOptions options = {}) {
  job.details.reset();
  export_worker(std::move(job.job), options);
  return collect(job.progress);
}

// A showcase package with two chapters, "Intro" at 0 and "Settings" in the
// last slice, 1.8 s into the recording.
fs::path showcase_with_chapters(const fs::path& folder) {
  auto written = session::testing::write_showcase_package(folder, kSpec);
  EXPECT_TRUE(written) << (written ? "" : written.error().text());
  project::Project project = session::testing::showcase_project(kSpec);
  project::Chapter intro, settings;
  intro.id = "c1";
  intro.title = "Intro";
  intro.sourceMs = 0;
  settings.id = "c2";
  settings.title = "Settings";
  settings.sourceMs = 1800;
  project::write_scene_chapters(project.scenes.front(), {intro, settings});
  session::testing::write_project(folder, project);
  return folder;
}

std::string ffprobe(const fs::path& file, const std::string& entries) {
  platform::Command command("/usr/bin/ffprobe");
  command.args_from({"-v", "error", "-show_entries", entries, "-of", "csv=p=0"});
  command.arg(file.string());
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  if (!out || !out->status.success()) return "(ffprobe failed)";
  return out->stdout_bytes;
}

double mean_abs_error(const std::vector<std::uint8_t>& a, const std::uint8_t* b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) sum += std::abs(int(a[i + c]) - int(b[i + c]));
  return sum / double(a.size() / 4 * 3);
}

TEST(ExportWorker, ShowcaseExportsWithAudioChaptersAndSideFiles) {
  session::testing::SessionFolder folder;
  const fs::path package = showcase_with_chapters(folder / "Demo.kestrova");
  const fs::path output = folder / "out" / "Demo.mp4";
  fs::create_directories(output.parent_path());

  Job job = make_job(package, output);
  // The model's details arrive while the video renders.
  VideoDetails from_model{"Changing the theme", "We change the theme.", {"theme"}, true};
  job.details->send(from_model);
  const Sent sent = run(std::move(job));
  ASSERT_TRUE(sent.video()) << sent.error();
  EXPECT_TRUE(sent.in_order);
  EXPECT_EQ(fs::weakly_canonical(*sent.video()), fs::weakly_canonical(output));

  const double length = session::testing::showcase_timeline(kSpec).length_ms;
  const std::uint64_t frames = export_frame_count(length, kFps);
  ASSERT_EQ(sent.progress.size(), frames);
  for (std::uint64_t i = 0; i < frames; ++i) {
    EXPECT_EQ(sent.progress[i].frames_done, i + 1);
    EXPECT_EQ(sent.progress[i].frame_count, frames);
    EXPECT_DOUBLE_EQ(sent.progress[i].at_ms, double(i) * 1000.0 / kFps);
  }
  ASSERT_TRUE(sent.details);
  EXPECT_TRUE(sent.details->details.from_model);
  EXPECT_EQ(sent.details->details.title, "Changing the theme");
  EXPECT_FALSE(sent.details->details_file_error);

  EXPECT_NE(ffprobe(output, "stream=codec_type").find("audio"), std::string::npos);
  const std::string chapters = ffprobe(output, "chapter=start_time:chapter_tags=title");
  EXPECT_NE(chapters.find("Intro"), std::string::npos) << chapters;
  EXPECT_NE(chapters.find("Settings"), std::string::npos) << chapters;
  // The last slice plays the recording from 0.6 of its length after the card.
  const auto timeline = session::testing::showcase_timeline(kSpec);
  const int settings_s = int((timeline.card_end_ms + 1800 - 0.6 * 2000) / 1000);
  EXPECT_EQ(core::read_file(folder / "out" / "Demo.chapters.txt").value_or(""),
            "00:00 Intro\n00:0" + std::to_string(settings_s) + " Settings\n");
  EXPECT_EQ(core::read_file(folder / "out" / "Demo.details.txt").value_or(""),
            engine::format_video_details(from_model));

  // A frame of the video against the same frame rendered directly.
  auto gpu = render::testing::test_gpu();
  auto session = session::open_package(package, gpu);
  ASSERT_TRUE(session) << session.error().chain();
  session::prepare_export_session(*session, kFps);
  auto compositor = render::compositor_new(gpu);
  ASSERT_TRUE(compositor);
  const project::Rect& canvas = session->output_layout.layout.canvas;
  const ExportSize size = export_output_size(canvas.width, canvas.height, kHeight);
  // Inside the zoomed slice after the cross-fade, camera and cursor on.
  const auto chosen = std::uint64_t(std::llround((timeline.crossfade_start_ms + 450) * kFps / 1000));
  std::vector<std::uint8_t> rendered;
  for (std::uint64_t i = 0; i <= chosen; ++i) {
    ASSERT_TRUE(session::render_session_frame(*session, *compositor, double(i) * 1000.0 / kFps, size.width,
                                              size.height));
  }
  auto pixels = render::read_back_frame(*compositor);
  ASSERT_TRUE(pixels);
  media::ReaderOptions options;
  options.fps = kFps;
  options.start_ms = double(chosen) * 1000.0 / kFps;
  auto reader = media::VideoReader::open(output, options);
  ASSERT_TRUE(reader) << reader.error().display();
  auto frame = reader->next_frame();
  ASSERT_TRUE(frame && *frame);
  ASSERT_EQ((*frame)->width, size.width);
  ASSERT_EQ((*frame)->height, size.height);
  const fs::path png = session::testing::picture_folder() / "export-worker-middle.png";
  ASSERT_TRUE(kr::test::write_rgba_png(png, std::span((*frame)->pixels().data(), pixels->size()), size.width,
                                       size.height));
  std::printf("exported frame %llu: %s\n", static_cast<unsigned long long>(chosen), png.c_str());
  EXPECT_LE(mean_abs_error(*pixels, (*frame)->pixels().data()), 3.0);
}

TEST(ExportWorker, GifHasNoAudioAndNoChaptersFile) {
  session::testing::SessionFolder folder;
  const fs::path package = showcase_with_chapters(folder / "Demo.kestrova");
  const fs::path output = folder / "Demo.gif";
  // A worker that waited for the dropped details sender would take the
  // whole wait on top of the video; a wait far longer than any export on a
  // busy machine tells the two apart.
  constexpr auto kWait = std::chrono::minutes(5);
  const auto started = std::chrono::steady_clock::now();
  const Sent sent = run(make_job(package, output, OutputKind::Gif), {.details_wait = kWait});
  ASSERT_TRUE(sent.video()) << sent.error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, kWait) << "a dropped details sender is not waited for";
  EXPECT_EQ(ffprobe(output, "stream=codec_type").find("audio"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "Demo.chapters.txt"));
  ASSERT_TRUE(sent.details);
  EXPECT_FALSE(sent.details->details.from_model) << "made locally";
  EXPECT_FALSE(sent.details->details.title.empty());
  EXPECT_TRUE(fs::exists(folder / "Demo.details.txt"));
}

// ffprobe's counted frames, size and length of the first video stream of
// `file`: "frames,width,height" and the container's seconds, one a line.
// The package the recording screen makes of a 2 s, 1280 × 720 recording
// of the whole display (tagged BT.709), in `folder`; none after a failure,
// which fails the test.
std::optional<fs::path> display_package(const fs::path& folder) {
  const kr::test::RecordingSpec spec{.session_ms = {2000}, .width = 1280, .height = 720, .bt709_tags = true};
  auto recording = kr::test::shared_recording_folder(spec);
  if (!recording) {
    ADD_FAILURE() << recording.error().text();
    return std::nullopt;
  }
  fs::copy(*recording, folder / "Display", fs::copy_options::recursive);
  auto package = session::create_package(folder / "Display", {.title = "Display", .projects_dir = folder / "projects"});
  if (!package) {
    ADD_FAILURE() << package.error().chain();
    return std::nullopt;
  }
  return package->path;
}

std::string counted_video(const fs::path& file) {
  platform::Command command("/usr/bin/ffprobe");
  command.args_from({"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=nb_read_frames,width,height:format=duration", "-of", "csv=p=0"});
  command.arg(file.string());
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  if (!out || !out->status.success()) return "(ffprobe failed)";
  return out->stdout_bytes;
}

// The whole display, as the recording screen makes its package, exported
// in the kinds whose frames take their own way to the encoder (GIF at its
// own rate, ProRes with its alpha) 480 high from a 720 recording: the frame
// is 853.33 layout pixels wide, near which the screen is decoded. Every file
// has the export's size, every frame of the timeline and its length.
TEST(ExportWorker, EachKindHasTheSizeFramesAndLengthOfTheExport) {
  session::testing::SessionFolder folder;
  const std::optional<fs::path> package = display_package(folder.path());
  ASSERT_TRUE(package);
  struct Case {
    OutputKind kind;
    const char* file;
    double fps;
  };
  const Case cases[] = {{OutputKind::H264, "Display.mp4", 30}, {OutputKind::Gif, "Display.gif", 15},
                        {OutputKind::ProRes, "Display.mov", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ProjectVideoJob job;
    job.output = folder / c.file;
    job.fps = c.fps;
    job.height = 480;
    job.include_audio = false;
    job.kind = c.kind;
    job.package = *package;
    auto video = render_project_video(job, {}, {});
    ASSERT_TRUE(video) << video.error();
    EXPECT_EQ(video->size, (ExportSize{852, 480}));
    const std::uint64_t frames = export_frame_count(video->end_ms, c.fps);
    const std::string counted = counted_video(video->video);
    unsigned width = 0, height = 0, read = 0;
    double seconds = 0;
    ASSERT_EQ(std::sscanf(counted.c_str(), "%u,%u,%u %lf", &width, &height, &read, &seconds), 4) << counted;
    EXPECT_EQ(width, 852u);
    EXPECT_EQ(height, 480u);
    EXPECT_EQ(read, frames);
    EXPECT_NEAR(seconds, double(frames) / c.fps, 1.0 / c.fps) << counted;
  }
}

// Every frame of the video, decoded as BT.709 at limited range into RGBA.
std::string decoded_frames(const fs::path& file) {
  platform::Command command = media::ffmpeg_command_for("/usr/bin/ffmpeg");
  command.args_from({"-i", file.c_str(), "-vf", "scale=in_color_matrix=bt709:in_range=tv", "-f", "rawvideo",
                     "-pix_fmt", "rgba", "pipe:1"});
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  if (!out || !out->status.success()) return {};
  return out->stdout_bytes;
}

// The showcase (cards, a camera, a cursor, titles over the recording) as
// ProRes with its frames made into the encoder's planes on the GPU, and
// converted by ffmpeg from RGBA: both files hold the same frames with the
// same tags and decode to the same pictures.
TEST(ExportWorker, ProResFramesAreTheSameMadeOnTheGpuOrByTheEncoder) {
  session::testing::SessionFolder folder;
  const fs::path package = showcase_with_chapters(folder / "Demo.kestrova");
  struct Made {
    std::string frames;
    std::string tags;
  };
  std::vector<Made> made;
  for (const bool on_gpu : {false, true}) {
    SCOPED_TRACE(on_gpu ? "on the GPU" : "by the encoder");
    ProjectVideoJob job;
    job.output = folder / (on_gpu ? "gpu.mov" : "encoder.mov");
    job.fps = 10;
    job.height = 240;
    job.include_audio = false;
    job.kind = OutputKind::ProRes;
    job.package = package;
    auto video = render_project_video(job, {.prores_planes_on_gpu = on_gpu}, {});
    ASSERT_TRUE(video) << video.error();
    made.push_back({decoded_frames(video->video),
                    ffprobe(video->video, "stream=codec_name,profile,pix_fmt,color_range,color_space,color_primaries,"
                                          "color_transfer,nb_frames")});
  }
  EXPECT_EQ(made[1].tags, made[0].tags);
  EXPECT_NE(made[0].tags.find("tv,bt709,bt709,bt709"), std::string::npos) << made[0].tags;
  ASSERT_FALSE(made[0].frames.empty());
  ASSERT_EQ(made[1].frames.size(), made[0].frames.size());
  double squares = 0;
  for (std::size_t i = 0; i < made[0].frames.size(); ++i) {
    const double d = double(std::uint8_t(made[0].frames[i])) - double(std::uint8_t(made[1].frames[i]));
    squares += d * d;
  }
  const double mse = squares / double(made[0].frames.size());
  EXPECT_GE(mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse), 45) << "PSNR in dB of the two files' frames";
}

// The whole display with its cursor, as the recording screen makes its
// package, exported from the screen's planes (with the cursor's rows drawn
// into them) and from composited RGBA: as a GIF at 852 × 480 (the screen
// decoded at that size, the cursor's rows converted on the processor) and
// as ProRes at the recording's 1280 × 720 (converted on the GPU). Both
// files of a kind have the same frames and tags, and the same pictures.
TEST(ExportWorker, TheScreensPlanesGiveThePicturesOfTheCompositedFrames) {
  session::testing::SessionFolder folder;
  const std::optional<fs::path> package = display_package(folder.path());
  ASSERT_TRUE(package);
  struct Case {
    OutputKind kind;
    const char* name;
    double fps;
    std::uint32_t height;
    double least_psnr;  // dB
  };
  // The two ways differ where converting the recording through RGBA loses
  // something: its levels outside RGB's gamut are clipped there (the
  // recording's saturated bars and noisy checks) and its chroma is sampled
  // otherwise; plain ffmpeg converts the planes as they are, as the screen's
  // planes now are. That is 33 dB apart for the recording alone, converted
  // into 4:4:4 both ways by ffmpeg; the GIF's palette and dithering add to
  // it, and the clipping shifts the mean green by 1.2 levels (ffmpeg's two
  // ways alone too). A wrong matrix or range would be 20 to 25 dB apart,
  // and would shift the mean colour by several levels.
  const Case cases[] = {{OutputKind::Gif, "gif", 15, 480, 31}, {OutputKind::ProRes, "mov", 30, 720, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto session = session::open_package(*package, render::testing::test_gpu());
      ASSERT_TRUE(session) << session.error().chain();
      const ExportSize size = export_output_size(1280, 720, c.height);
      ASSERT_TRUE(session::export_frames_are_screen_planes(*session, size.width, size.height));
    }
    std::vector<std::string> frames, tags;
    for (const bool planes : {false, true}) {
      ProjectVideoJob job;
      job.output = folder / ((planes ? "planes." : "composited.") + std::string(c.name));
      job.fps = c.fps;
      job.height = c.height;
      job.include_audio = false;
      job.kind = c.kind;
      job.package = *package;
      auto video = render_project_video(job, {.screen_planes_to_encoder = planes}, {});
      ASSERT_TRUE(video) << video.error();
      frames.push_back(decoded_frames(video->video));
      tags.push_back(ffprobe(video->video, "stream=codec_name,pix_fmt,width,height,color_range,color_space,"
                                           "color_primaries,color_transfer,nb_frames"));
    }
    EXPECT_EQ(tags[1], tags[0]);
    ASSERT_FALSE(frames[0].empty());
    ASSERT_EQ(frames[1].size(), frames[0].size());
    double squares = 0;
    std::array<double, 3> shift{};  // the mean difference of each colour channel
    for (std::size_t i = 0; i < frames[0].size(); ++i) {
      const double d = double(std::uint8_t(frames[1][i])) - double(std::uint8_t(frames[0][i]));
      squares += d * d;
      if (i % 4 < 3) shift[i % 4] += d / double(frames[0].size() / 4);
    }
    const double mse = squares / double(frames[0].size());
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    std::printf("%s: %.1f dB between the planes' frames and the composited ones, mean shift %.2f %.2f %.2f\n",
                c.name, psnr, shift[0], shift[1], shift[2]);
    EXPECT_GE(psnr, c.least_psnr) << "PSNR in dB of the two files' frames";
    for (const double channel : shift) EXPECT_LT(std::abs(channel), 2.0) << "levels of mean colour shift";
  }
}

TEST(ExportWorker, LateDetailsAreMadeLocally) {
  session::testing::SessionFolder folder;
  const fs::path package = showcase_with_chapters(folder / "Demo.kestrova");
  Job job = make_job(package, folder / "Demo.webm", OutputKind::WebM);
  core::Sender<VideoDetails> late = *job.details;  // kept alive, never sends in time
  job.details.reset();
  export_worker(std::move(job.job), {.details_wait = 100ms});
  const Sent sent = collect(job.progress);
  ASSERT_TRUE(sent.video()) << sent.error();
  ASSERT_TRUE(sent.details);
  EXPECT_FALSE(sent.details->details.from_model);
  EXPECT_FALSE(late.send(VideoDetails{"Too late", "", {}, true})) << "the worker no longer listens";
}

TEST(ExportWorker, CancelKeepsAnEarlierVideoAndLeavesNothingElse) {
  session::testing::SessionFolder folder;
  const fs::path package = showcase_with_chapters(folder / "Demo.kestrova");
  const fs::path out = folder / "out";
  fs::create_directories(out);
  ASSERT_TRUE(core::atomic_write(out / "Demo.mp4", "the earlier export"));

  Job job = make_job(package, out / "Demo.mp4");
  job.details.reset();
  const core::CancelFlag cancel = job.job.cancel;
  std::thread worker([j = std::move(job.job)]() mutable { export_worker(std::move(j)); });
  Sent sent;
  while (auto message = job.progress.recv()) {
    if (auto* p = std::get_if<ExportFrameProgress>(&*message)) {
      sent.progress.push_back(*p);
      if (p->frames_done == 10) cancel.cancel();
    } else if (std::holds_alternative<ExportDetailsMessage>(*message)) {
      sent.details = std::get<ExportDetailsMessage>(*message);
    } else {
      sent.finished = std::get<ExportFinished>(*message);
    }
  }
  worker.join();
  EXPECT_EQ(sent.error(), "cancelled");
  EXPECT_FALSE(sent.details);
  EXPECT_LT(sent.progress.size(), export_frame_count(session::testing::showcase_timeline(kSpec).length_ms, kFps));
  EXPECT_EQ(core::read_file(out / "Demo.mp4").value_or(""), "the earlier export");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Demo.mp4"});
}

TEST(ExportWorker, Failures) {
  session::testing::SessionFolder folder;
  const fs::path package = showcase_with_chapters(folder / "Demo.kestrova");

  // Each failure sends only Finished.
  const auto expect_failure = [](const Sent& sent, const std::string& part) {
    EXPECT_FALSE(sent.video());
    EXPECT_NE(sent.error().find(part), std::string::npos) << sent.error();
    EXPECT_TRUE(sent.progress.empty() || !sent.details);
    EXPECT_FALSE(sent.details);
  };

  // No package there.
  expect_failure(run(make_job(folder / "Missing.kestrova", folder / "a.mp4")), "");
  EXPECT_FALSE(fs::exists(folder / "a.mp4"));

  // A package whose project has no scenes.
  project::Project empty = session::testing::showcase_project(kSpec);
  empty.scenes.clear();
  const fs::path no_scenes = folder / "Empty.kestrova";
  ASSERT_TRUE(session::testing::write_showcase_package(no_scenes, kSpec));
  session::testing::write_project(no_scenes, empty);
  expect_failure(run(make_job(no_scenes, folder / "b.mp4")), "project has no scenes");

  // The encoder cannot start: a folder where the video goes.
  fs::create_directories(folder / "c.mp4");
  expect_failure(run(make_job(package, folder / "c.mp4")), "");

  // Background audio that cannot be played (added before files were
  // checked) is named with the fix, and nothing is written.
  const fs::path noisy = folder / "Noisy.kestrova";
  ASSERT_TRUE(session::testing::write_showcase_package(noisy, kSpec));
  project::Project with_noise = session::testing::showcase_project(kSpec);
  with_noise.config.audio.backgroundAudioFileName = "Noise.mp3";
  session::testing::write_project(noisy, with_noise);
  std::string noise(100'000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + i / 13) & 0xff);
  fs::create_directories(noisy / "assets");
  ASSERT_TRUE(core::atomic_write(noisy / "assets" / "Noise.mp3", noise));
  const Sent refused = run(make_job(noisy, folder / "g.mp4"));
  expect_failure(refused, "");
  EXPECT_EQ(refused.error(), "The background audio “Noise.mp3” cannot be played, so the video was not exported. "
                             "Remove it or pick another file under Audio.");
  EXPECT_FALSE(fs::exists(folder / "g.mp4"));

  // The chapters file's path is a folder: the video is complete, the job fails.
  fs::create_directories(folder / "d" / "Demo.chapters.txt" / "inside");
  const Sent chapters = run(make_job(package, folder / "d" / "Demo.mp4"));
  expect_failure(chapters, "");
  EXPECT_TRUE(fs::is_regular_file(folder / "d" / "Demo.mp4"));
  EXPECT_FALSE(fs::exists(folder / "d" / "Demo.details.txt"));

  // The details file's path is a folder: still a success, the message says why.
  fs::create_directories(folder / "e" / "Demo.details.txt" / "inside");
  const Sent details = run(make_job(package, folder / "e" / "Demo.mp4", OutputKind::Gif));
  ASSERT_TRUE(details.video()) << details.error();
  ASSERT_TRUE(details.details);
  EXPECT_TRUE(details.details->details_file_error);

  // A frame rate that is no number of frames per second.
  Job zero = make_job(package, folder / "f.mp4");
  zero.job.fps = 0;
  expect_failure(run(std::move(zero)), "frame rate");
}

}  // namespace
}  // namespace kr::export_
