// libraries: core project engine speech agent agent_testing
// The layer tools (titles and overlays) on model-made input: the first line
// names a tool, the rest is its input. No input crashes a tool, a failed call
// leaves the document as it was, a successful one leaves titles and overlays
// of at least 200 ms inside the video, and the option readers keep the
// ranges they promise.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "agent/bridge/project_value.hpp"
#include "agent/layers/layer_inputs.hpp"
#include "agent/layers/layer_tools.hpp"
#include "agent/testing/fake_host.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"
#include "project/config/config.hpp"
#include "project/document/items.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace {

using kr::project::Clip;

kr::project::Slice slice(std::string id, double start, double end, double scale) {
  kr::project::Slice s;
  s.id = std::move(id);
  s.sourceStartMs = start;
  s.sourceEndMs = end;
  s.timeScale = scale;
  return s;
}

// 24 s: 0..10,000 at 1x, then 12,000..40,000 at 2x; a title lane of T1 and
// T2, an overlay lane of O1 showing m1.
kr::agent::ToolContext fixture() {
  kr::agent::ToolContext context;
  kr::project::Project& p = context.project;
  p.version = "4.0.0";
  p.config = kr::project::default_config();
  kr::project::Scene scene = kr::project::new_recording_scene("Default", 0);
  scene.slices = {slice("a", 0, 10000, 1), slice("b", 12000, 40000, 0.5)};
  Clip t1 = kr::project::new_text_clip(1000, 3000, "First");
  t1.id = "T1";
  Clip t2 = kr::project::new_text_clip(5000, 2000, "Second");
  t2.id = "T2";
  t2.link = kr::project::Link{5000};
  const kr::project::MediaItem card{.id = "m1", .path = "media/card.png"};
  Clip o1 = kr::project::new_media_clip(card, 2000, 4000);
  o1.id = "O1";
  kr::project::Track titles{.id = "t1", .kind = kr::project::TimelineTrackKind::Text};
  titles.clips = {t1, t2};
  kr::project::Track overlays = kr::project::new_overlay_track();
  overlays.clips = {o1};
  kr::project::write_scene_tracks(scene, {titles, overlays});
  kr::project::write_scene_media(scene, {card});
  p.scenes.push_back(std::move(scene));
  auto host = std::make_shared<kr::agent::testing::FakeHost>();
  host->add_media_file = [](std::string_view path) -> kr::agent::TextResult<kr::project::MediaItem> {
    if (path.ends_with(".mp3")) return kr::project::MediaItem{.id = "m3", .path = "a.mp3", .kind = kr::project::MediaKind::Audio};
    if (path.ends_with(".mp4")) {
      return kr::project::MediaItem{.id = "m2", .path = "media/b.mp4", .kind = kr::project::MediaKind::Video, .durationMs = 2500};
    }
    return kr::project::MediaItem{.id = "m1", .path = "media/card.png"};
  };
  context.host = host;
  return context;
}

bool within(double value, double lo, double hi) { return value >= lo && value <= hi; }

void check_readers(const kr::core::Json& input) {
  kr::project::TextStyle style = kr::project::default_text_style("x");
  if (kr::agent::read_text_style_input(style, input)) {
    if (!within(style.sizeRatio, 0.02, 0.2) || !within(style.position01.x, 0, 1) ||
        !within(style.position01.y, 0, 1) || style.color.size() != 7) {
      std::abort();
    }
  }
  Clip clip;
  if (kr::agent::read_overlay_placement_input(clip, input)) {
    if (!within(clip.cornerRatio, 0, 0.5) || !within(clip.shadow, 0, 1) ||
        !within(clip.backdropBlur, 0, 1) || !within(clip.backdropDim, 0, 1)) {
      std::abort();
    }
    if (clip.rect01 && (!within(clip.rect01->x, 0, 1) || !within(clip.rect01->width, 0.02, 1) ||
                        !within(clip.rect01->y, 0, 1) || !within(clip.rect01->height, 0.02, 1))) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  const std::string_view name = text.substr(0, line_end);
  text = text.substr(line_end == std::string_view::npos ? text.size() : line_end + 1);
  auto input = kr::core::parse_json(text);
  if (!input) return 0;
  check_readers(*input);

  kr::agent::ToolContext context = fixture();
  const kr::core::Json before = kr::agent::project_to_value(context.project);
  auto answer = kr::agent::apply_layer_tool(context, name, *input);
  if (!answer) return 0;
  if (!*answer) {
    // Only the host's file import outlasts an error; the document does not.
    if (!kr::core::json_identical(before, kr::agent::project_to_value(context.project))) std::abort();
    return 0;
  }
  if (!kr::core::parse_json((*answer)->content)) std::abort();
  for (const auto& track : kr::project::read_scene_tracks(context.project.scenes.front())) {
    for (const Clip& clip : track.clips) {
      const double length = kr::project::clip_output_end(clip) - clip.outputStartMs;
      if (!std::isfinite(clip.outputStartMs) || !(length >= 200 - 1e-6)) std::abort();
    }
  }
  return 0;
}
