// What the editor's preview shows against what the export writes, on
// packages that package creation makes from generated recordings: a frame
// is the same whether the preview plays up to it, seeks forward or back to
// it, or the export renders it; and a padded package shows the wallpaper
// its creation chose, from the program's own assets, behind the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "export/export_worker.hpp"
#include "media/reader.hpp"
#include "media/writer.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "render/compositor.hpp"
#include "render/image.hpp"
#include "render/resize.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/assets.hpp"
#include "session/frame_scene.hpp"
#include "session/package_create.hpp"
#include "session/package_test_support.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

constexpr double kFps = 30;
constexpr std::uint32_t kHeight = 360;
const double kFrameMs = 1000.0 / kFps;  // the export's own frame step

// Root mean square difference of the colour channels, in percent of 255.
double rmse_percent(const Pixels& a, const std::uint8_t* b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) {
      const double d = double(a[i + c]) - double(b[i + c]);
      sum += d * d;
    }
  return std::sqrt(sum / double(a.size() / 4 * 3)) / 255 * 100;
}

// A package made by package creation from a copy of the generated recording
// of `spec`, as the recording screen makes one.
fs::path created_package(const session::testing::SessionFolder& folder, const kr::test::RecordingSpec& spec,
                         bool auto_zoom) {
  auto shared = kr::test::shared_recording_folder(spec);
  EXPECT_TRUE(shared) << (shared ? "" : shared.error().text());
  if (!shared) return {};
  fs::copy(*shared, folder / "Display", fs::copy_options::recursive);
  auto made = session::create_package(folder / "Display",
                                      {.title = "Display", .projects_dir = folder / "projects", .auto_zoom = auto_zoom});
  EXPECT_TRUE(made) << (made ? "" : made.error().chain());
  return made ? made->path : fs::path{};
}

Result<ProjectVideo, std::string> export_video(const fs::path& package, const fs::path& output,
                                               std::uint32_t height = kHeight) {
  ProjectVideoJob job;
  job.output = output;
  job.fps = kFps;
  job.quality = 1;
  job.height = height;
  job.include_audio = false;
  job.package = package;
  return render_project_video(job, {}, {});
}

// The decoded frames of `video` with the given indices.
std::map<int, Pixels> decoded_frames(const fs::path& video, const std::vector<int>& wanted, ExportSize size) {
  std::map<int, Pixels> frames;
  auto reader = media::VideoReader::open(video, {.fps = kFps});
  EXPECT_TRUE(reader) << (reader ? "" : reader.error().display());
  for (int index = 0; reader && frames.size() < wanted.size(); ++index) {
    auto frame = reader->next_frame();
    if (!frame || !*frame) break;
    EXPECT_EQ((*frame)->width, size.width);
    EXPECT_EQ((*frame)->height, size.height);
    if (std::find(wanted.begin(), wanted.end(), index) != wanted.end())
      frames[index].assign((*frame)->pixels().begin(), (*frame)->pixels().end());
  }
  EXPECT_EQ(frames.size(), wanted.size()) << "the video ends early";
  return frames;
}

// What the encoder alone loses on each picture: the pictures encoded as a
// video of stills (each held for three frames, with the export's settings)
// and decoded again, against themselves.
std::map<int, double> encoder_loss(const std::map<int, Pixels>& pictures, ExportSize size, const fs::path& video) {
  media::WriterSettings settings;
  settings.fps = kFps;
  settings.quality = 1;
  settings.width = size.width;
  settings.height = size.height;
  auto writer = media::video_writer_spawn(video, settings);
  EXPECT_TRUE(writer) << (writer ? "" : writer.error().display());
  if (!writer) return {};
  for (const auto& [index, pixels] : pictures)
    for (int repeat = 0; repeat < 3; ++repeat)
      EXPECT_TRUE(media::video_writer_push_frame(*writer, std::as_bytes(std::span(pixels))));
  auto finished = media::video_writer_finish(std::move(*writer));
  EXPECT_TRUE(finished) << (finished ? "" : finished.error().display());
  std::vector<int> middles;
  for (std::size_t i = 0; i < pictures.size(); ++i) middles.push_back(int(3 * i + 1));
  const std::map<int, Pixels> decoded = decoded_frames(video, middles, size);
  std::map<int, double> loss;
  std::size_t i = 0;
  for (const auto& [index, pixels] : pictures) {
    const auto found = decoded.find(int(3 * i++ + 1));
    if (found != decoded.end()) loss[index] = rmse_percent(pixels, found->second.data());
  }
  return loss;
}

