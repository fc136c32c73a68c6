// libraries: core project engine speech agent agent_testing
// The agent's project tools and input readers on model-made input: the first
// line names a tool, the rest is its input. No input crashes a tool or a
// reader, a failed call leaves the document as it was, and what the readers
// give stays within the ranges they promise.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "agent/bridge/project_value.hpp"
#include "agent/testing/fake_host.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/dispatch.hpp"
#include "agent/tools/inputs.hpp"
#include "agent/tools/voices.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_value.hpp"
#include "project/config/config.hpp"
#include "project/document/items.hpp"

namespace {

kr::project::Slice slice(double start, double end, double scale) {
  kr::project::Slice s;
  s.id = "s";
  s.sourceStartMs = start;
  s.sourceEndMs = end;
  s.timeScale = scale;
  return s;
}

kr::agent::ToolContext fixture() {
  kr::agent::ToolContext context;
  kr::project::Project& p = context.project;
  p.version = "4.0.0";
  p.config = kr::project::default_config();
  kr::project::Scene scene = kr::project::new_recording_scene("Default", 0);
  scene.slices = {slice(0, 10000, 1), slice(12000, 40000, 0.5)};
  scene.zooms.push_back(kr::project::new_click_zoom(2000, 4000, 1.5));
  p.scenes.push_back(std::move(scene));
  context.answer_snapshots.push_back(std::make_shared<const kr::project::Project>(p));
  context.host = std::make_shared<kr::agent::testing::FakeHost>();
  return context;
}

void check_readers(const kr::core::Json& input) {
  using namespace kr::agent;
  if (auto area = area_from_input(input, 1920, 1080)) {
    if (area->x < 0 || area->y < 0 || area->width < 1 || area->height < 1 ||
        area->x + area->width > 1920 || area->y + area->height > 1080) {
      std::abort();
    }
  }
  if (auto point = point_from_input(input)) {
    if (!(point->x >= 0 && point->x <= 1 && point->y >= 0 && point->y <= 1)) std::abort();
  }
  if (auto at = input_optional_f64(input, "at_ms"); at && *at) {
    if (format_clock_ms(**at).empty()) std::abort();
  }
  kr::project::Clip clip;
  (void)read_title_anim_input(clip, input);
  for (const auto& anim : {clip.animIn, clip.animOut}) {
    if (anim && !(anim->durationMs == 450 || (anim->durationMs >= 100 && anim->durationMs <= 2000))) {
      std::abort();
    }
  }
  (void)title_from_input(input);
  (void)layout_from_input(input);
  (void)mask_from_input(input);
  (void)read_time_window(input);
  (void)read_speed_input(input);
  (void)read_cut_ranges(input);
  (void)voice_from_input(input, "cloudVoices");
  if (auto text = input_text(input, "text")) {
    WordIterator words{*text};
    while (auto word = str_words_next(words)) {
      if (word->empty()) std::abort();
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
  auto answer = kr::agent::dispatch_tool(context, name, *input);
  if (!answer && !kr::core::json_identical(before, kr::agent::project_to_value(context.project))) {
    std::abort();
  }
  if (context.seek_to && !(*context.seek_to >= 0 && *context.seek_to <= 24000)) std::abort();
  // Results are JSON texts; the overview's is written straight to text.
  if (answer && answer->content.starts_with('{') && !kr::core::parse_json(answer->content)) {
    std::abort();
  }
  // A cut, a split or a speed change leaves a playable timeline (a patch
  // stores what the document allows, such as a time scale of 0, which the
  // timeline plays at 1).
  if (answer && answer->changed && name != "patch_project" && !context.project.scenes.empty()) {
    for (const auto& s : context.project.scenes.front().slices) {
      if (!std::isfinite(s.sourceStartMs) || !std::isfinite(s.sourceEndMs) ||
          !std::isfinite(s.timeScale) || !(s.timeScale > 0)) {
        std::abort();
      }
    }
  }
  return 0;
}
