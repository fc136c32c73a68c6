#include "agent/items/item_tools.hpp"

#include <array>
#include <string>

#include "agent/items/audio_tools.hpp"
#include "agent/items/layout_tools.hpp"
#include "agent/items/mask_tools.hpp"
#include "agent/items/music_tools.hpp"
#include "agent/items/narration_tools.hpp"
#include "agent/items/remove_tool.hpp"
#include "agent/tools/inputs.hpp"
#include "engine/timeline.hpp"

namespace kr::agent {
namespace {

using ItemTool = ToolAnswer (*)(ToolContext& context, const core::Json& input);

struct ItemToolEntry {
  std::string_view name;
  ItemTool run;
};

// The family's tools in catalogue order.
constexpr std::array<ItemToolEntry, 11> kItemTools = {{
    {"add_mask", add_mask_tool},
    {"update_mask", update_mask_tool},
    {"add_layout", add_layout_tool},
    {"update_layout", update_layout_tool},
    {"remove", remove_tool},
    {"set_audio_detached", set_audio_detached_tool},
    {"update_audio", update_audio_tool},
    {"add_narration", add_narration_tool},
    {"update_narration", update_narration_tool},
    {"set_music", set_music_tool},
    {"add_music", add_music_tool},
}};

}  // namespace

FamilyAnswer run_item_tool(ToolContext& context, std::string_view name, const core::Json& input) {
  for (const ItemToolEntry& entry : kItemTools) {
    if (entry.name != name) continue;
    if (context.project.scenes.empty()) {
      return ToolAnswer(fail(std::string("the project has no scene")));
    }
    return entry.run(context, input);
  }
  return kPass;
}

TextResult<std::optional<SourceRange>> updated_range_from_input(const project::Scene& scene,
                                                                const core::Json& input,
                                                                double start_ms, double end_ms) {
  KR_TRY_ASSIGN(const auto start, input_optional_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const auto end, input_optional_f64(input, "end_ms"));
  if (!start && !end) return std::optional<SourceRange>();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const OutputRange shown =
      source_range_to_output(segments, start_ms, end_ms).value_or(OutputRange{});
  KR_TRY_ASSIGN(const SourceRange range,
                check_timeline_range(segments, start.value_or(shown.start_ms),
                                     end.value_or(shown.end_ms)));
  return std::optional<SourceRange>(range);
}

TextResult<std::optional<double>> input_clamped_f64(const core::Json& input, std::string_view key,
                                                    double lo, double hi) {
  KR_TRY_ASSIGN(const auto value, input_optional_f64(input, key));
  if (!value) return std::optional<double>();
  return std::optional<double>(std::clamp(*value, lo, hi));
}

project::Zoom* find_zoom_by_id(std::vector<project::Zoom>& zooms, std::string_view id) {
  return first_with_id(zooms, id);
}

project::Mask* find_mask_by_id(std::vector<project::Mask>& masks, std::string_view id) {
  return first_with_id(masks, id);
}

}  // namespace kr::agent
