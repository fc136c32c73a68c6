// libraries: core project engine speech agent
// The item tools (masks, camera layouts, remove, the recorded audio) and the
// split tool on model-made input: the first line names a tool, the rest is
// its input. No input crashes a tool, a failed call leaves the document as
// it was, and a successful one leaves masks and camera layouts of at least
// 0.5 s that overlap no other of their kind, mask areas inside the frame and
// audio items that still read.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "agent/bridge/project_value.hpp"
#include "agent/items/item_tools.hpp"
#include "agent/tools/dispatch.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"
#include "project/config/config.hpp"
#include "project/document/items.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace {

kr::project::Slice slice(std::string id, double start, double end, double scale) {
  kr::project::Slice s;
  s.id = std::move(id);
  s.sourceStartMs = start;
  s.sourceEndMs = end;
  s.timeScale = scale;
  return s;
}

// 24 s: 0..10,000 at 1x, then 12,000..40,000 at 2x; a mask m1, a layout
// l1, a zoom z1, a voice-over v1, a title T1, detached audio a1 and a2 and
// the music "Calm.mp3" with the implicit part.
kr::agent::ToolContext fixture() {
  kr::agent::ToolContext context;
  context.frame_size = {1280, 720};
  context.recorded_tracks = {kr::project::AudioTrackKind::Microphone};
  kr::project::Project& p = context.project;
  p.version = "4.0.0";
  p.config = kr::project::default_config();
  p.config.audio.backgroundAudioFileName = "Calm.mp3";
  kr::project::Scene scene = kr::project::new_recording_scene("Default", 0);
  scene.slices = {slice("a", 0, 10000, 1), slice("b", 12000, 40000, 0.5)};
  kr::project::Mask mask = kr::project::new_mask(1000, 3000, "sensitive-data", {{0, 0, 64, 36}});
  mask.id = "m1";
  scene.masks = {mask};
  kr::project::Layout layout = kr::project::new_layout(5000, 8000, "split-screen");
  layout.id = "l1";
  scene.layouts = {layout};
  kr::project::Zoom zoom = kr::project::new_click_zoom(2000, 4000, 1.5);
  zoom.id = "z1";
  scene.zooms = {zoom};
  kr::project::VoiceOver take;
  take.id = "v1";
  take.sourceStartMs = 4000;
  take.voiceoverDurationMs = 3000;
  take.fileName = "v1.wav";
  scene.voiceOvers = {take};
  kr::project::Clip title = kr::project::new_text_clip(1000, 3000, "First");
  title.id = "T1";
  kr::project::Track titles{.id = "t1", .kind = kr::project::TimelineTrackKind::Text};
  titles.clips = {title};
  kr::project::write_scene_tracks(scene, {titles});
  kr::project::write_scene_audio_clips(
      scene, std::vector<kr::project::AudioClip>{
                 {.id = "a1", .outputStartMs = 0, .sourceStartMs = 0, .sourceEndMs = 10000},
                 {.id = "a2", .outputStartMs = 10000, .sourceStartMs = 12000, .sourceEndMs = 40000,
                  .speed = 2, .layer = 1}});
  p.scenes.push_back(std::move(scene));
  return context;
}

// Whether the ranges are each at least 0.5 s and overlap no other.
template <class Item>
bool ranges_keep_apart(const std::vector<Item>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!(items[i].sourceEndMs - items[i].sourceStartMs >= 500 - 1e-6)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (items[i].sourceStartMs < items[j].sourceEndMs &&
          items[j].sourceStartMs < items[i].sourceEndMs) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  const std::string_view name = text.substr(0, line_end);
  text = text.substr(line_end == std::string_view::npos ? text.size() : line_end + 1);
  auto input = kr::core::parse_json(text);
  if (!input) return 0;

  kr::agent::ToolContext context = fixture();
  const kr::core::Json before = kr::agent::project_to_value(context.project);
  kr::agent::FamilyAnswer family = name == "split"
                                       ? kr::agent::FamilyAnswer(kr::agent::dispatch_tool(context, name, *input))
                                       : kr::agent::run_item_tool(context, name, *input);
  if (!family) return 0;
  const kr::agent::ToolAnswer& answer = *family;
  if (!answer) {
    if (!kr::core::json_identical(before, kr::agent::project_to_value(context.project))) std::abort();
    return 0;
  }
  if (!kr::core::parse_json(answer->content)) std::abort();
  const kr::project::Scene& scene = context.project.scenes.front();
  // The fixture's mask and layout keep apart, so every stored one must.
  if (!ranges_keep_apart(scene.masks) || !ranges_keep_apart(scene.layouts)) std::abort();
  for (const kr::project::Mask& mask : scene.masks) {
    for (const kr::project::Rect& r : mask.bounds) {
      if (!(r.x >= 0 && r.y >= 0 && r.width >= 1 && r.height >= 1 && r.x + r.width <= 1280 &&
            r.y + r.height <= 720)) {
        std::abort();
      }
    }
  }
  // What the tools stored reads back whole.
  const kr::core::Json after = kr::agent::project_to_value(context.project);
  if (!kr::agent::project_from_value(after)) std::abort();
  if (const auto clips = kr::project::read_scene_audio_clips(scene)) {
    for (const auto& clip : *clips) {
      if (!std::isfinite(clip.outputStartMs) || !(clip.speed >= 0.25 && clip.speed <= 16)) std::abort();
    }
  }
  return 0;
}
