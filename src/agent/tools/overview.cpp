#include "agent/tools/overview.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "agent/tools/audio_overview.hpp"
#include "agent/tools/ranges.hpp"
#include "core/json/json_reader.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

void write_point(JsonText& out, const project::Point& point) {
  out.begin_object();
  out.key("x").number(point.x);
  out.key("y").number(point.y);
  out.end_object();
}

void write_optional_text(JsonText& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

void write_anim_kind(JsonText& out, const std::optional<project::ClipAnim>& anim) {
  if (anim) {
    out.string(anim->kind);
  } else {
    out.null();
  }
}

// The one decimal speed of a time scale: 0.5 -> 2, 0.3 -> 3.3, 4 -> 0.3.
double rounded_speed(double time_scale) { return std::round(10 / time_scale) / 10; }

bool takes_part_in_overview(const project::Track& track) {
  return track.kind == project::TimelineTrackKind::Text ||
         (track.kind == project::TimelineTrackKind::Video && track.role == project::kOverlayRole);
}

// Calls `visit(clip, track, lane)` for every clip of the tracks that take
// part, in track and clip order, with the track's lane number.
template <class Visit>
void for_each_lane_clip(std::span<const project::Track> tracks, Visit&& visit) {
  std::size_t lane = 0;
  for (const project::Track& track : tracks) {
    if (!takes_part_in_overview(track)) continue;
    for (const project::Clip& clip : track.clips) visit(clip, track, lane);
    ++lane;
  }
}

const project::MediaItem* find_media(std::span<const project::MediaItem> media,
                                     const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto found = std::find_if(media.begin(), media.end(),
                                  [&](const project::MediaItem& item) { return item.id == *id; });
  return found == media.end() ? nullptr : &*found;
}

std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The members titles and overlays share; the object stays open.
void write_lane_item(JsonText& out, const project::Clip& clip, const project::Track& track,
                     std::size_t lane, const engine::SegmentList& segments) {
  const std::optional<double> start = engine::clip_output_start(clip, segments);
  out.begin_object();
  out.key("id").string(clip.id);
  out.key("lane").count(lane);
  if (start) {
    out.key("startMs").tenths(*start);
    out.key("endMs").tenths(*start + engine::clip_output_length(clip));
  } else {
    out.key("startMs").null();
    out.key("endMs").null();
  }
  out.key("pinned").boolean(clip.link.has_value());
  out.key("hiddenBecauseCut").boolean(!start.has_value());
  out.key("laneHidden").boolean(track.hidden);
  write_anim_kind(out.key("animIn"), clip.animIn);
  write_anim_kind(out.key("animOut"), clip.animOut);
}

}  // namespace

void write_overview_times(JsonText& out, const SourceRangeIndex& shown, double start_ms,
                          double end_ms) {
  if (const auto range = shown.find(start_ms, end_ms)) {
    out.key("startMs").tenths(range->start_ms);
    out.key("endMs").tenths(range->end_ms);
  } else {
    out.key("startMs").null();
    out.key("endMs").null();
  }
}

void write_overview_clips(JsonText& out, const project::Scene& scene,
                          const engine::SegmentList& segments) {
  out.begin_array();
  for (const engine::Segment& segment : segments) {
    const project::Slice& slice = scene.slices[segment.slice_index];
    out.begin_object();
    out.key("index").count(segment.slice_index);
    out.key("startMs").tenths(segment.output_start_ms);
    out.key("endMs").tenths(segment.output_end_ms);
    out.key("sourceStartMs").tenths(segment.source_start_ms);
    out.key("sourceEndMs").tenths(segment.source_end_ms);
    out.key("speed").number(rounded_speed(segment.time_scale));
    out.key("transition");
    if (slice.krTransition) {
      out.begin_object();
      out.key("kind").string(slice.krTransition->kind);
      out.key("durationMs").number(slice.krTransition->durationMs);
      out.end_object();
    } else {
      out.null();
    }
    out.key("titleCard");
    if (slice.krCard) {
      out.begin_object();
      write_optional_text(out.key("background"), slice.krCard->background);
      out.end_object();
    } else {
      out.null();
    }
    out.end_object();
  }
  out.end_array();
}

void write_overview_zooms(JsonText& out, const project::Scene& scene,
                          const SourceRangeIndex& shown) {
  out.begin_array();
  for (const project::Zoom& zoom : scene.zooms) {
    const bool manual = zoom.type == "manual";
    out.begin_object();
    out.key("id").string(zoom.id);
    write_overview_times(out, shown, zoom.sourceStartMs, zoom.sourceEndMs);
    out.key("level").number(zoom.zoom);
    out.key("followsCursor").boolean(!manual);
    out.key("target");
    if (manual && zoom.manualTargetPoint) {
      write_point(out, *zoom.manualTargetPoint);
    } else {
      out.null();
    }
    out.key("disabled").boolean(zoom.isDisabled);
    out.end_object();
  }
  out.end_array();
}

