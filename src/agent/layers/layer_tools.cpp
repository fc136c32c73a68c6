#include "agent/layers/layer_tools.hpp"

#include <array>
#include <string>

#include "agent/layers/card_tools.hpp"
#include "agent/layers/title_tools.hpp"

namespace kr::agent {
namespace {

using LayerTool = ToolAnswer (*)(ToolContext& context, const core::Json& input);

struct LayerToolEntry {
  std::string_view name;
  LayerTool run;
};

// The family's tools in catalogue order.
constexpr std::array<LayerToolEntry, 7> kLayerTools = {{
    {"add_title", add_title_tool},
    {"add_overlay", add_overlay_tool},
    {"update_clip", update_clip_tool},
    {"remove_clip", remove_clip_tool},
    {"add_title_card", add_title_card_tool},
    {"remove_title_card", remove_title_card_tool},
    {"set_transition", set_transition_tool},
}};

}  // namespace

FamilyAnswer apply_layer_tool(ToolContext& context, std::string_view name,
                              const core::Json& input) {
  for (const LayerToolEntry& entry : kLayerTools) {
    if (entry.name != name) continue;
    if (context.project.scenes.empty()) {
      return ToolAnswer(fail(std::string("the project has no scene")));
    }
    return entry.run(context, input);
  }
  return kPass;
}

}  // namespace kr::agent