struct Preview {
  session::EditSession session;
  render::Compositor compositor;
};

std::optional<Preview> open_preview(const fs::path& package) {
  auto session = session::open_package(package, render::testing::test_gpu());
  EXPECT_TRUE(session) << (session ? "" : session.error().chain());
  auto compositor = render::compositor_new(render::testing::test_gpu());
  EXPECT_TRUE(compositor) << (compositor ? "" : compositor.error().text());
  if (!session || !compositor) return std::nullopt;
  return Preview{std::move(*session), std::move(*compositor)};
}

Pixels preview_frame(Preview& preview, double t, ExportSize size) {
  auto drawn = session::render_session_frame(preview.session, preview.compositor, t, size.width, size.height);
  EXPECT_TRUE(drawn) << t << ": " << (drawn ? "" : drawn.error().chain());
  auto pixels = render::read_back_frame(preview.compositor);
  EXPECT_TRUE(pixels) << (pixels ? "" : pixels.error().text());
  return pixels ? std::move(*pixels) : Pixels{};
}

// Each exported frame against the preview's frame of its time: apart by
// no more than the encoder alone puts them apart, and 1 % of colour.
void expect_preview_shows_export(Preview& preview, const std::map<int, Pixels>& exported, ExportSize size,
                                 const fs::path& stills) {
  std::map<int, Pixels> shown;
  for (const auto& [index, pixels] : exported) shown[index] = preview_frame(preview, double(index) * kFrameMs, size);
  const std::map<int, double> loss = encoder_loss(shown, size, stills);
  for (const auto& [index, pixels] : exported) {
    const double apart = rmse_percent(shown.at(index), pixels.data());
    EXPECT_LE(apart - loss.at(index), 1.0) << "frame " << index;
    std::printf("frame %3d: export %.2f %% (encoder %.2f %%)\n", index, apart, loss.at(index));
  }
}

void write_picture(const std::string& name, std::span<const std::uint8_t> pixels, ExportSize size) {
  const fs::path png = session::testing::picture_folder() / (name + ".png");
  EXPECT_TRUE(kr::test::write_rgba_png(png, pixels, size.width, size.height));
  std::printf("%s\n", png.c_str());
}