void write_overview_masks(JsonText& out, const project::Scene& scene,
                          const SourceRangeIndex& shown) {
  out.begin_array();
  for (const project::Mask& mask : scene.masks) {
    out.begin_object();
    out.key("id").string(mask.id);
    write_overview_times(out, shown, mask.sourceStartMs, mask.sourceEndMs);
    out.key("kind").string(mask.type == "highlight" ? "highlight" : "blur");
    out.key("disabled").boolean(mask.isDisabled);
    out.end_object();
  }
  out.end_array();
}

void write_overview_layouts(JsonText& out, const project::Scene& scene,
                            const SourceRangeIndex& shown) {
  out.begin_array();
  for (const project::Layout& layout : scene.layouts) {
    out.begin_object();
    out.key("id").string(layout.id);
    write_overview_times(out, shown, layout.sourceStartMs, layout.sourceEndMs);
    out.key("type").string(layout.type);
    out.key("disabled").boolean(layout.isDisabled);
    out.end_object();
  }
  out.end_array();
}

void write_overview_titles(JsonText& out, std::span<const project::Track> tracks,
                           const engine::SegmentList& segments) {
  out.begin_array();
  for_each_lane_clip(tracks, [&](const project::Clip& clip, const project::Track& track,
                                 std::size_t lane) {
    if (!clip.text) return;
    const project::TextStyle& text = *clip.text;
    write_lane_item(out, clip, track, lane, segments);
    out.key("content").string(text.content);
    out.key("subtitle").string(text.subtitle);
    out.key("font").string(text.font);
    out.key("sizeRatio").number(text.sizeRatio);
    out.key("align").string(text.align);
    write_point(out.key("position"), text.position01);
    out.end_object();
  });
  out.end_array();
}

void write_overview_overlays(JsonText& out, std::span<const project::Track> tracks,
                             std::span<const project::MediaItem> media,
                             const engine::SegmentList& segments) {
  out.begin_array();
  for_each_lane_clip(tracks, [&](const project::Clip& clip, const project::Track& track,
                                 std::size_t lane) {
    if (clip.text) return;
    const project::MediaItem* item = find_media(media, clip.media);
    write_lane_item(out, clip, track, lane, segments);
    if (item) {
      out.key("file").string(file_name_of(item->path));
      out.key("kind").string(item->kind == project::MediaKind::Video ? "video" : "image");
    } else {
      out.key("file").null();
      out.key("kind").null();
    }
    write_optional_text(out.key("placement"), clip.placement);
    out.key("backdropBlur").number(clip.backdropBlur);
    out.key("backdropDim").number(clip.backdropDim);
    out.end_object();
  });
  out.end_array();
}

std::string project_overview_text(const ToolContext& context) {
  const project::Project& project = context.project;
  JsonText out;
  out.begin_object();
  if (project.scenes.empty()) {
    out.key("error").string("the project has no scene");
    out.end_object();
    return out.take();
  }
  const project::Scene& scene = project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const SceneLists& lists = first_scene_lists(context);
  const std::vector<project::Track>& tracks = lists.tracks;
  // About what an item takes, so that the text rarely grows.
  out.reserve(4096 + 256 * (scene.slices.size() + scene.zooms.size() + scene.masks.size() +
                            scene.layouts.size() + scene.voiceOvers.size()) +
              512 * tracks.size());

  out.key("name").string(project.name);
  out.key("durationMs").tenths(segments.output_length_ms());
  write_overview_clips(out.key("clips"), scene, segments);
  write_overview_titles(out.key("titles"), tracks, segments);
  write_overview_overlays(out.key("overlays"), tracks, lists.media, segments);
  const SourceRangeIndex shown(segments);
  write_overview_zooms(out.key("zooms"), scene, shown);
  write_overview_masks(out.key("masks"), scene, shown);
  write_overview_layouts(out.key("cameraLayouts"), scene, shown);
  write_audio_overview(out.key("audio"), context, segments);
  out.key("hasTranscript").boolean(!context.transcript_words.empty());
  out.key("hasClicksForAutoZoom").boolean(!context.auto_zoom_suggestions.empty());
  out.key("answersToUndo").count(context.answer_snapshots.size());
  out.end_object();
  return out.take();
}

core::Json project_overview_json(const ToolContext& context) {
  return json_text_value(project_overview_text(context));
}

ToolAnswer get_project_tool(ToolContext& context, const core::Json& /*input*/) {
  return ToolOutput{project_overview_text(context), "Read the timeline", {}, false};
}

}  // namespace kr::agent
