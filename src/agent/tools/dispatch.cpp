#include "agent/tools/dispatch.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "agent/bridge/project_value.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/cut.hpp"
#include "agent/tools/library_tools.hpp"
#include "agent/tools/options.hpp"
#include "agent/tools/overview.hpp"
#include "agent/tools/patch.hpp"
#include "agent/tools/readings.hpp"
#include "agent/tools/speed.hpp"
#include "agent/tools/zoom.hpp"
#include "core/json/json_pointer.hpp"
#include "core/utf8.hpp"

namespace kr::agent {
namespace {

// The project tools, in the order of the project tool catalogue. The families
// that own the other catalogue names insert their rows at their places.
constexpr ProjectToolEntry kProjectTools[] = {
    {"get_project", get_project_tool},
    {"get_transcript", get_transcript_tool},
    {"get_activity", get_activity_tool},
    {"get_motion", get_motion_tool},
    {"view_frames", view_frames_tool},
    {"get_config", get_config_tool},
    {"cut", cut_tool},
    {"set_speed", set_speed_tool},
    {"split", split_tool},
    {"add_zoom", add_zoom_tool},
    {"update_zoom", update_zoom_tool},
    {"add_auto_zooms", add_auto_zooms_tool},
    {"patch_project", patch_project_tool},
    {"get_options", get_options_tool},
    {"apply_preset", apply_preset_tool},
    {"search_photos", search_photos_tool},
    {"use_photo", use_photo_tool},
    {"search_music", search_music_tool},
    {"use_music", use_music_tool},
    {"favorite_music", favorite_music_tool},
    {"import_file", import_file_tool},
    {"transcribe", transcribe_tool},
    {"open_export", open_export_tool},
    {"undo_answers", undo_answers_tool},
    {"seek", seek_tool},
};

// A count given as a number: truncated, the largest count for one beyond it.
std::size_t whole_count(double value) {
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(value);
}

}  // namespace

std::span<const ProjectToolEntry> project_tool_table() { return kProjectTools; }

ToolAnswer dispatch_tool(ToolContext& context, std::string_view name, const core::Json& input) {
  for (const ProjectToolEntry& tool : kProjectTools) {
    if (tool.name == name) return tool.run(context, input);
  }
  return fail("unknown tool " + std::string(name));
}

ToolAnswer get_config_tool(ToolContext& context, const core::Json& input) {
  const auto given = input_text(input, "path");
  const std::string path = given ? std::string(*given) : std::string("/config");
  // A path inside the configuration needs only the configuration's value,
  // which is exactly the view's "config" member; anything else looks into the
  // whole view.
  constexpr std::string_view kConfig = "/config";
  const bool in_config =
      path.starts_with(kConfig) && (path.size() == kConfig.size() || path[kConfig.size()] == '/');
  const core::Json value = in_config ? project::serialize_config(context.project.config)
                                     : project_to_value(context.project);
  const std::string_view pointer =
      in_config ? std::string_view(path).substr(kConfig.size()) : std::string_view(path);
  const core::Json* found = core::json_pointer_find(value, pointer);
  if (!found) return fail("nothing at " + path);
  return tool_reading(*found, "Read settings " + path);
}

ToolAnswer seek_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const double at, input_required_f64(input, "at_ms"));
  const double duration = first_scene_segments(context.project).output_length_ms();
  const double time = std::min(std::max(at, 0.0), duration);
  context.seek_to = time;
  return tool_reading(core::Json{{"ok", true}}, "Moved the playhead to " + format_clock_ms(time));
}

ToolAnswer transcribe_tool(ToolContext& context, const core::Json& input) {
  KR_TRY(require_host(context));
  std::optional<std::string> language;
  if (const auto given = input_text(input, "language")) {
    const std::string_view trimmed = core::trim_unicode_white_space(*given);
    if (!trimmed.empty()) language = std::string(trimmed);
  }
  context.panel_actions.push_back(PanelAction::transcribe(std::move(language)));
  return tool_reading(
      core::Json{{"started", true},
                 {"note",
                  "Transcribing runs in the background; the transcript is not available in this "
                  "turn."}},
      "Started transcribing");
}

ToolAnswer open_export_tool(ToolContext& context, const core::Json& /*input*/) {
  KR_TRY(require_host(context));
  context.panel_actions.push_back(PanelAction::open_export());
  return tool_reading(core::Json{{"ok", true}}, "Opened the export dialog");
}

ToolAnswer undo_answers_tool(ToolContext& context, const core::Json& input) {
  const std::size_t n = context.answer_snapshots.size();
  if (n == 0) return fail("there is nothing of yours to undo in this chat");
  std::size_t k = 1;
  if (input_bool(input, "all") == true) {
    k = n;
  } else {
    KR_TRY_ASSIGN(const auto count, input_optional_f64(input, "count"));
    if (count) k = whole_count(std::max(*count, 1.0));
  }
  k = std::min(k, n);
  const std::size_t keep = n - k;
  context.project = *context.answer_snapshots[keep];
  context.answer_snapshots.resize(keep);
  const double duration = first_scene_segments(context.project).output_length_ms();
  const std::string label =
      k == 1 ? std::string("your last answer") : "your last " + std::to_string(k) + " answers";
  return tool_edit(core::Json{{"undone", k},
                              {"durationMs", whole_ms_value(duration)},
                              {"answersToUndo", keep}},
                   "Undid " + label);
}

TextResult<std::vector<RangePair>> read_cut_ranges(const core::Json& input) {
  const core::Json* ranges = core::json_member(input, "ranges");
  const auto* list = ranges ? ranges->get_ptr<const core::Json::array_t*>() : nullptr;
  if (!list) return fail("`ranges` must be a list");
  return collect_input_ranges(*list);
}

TextResult<const core::Json*> read_patch_ops(const core::Json& input) {
  const core::Json* ops = core::json_member(input, "ops");
  if (!ops || !ops->is_array()) return fail("`ops` must be a list");
  return ops;
}

TextResult<TimeWindow> read_time_window(const core::Json& input) {
  KR_TRY_ASSIGN(const auto start, input_optional_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const auto end, input_optional_f64(input, "end_ms"));
  TimeWindow window;
  if (start) window.start_ms = *start;
  if (end) window.end_ms = *end;
  return window;
}

TextResult<SpeedInput> read_speed_input(const core::Json& input) {
  KR_TRY_ASSIGN(const double start, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const double end, input_required_f64(input, "end_ms"));
  KR_TRY_ASSIGN(const double speed, input_required_f64(input, "speed"));
  return SpeedInput{start, end, speed};
}

}  // namespace kr::agent