TEST(PreviewExport, AFrameIsTheSameHoweverItIsReached) {
  session::testing::SessionFolder folder;
  const kr::test::RecordingSpec spec{.session_ms = {6000}};
  const fs::path package = created_package(folder, spec, true);
  ASSERT_FALSE(package.empty());
  auto zooms = project::read_package_files(package);
  ASSERT_TRUE(zooms);
  ASSERT_FALSE(zooms->project.scenes.front().zooms.empty()) << "the recording's click gives an automatic zoom";

  const auto video = export_video(package, folder / "out.mp4");
  ASSERT_TRUE(video) << video.error();
  const ExportSize size = video->size;

  // Twenty export frames spread over the video, zoomed and not.
  std::vector<int> indices;
  for (int k = 0; k < 20; ++k) indices.push_back(4 + 8 * k);
  const std::map<int, Pixels> exported = decoded_frames(video->video, indices, size);

  // Played from 0 at the preview's 60 frames a second, landing on each
  // export frame's time.
  std::map<std::string, std::map<int, Pixels>> reached;
  {
    auto played = open_preview(package);
    ASSERT_TRUE(played);
    std::size_t next = 0;
    for (int j = 0; next < indices.size(); ++j) {
      const double t = j * 1000.0 / 60;
      if (j % 2 == 0 && j / 2 == indices[next]) {
        reached["played"][indices[next]] = preview_frame(*played, double(indices[next]) * kFrameMs, size);
        ++next;
      } else {
        preview_frame(*played, t, size);
      }
    }
  }
  // Each time sought from the one before: forward in increasing order,
  // back in decreasing order.
  for (const char* way : {"forward", "backward"}) {
    auto sought = open_preview(package);
    ASSERT_TRUE(sought);
    std::vector<int> order = indices;
    if (std::string(way) == "backward") std::reverse(order.begin(), order.end());
    for (int index : order) reached[way][index] = preview_frame(*sought, double(index) * kFrameMs, size);
  }

  const std::map<int, double> loss = encoder_loss(reached["played"], size, folder / "stills.mp4");
  double worst_export = 0, worst_preview = 0;
  for (int index : indices) {
    const Pixels& played = reached["played"][index];
    ASSERT_EQ(played.size(), std::size_t{size.width} * size.height * 4);
    for (const char* way : {"forward", "backward"}) {
      const double preview_pair = rmse_percent(played, reached[way][index].data());
      worst_preview = std::max(worst_preview, preview_pair);
      EXPECT_LE(preview_pair, 1.0) << "played against " << way << " at frame " << index;
    }
    for (const char* way : {"played", "forward", "backward"}) {
      const double beyond_encoder = rmse_percent(reached[way][index], exported.at(index).data()) - loss.at(index);
      worst_export = std::max(worst_export, beyond_encoder);
      EXPECT_LE(beyond_encoder, 1.0) << way << " against the export at frame " << index;
    }
    std::printf("frame %3d: export %.2f %% (encoder %.2f %%), forward %.2f %%, backward %.2f %%\n", index,
                rmse_percent(played, exported.at(index).data()), loss.at(index),
                rmse_percent(played, reached["forward"][index].data()),
                rmse_percent(played, reached["backward"][index].data()));
  }
  std::printf("worst: preview pairs %.2f %%, export beyond the encoder %.2f %%\n", worst_preview, worst_export);

  // The zoom's middle as the export and a backward seek show it.
  const int middle = indices[6];
  write_picture("preview-export-exported", exported.at(middle), size);
  write_picture("preview-export-sought-back", reached["backward"][middle], size);
}

// A recording tagged as the recorder tags its own, exported at its own
// size: the export takes the screen's planes as decoded, drawing only the
// cursor's rows (and the zoom's frames whole from the planes), and still
// shows what the preview, decoding RGBA, shows.
TEST(PreviewExport, TheScreensOwnPlanesShowWhatThePreviewShows) {
  session::testing::SessionFolder folder;
  const kr::test::RecordingSpec spec{.session_ms = {4000}, .width = 640, .height = kHeight, .bt709_tags = true};
  const fs::path package = created_package(folder, spec, true);
  ASSERT_FALSE(package.empty());
  const auto video = export_video(package, folder / "out.mp4");
  ASSERT_TRUE(video) << video.error();
  const ExportSize size = video->size;
  ASSERT_EQ(size.width, spec.width);

  // Frames before, in and after the zoom of the recording's click.
  std::vector<int> indices;
  for (int k = 0; k < 12; ++k) indices.push_back(3 + 10 * k);
  const std::map<int, Pixels> exported = decoded_frames(video->video, indices, size);
  auto preview = open_preview(package);
  ASSERT_TRUE(preview);
  expect_preview_shows_export(*preview, exported, size, folder / "stills.mp4");
  // Before the zoom (the cursor drawn over the planes) and in it.
  write_picture("own-planes-exported", exported.at(indices[1]), size);
  write_picture("own-planes-zoomed", exported.at(indices[4]), size);
}

