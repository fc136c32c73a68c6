#include "session/testing/showcase_package.hpp"

#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "project/config/config.hpp"
#include "project/document/scene.hpp"
#include "project/document/zoom.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "project/timeline/scene_lists.hpp"
#include "project/timeline/text_style.hpp"

namespace kr::session::testing {

namespace fs = std::filesystem;

namespace {

double recording_length(const kr::test::RecordingSpec& spec) {
  double length = 0;
  for (double ms : spec.session_ms) length += ms;
  return length;
}

project::Slice played(std::string id, double start_ms, double end_ms) {
  project::Slice slice;
  slice.id = std::move(id);
  slice.sourceStartMs = start_ms;
  slice.sourceEndMs = end_ms;
  return slice;
}

constexpr double kCardMs = 800;
constexpr double kCrossfadeMs = 400;

}  // namespace

ShowcaseTimeline showcase_timeline(const kr::test::RecordingSpec& spec) {
  const double length = recording_length(spec);
  ShowcaseTimeline timeline;
  timeline.crossfade_start_ms = 0.25 * length;
  timeline.card_start_ms = timeline.crossfade_start_ms + 0.3 * length;
  timeline.card_end_ms = timeline.card_start_ms + kCardMs;
  timeline.length_ms = timeline.card_end_ms + 0.4 * length;
  return timeline;
}

project::Project showcase_project(const kr::test::RecordingSpec& spec) {
  const double length = recording_length(spec);
  project::Project project;
  project.version = "4.0.0";
  project.id = "Showcase01";
  project.name = "Showcase";
  project.config = project::default_config();

  project::Config& config = project.config;
  config.styles.background.type = "gradient";
  config.styles.background.gradient = {{0, 0}, {1, 1}, {{"#243b6b", 0}, {"#8a4f9e", 0.6}, {"#e08a5a", 1}}};
  config.styles.screenInset.size = 4;
  config.styles.screenInset.color = "#ffffff";
  config.styles.screenInset.alpha = 0.5;
  config.styles.screenBorderRadius = 16;
  config.styles.shadow = {0.7, 10, 90, 24, false, {}};
  config.cursor.clickEffect = project::ClickEffect{project::ClickEffect::Circle{}};
  config.cursor.set.id = "macos";

  project::Scene scene = project::new_recording_scene("Default", 0);
  scene.slices.push_back(played("slice-0", 0, 0.25 * length));
  project::Slice after_cut = played("slice-1", 0.3 * length, 0.6 * length);
  after_cut.krTransition = project::Transition{"crossfade", kCrossfadeMs};
  scene.slices.push_back(std::move(after_cut));
  project::Slice card = played("card", 0.6 * length, 0.6 * length);
  card.krCard = project::Card{kCardMs, "#0f1220"};
  scene.slices.push_back(std::move(card));
  scene.slices.push_back(played("slice-3", 0.6 * length, length));
  scene.zooms.push_back(project::new_manual_zoom(0.3 * length, 0.5 * length, 1.6, 0.3, 0.35));

  const ShowcaseTimeline timeline = showcase_timeline(spec);
  project::Clip title;
  title.id = "title";
  title.outputStartMs = 200;
  title.sourceEndMs = 1500;
  title.text = project::default_text_style("Frames *glide* between cuts");
  title.text->position01 = {0.06, 0.08};
  title.text->sizeRatio = 0.07;
  project::Clip card_title;
  card_title.id = "card-title";
  card_title.outputStartMs = timeline.card_start_ms;
  card_title.sourceEndMs = kCardMs;
  card_title.text = project::default_text_style("Chapter *two*");
  card_title.text->subtitle = "A title card between slices";
  project::Track titles;
  titles.id = "titles";
  titles.kind = project::TimelineTrackKind::Text;
  titles.clips = {std::move(title), std::move(card_title)};
  project::write_scene_tracks(scene, {std::move(titles)});
  project.scenes.push_back(std::move(scene));
  return project;
}

Result<fs::path> write_showcase_package(const fs::path& folder, const kr::test::RecordingSpec& spec) {
  KR_TRY_ASSIGN(const fs::path recording, kr::test::shared_recording_folder(spec));
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) fs::copy(recording, folder / "recording", fs::copy_options::recursive, error);
  if (error) return fail(Error("Could not copy the recording into " + folder.string() + ": " + error.message() + "."));

  project::PackageFiles files;
  files.project = showcase_project(spec);
  files.path = folder;
  files.meta = project::new_package_meta();
  if (auto saved = project::save_package(files); !saved) return fail(Error(saved.error().display()));

  // Words through the first slice, for the caption.
  std::vector<project::TranscriptItem> items;
  const double first_slice_end = showcase_timeline(spec).crossfade_start_ms;
  std::uint32_t index = 0;
  for (double start = 100; start + 300 <= first_slice_end; start += 350) {
    static constexpr const char* kWords[] = {"Every", "frame", "in", "order", "from", "the", "scene"};
    items.push_back({index, start, start + 300, kWords[index % 7], std::nullopt, {}});
    ++index;
  }
  const auto transcript = project::new_microphone_transcript(0, project::Generator{"whisper", {}, {}, {}, {}},
                                                             std::move(items));
  if (auto saved = project::save_transcript(transcript, folder); !saved) return fail(Error(saved.error().display()));
  return folder;
}

kr::test::RecordingSpec showcase_bench_spec(std::uint32_t height) {
  kr::test::RecordingSpec spec;
  spec.session_ms = {10000};
  spec.width = height * 16 / 9;
  spec.height = height;
  spec.preset = "ultrafast";
  spec.camera = true;
  spec.camera_width = 640;
  spec.camera_height = 360;
  return spec;
}

Result<fs::path> showcase_bench_package(const fs::path& folder, std::uint32_t height) {
  static std::map<fs::path, fs::path> written;
  const fs::path package = folder / (std::to_string(height) + "p.kestrova");
  if (auto found = written.find(package); found != written.end()) return found->second;
  std::error_code ignored;
  fs::remove_all(package, ignored);
  KR_TRY_ASSIGN(fs::path path, write_showcase_package(package, showcase_bench_spec(height)));
  return written.emplace(package, std::move(path)).first->second;
}

}  // namespace kr::session::testing
