#include "agent/layers/title_tools.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "agent/layers/layer_inputs.hpp"
#include "agent/tools/clock_text.hpp"
#include "agent/tools/inputs.hpp"
#include "core/json/json_value.hpp"
#include "core/utf8.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using core::Json;

constexpr double kDefaultTitleMs = 3000;
constexpr double kDefaultOverlayMs = 4000;

// The speed a clip's length divides by: at least 0.01, NaN counting as 0.01,
// as its length on the timeline does.
double speed_floor(double speed) { return std::isnan(speed) || speed < 0.01 ? 0.01 : speed; }

// The first line of a title for its summary: up to the first line break
// (a carriage return before it dropped), without the accent stars.
std::string summary_line(std::string_view content) {
  std::string_view line = content.substr(0, content.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string text;
  for (char c : line) {
    if (c != '*') text += c;
  }
  return text;
}

std::string time_span(const LayerClipRange& range) {
  return format_clock_ms(range.start_ms) + " \u2013 " +
         format_clock_ms(range.start_ms + range.duration_ms);
}

std::string file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool is_layer_track(const project::Track& track) {
  return track.kind == project::TimelineTrackKind::Text ||
         (track.kind == project::TimelineTrackKind::Video && track.role == "overlay");
}

// Drops the text and overlay lanes left without clips.
void drop_empty_layer_tracks(std::vector<project::Track>& tracks) {
  std::erase_if(tracks, [](const project::Track& track) {
    return track.clips.empty() && is_layer_track(track);
  });
}

// Pinning of a new clip: on unless `pinned` is the boolean false.
bool pinned_by_default(const Json& input) { return input_bool(input, "pinned").value_or(true); }

// Puts a finished clip on the first free lane of its family and writes the
// scene's tracks back.
void place_new_clip(project::Scene& scene, project::Clip clip) {
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  project::tracks_insert_clip(tracks, std::move(clip));
  project::write_scene_tracks(scene, std::move(tracks));
}

Json id_result(const std::string& id) {
  Json result = Json::object();
  result["id"] = id;
  return result;
}

Json ok_result() {
  Json result = Json::object();
  result["ok"] = true;
  return result;
}

}  // namespace

TextResult<LayerClipRange> check_layer_clip_range(const engine::SegmentList& segments,
                                                  double start_ms, double duration_ms) {
  const double length = segments.output_length_ms();
  if (!(start_ms >= 0 && start_ms < length)) {
    return fail("start " + format_clock_ms(start_ms) + " is outside the video (" +
                format_clock_ms(length) + " long)");
  }
  const double usable = std::min(duration_ms, length - start_ms);
  if (!(usable >= project::kMinClipMs)) {
    return fail(std::string("a title or overlay must be at least 0.2 s long (and inside the video)"));
  }
  return LayerClipRange{start_ms, usable};
}

void anchor_layer_clip(const engine::SegmentList& segments, project::Clip& clip, bool pinned) {
  clip.link.reset();
  if (!pinned || segments.empty()) return;
  const double t = std::max(clip.outputStartMs, 0.0);
  const auto index = engine::segment_index_at(segments, t);
  if (!index || segments[*index].held) return;
  if (const auto source = engine::timeline_source_time(segments, t)) {
    clip.link = project::Link{*source};
  }
}

std::optional<std::size_t> position_layer_clip(const std::vector<project::Clip>& clips,
                                               std::string_view id) {
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].id == id) return i;
  }
  return std::nullopt;
}

bool find_overlapping_layer_clip(const std::vector<project::Clip>& clips, std::string_view id,
                                 double start_ms, double end_ms) {
  return std::any_of(clips.begin(), clips.end(), [&](const project::Clip& clip) {
    return clip.id != id && clip.outputStartMs < end_ms &&
           project::clip_output_end(clip) > start_ms;
  });
}

project::Clip remove_layer_clip_at(std::vector<project::Clip>& clips, std::size_t index) {
  project::Clip clip = std::move(clips[index]);
  clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(index));
  return clip;
}

ToolAnswer add_title_tool(ToolContext& context, const Json& input) {
  const auto content = input_text(input, "content");
  if (!content || core::trim_unicode_white_space(*content).empty()) {
    return fail(std::string("`content` is required"));
  }
  project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  KR_TRY_ASSIGN(const double start, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const auto duration, input_optional_f64(input, "duration_ms"));
  KR_TRY_ASSIGN(const LayerClipRange range,
                check_layer_clip_range(segments, start, duration.value_or(kDefaultTitleMs)));

  project::Clip clip =
      project::new_text_clip(range.start_ms, range.duration_ms, std::string(*content));
  KR_TRY(read_text_style_input(*clip.text, input));
  KR_TRY(read_title_anim_input(clip, input));
  anchor_layer_clip(segments, clip, pinned_by_default(input));

  const std::string id = clip.id;
  const std::string summary =
      "Title \u201c" + summary_line(clip.text->content) + "\u201d " + time_span(range);
  place_new_clip(scene, std::move(clip));
  return tool_edit(id_result(id), summary);
}