// The padded look exported smaller than recorded, where the export decodes
// the screen at the inset's size and copies it but for its rounded corners
// (at 540 pixels high, the inset at an odd row), or takes its planes as
// decoded there (at 432, the inset at even pixels), shows what the preview
// shows drawing it from the screen at its own size.
TEST(PreviewExport, APaddedScreenDecodedAtItsDrawnSizeShowsWhatThePreviewShows) {
  session::testing::SessionFolder folder;
  const kr::test::RecordingSpec spec{.session_ms = {2000}, .width = 1280, .height = 720, .bt709_tags = true};
  const fs::path package = created_package(folder, spec, false);
  ASSERT_FALSE(package.empty());
  auto files = project::read_package_files(package);
  ASSERT_TRUE(files);
  files->project.config.output.paddingRatio01 = 0.1;
  files->project.config.styles.screenBorderRadius = 16;
  ASSERT_TRUE(project::save_package(*files));
  for (const std::uint32_t height : {540u, 432u}) {
    SCOPED_TRACE(height);
    const auto video = export_video(package, folder / "padded.mp4", height);
    ASSERT_TRUE(video) << video.error();
    const ExportSize size = video->size;
    std::vector<int> indices;
    for (int k = 0; k < 6; ++k) indices.push_back(2 + 10 * k);
    const std::map<int, Pixels> exported = decoded_frames(video->video, indices, size);
    auto preview = open_preview(package);
    ASSERT_TRUE(preview);
    expect_preview_shows_export(*preview, exported, size, folder / "stills.mp4");
    EXPECT_EQ(preview->session.screen.texture.width(), spec.width) << "the preview decodes the screen whole";
    write_picture("padded-inset-sized-exported-" + std::to_string(height), exported.at(indices[2]), size);
  }
}

// The mean colour of a `side` x `side` square at (x, y) of an RGBA picture
// `width` wide.
std::array<double, 3> mean_colour(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y,
                                  std::uint32_t side) {
  std::array<double, 3> sum{};
  for (std::uint32_t j = y; j < y + side; ++j)
    for (std::uint32_t i = x; i < x + side; ++i)
      for (std::size_t c = 0; c < 3; ++c) sum[c] += rgba[(std::size_t{j} * width + i) * 4 + c];
  for (double& s : sum) s /= double(side * side);
  return sum;
}

TEST(PreviewExport, APaddedPackageShowsTheWallpaperItsCreationChose) {
  session::testing::SessionFolder folder;
  const kr::test::RecordingSpec spec{.session_ms = {1000}, .input_events = false};
  const fs::path package = created_package(folder, spec, false);
  ASSERT_FALSE(package.empty());

  // A full-display recording starts without margin and with square corners;
  // the margin is given afterwards.
  auto files = project::read_package_files(package);
  ASSERT_TRUE(files);
  project::Config& config = files->project.config;
  EXPECT_EQ(config.output.paddingRatio01, 0);
  EXPECT_EQ(config.styles.screenBorderRadius, 0);
  ASSERT_TRUE(config.styles.background.systemName);
  const std::string wallpaper = *config.styles.background.systemName;
  EXPECT_EQ(wallpaper, session::fallback_wallpaper()) << "no system wallpaper has been converted here";
  config.output.paddingRatio01 = 0.1;
  ASSERT_TRUE(project::save_package(*files));

  const std::optional<fs::path> asset = session::background_image_path(session::asset_roots(), wallpaper);
  ASSERT_TRUE(asset) << wallpaper << " is one of the program's own assets";
  auto bytes = core::read_file(*asset);
  ASSERT_TRUE(bytes);
  auto image = render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                                   bytes->size()));
  ASSERT_TRUE(image);

  const auto video = export_video(package, folder / "padded.mp4");
  ASSERT_TRUE(video) << video.error();
  const ExportSize size = video->size;
  const Pixels frame = decoded_frames(video->video, {0}, size).at(0);
  write_picture("padded-wallpaper", frame, size);

  // The wallpaper covers the frame (it has the frame's shape here), so each
  // corner of the frame shows the same corner of the picture, scaled.
  ASSERT_NEAR(double(image->width) / image->height, double(size.width) / size.height, 0.01);
  const std::vector<std::uint8_t> scaled =
      render::resize_triangle(std::span(image->pixels.data(), image->pixels.size()), image->width, image->height, 4,
                              size.width, size.height);
  constexpr std::uint32_t kSide = 12;
  for (const auto& [x, y] : {std::pair{2u, 2u}, {size.width - kSide - 2, 2u}, {2u, size.height - kSide - 2},
                            {size.width - kSide - 2, size.height - kSide - 2}}) {
    const auto want = mean_colour(scaled.data(), size.width, x, y, kSide);
    const auto got = mean_colour(frame.data(), size.width, x, y, kSide);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 4.0) << "corner at " << x << "," << y;
  }
}

}  // namespace
}  // namespace kr::export_