ToolAnswer add_overlay_tool(ToolContext& context, const Json& input) {
  const auto path = input_text(input, "path");
  if (!path) return fail(std::string("`path` is required"));
  project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  KR_TRY_ASSIGN(const double start, input_required_f64(input, "start_ms"));
  KR_TRY_ASSIGN(AgentHost* const host, require_host(context));
  // From here on the file is in the project's media folder, whatever
  // follows; the document itself changes only at the end.
  KR_TRY_ASSIGN(project::MediaItem item, host->host_add_media_file(*path));
  if (item.kind == project::MediaKind::Audio) {
    return fail(
        std::string("that is an audio file: use import_file with use_as music, or add_narration"));
  }
  const double default_ms = item.kind == project::MediaKind::Video && item.durationMs
                                ? *item.durationMs
                                : kDefaultOverlayMs;
  KR_TRY_ASSIGN(const auto duration, input_optional_f64(input, "duration_ms"));
  KR_TRY_ASSIGN(const LayerClipRange range,
                check_layer_clip_range(segments, start, duration.value_or(default_ms)));

  project::Clip clip = project::new_media_clip(item, range.start_ms, range.duration_ms);
  KR_TRY(read_overlay_placement_input(clip, input));
  KR_TRY(read_title_anim_input(clip, input));
  anchor_layer_clip(segments, clip, pinned_by_default(input));

  const std::string id = clip.id;
  const std::string summary = "Overlay " + file_name_of(item.path) + " " + time_span(range);
  add_scene_media_item(scene, std::move(item));
  place_new_clip(scene, std::move(clip));
  return tool_edit(id_result(id), summary);
}

ToolAnswer update_clip_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);

  std::size_t lane = 0;
  std::optional<std::size_t> index;
  for (; lane < tracks.size() && !index; ++lane) index = position_layer_clip(tracks[lane].clips, id);
  if (!index) return fail("no title or overlay " + id);
  --lane;
  if (const auto hidden = input_bool(input, "hidden")) tracks[lane].hidden = *hidden;

  project::Clip& clip = tracks[lane].clips[*index];
  const double current_start =
      engine::clip_output_start(clip, segments).value_or(clip.outputStartMs);
  KR_TRY_ASSIGN(const auto start_input, input_optional_f64(input, "start_ms"));
  KR_TRY_ASSIGN(const auto duration_input, input_optional_f64(input, "duration_ms"));
  const double start = start_input.value_or(current_start);
  if (core::json_member(input, "start_ms") || core::json_member(input, "duration_ms")) {
    const double duration = duration_input.value_or(engine::clip_output_length(clip));
    KR_TRY_ASSIGN(const LayerClipRange range, check_layer_clip_range(segments, start, duration));
    clip.outputStartMs = range.start_ms;
    // The clip keeps its speed and where its material starts.
    clip.sourceEndMs = clip.sourceStartMs +
                       speed_floor(clip.speed) * std::max(range.duration_ms, project::kMinClipMs);
    if (clip.link) anchor_layer_clip(segments, clip, true);
  }
  if (clip.text) {
    KR_TRY(read_text_style_input(*clip.text, input));
  } else {
    KR_TRY(read_overlay_placement_input(clip, input));
  }
  KR_TRY(read_title_anim_input(clip, input));
  if (const auto pinned = input_bool(input, "pinned")) {
    // false fixes the clip where it shows now; true pins it to the recording
    // time shown there.
    clip.outputStartMs = start;
    anchor_layer_clip(segments, clip, *pinned);
  }

  // A clip that now overlaps a neighbour moves to the first lane with room.
  std::vector<project::Clip>& clips = tracks[lane].clips;
  if (find_overlapping_layer_clip(clips, id, clip.outputStartMs, project::clip_output_end(clip))) {
    project::Clip moved = remove_layer_clip_at(clips, *position_layer_clip(clips, id));
    project::tracks_insert_clip(tracks, std::move(moved));
    drop_empty_layer_tracks(tracks);
  }
  project::write_scene_tracks(scene, std::move(tracks));
  return tool_edit(ok_result(), "Changed a title or overlay");
}

ToolAnswer remove_clip_tool(ToolContext& context, const Json& input) {
  KR_TRY_ASSIGN(const std::string id, input_required_text(input, "id"));
  project::Scene& scene = context.project.scenes.front();
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  if (!project::tracks_remove_clip(tracks, id)) return fail("no title or overlay " + id);
  project::write_scene_tracks(scene, std::move(tracks));
  return tool_edit(ok_result(), "Removed a title or overlay");
}

}  // namespace kr::agent
