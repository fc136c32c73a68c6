#include "app/timeline/insert_commands.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/jobs.hpp"
#include "core/log.hpp"
#include "engine/auto_zooms.hpp"
#include "project/editing/track_clips.hpp"
#include "app/editor/chrome_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_open.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/voice_over/voice_over_takes.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/layers/layer_items.hpp"
#include "app/layers/media_item_file.hpp"
#include "app/timeline/zoom_mask.hpp"

namespace kr::app {

namespace {

// A title and an image or video never start in the last this many ms of the
// video, and last at least this long.
constexpr double kLayerItemTailMs = 200;
constexpr double kNewTitleMs = 3000;
constexpr double kNewPictureMs = 4000;
// The zoom level of automatic zooms.
constexpr double kAutoZoomLevel = 2;

using ImportResult = Result<project::MediaItem, std::string>;

void add_title_over_video(EditorState& editor) {
  project::Clip title = project::new_text_clip(0, kNewTitleMs, std::string(kNewCardTitle));
  place_new_layer_item(title, editor.session.segments, editor.playhead_ms, kNewTitleMs);
  // The title starts at the playhead with its entrance, where it is not yet
  // seen: the playhead moves to the end of the entrance (within the title),
  // so that the preview shows the text the user places and writes.
  const double entrance = title.animIn ? std::max(title.animIn->durationMs, 0.0) : 0.0;
  const double length = std::max(title.sourceEndMs - title.sourceStartMs, 0.0) / std::max(title.speed, 0.01);
  const double shown_at = title.outputStartMs + std::min(entrance, length / 2);
  add_layer_item(editor, std::move(title), std::nullopt);
  if (!editor.playing) jump_playhead_to(editor, std::clamp(shown_at, 0.0, std::max(editor.timeline_end_ms(), 0.0)));
  show_notice(editor, "Added a title: write it in the sidebar, drag it on the preview");
}

void add_title_card_at_playhead(EditorState& editor) {
  const engine::SegmentList& segments = editor.session.segments;
  const std::optional<std::size_t> under = engine::segment_index_at(segments, editor.playhead_ms);
  add_title_card(editor, under ? segments[*under].slice_index : 0);
}

void generate_automatic_zooms(EditorState& editor) {
  // Made from the recording's clicks: not from the empty events of a
  // project whose events are still being read.
  editor_take_input_events(editor, true);
  const session::EditSession& session = editor.session;
  const bool typing = session.package.project.config.zooms.krZoomOnTyping.value_or(true);
  std::vector<project::Zoom> zooms =
      engine::auto_zooms(session.input_timeline, session.sources.duration_ms, kAutoZoomLevel, typing);
  undoable_edit(editor, [&] { editor.session.package.project.scenes.front().zooms = std::move(zooms); });
  show_notice(editor, "Generated automatic zooms");
}

void pick_image_or_video(EditorState& editor, platform::Dialogs& dialogs) {
  if (editor.media_import) {
    show_notice(editor, "An import is already running");
    return;
  }
  platform::FileDialog dialog;
  dialog.filters = {image_or_video_filter()};
  const auto picked = dialogs.pick_file(dialog);
  // A desktop that cannot show the dialog is treated as a cancel: nothing
  // was chosen, so nothing changes.
  if (!picked) core::logger("kestrova::editor")->warn("no file dialog: {}", picked.error().text());
  if (!picked || !*picked) return;
  start_media_import(editor, **picked);
}

// The slice whose starting cut lies nearest `t`: the earlier on a tie.
std::size_t nearest_cut(const engine::SegmentList& segments, double t) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (std::fabs(segments[i].output_start_ms - t) < std::fabs(segments[best].output_start_ms - t)) best = i;
  }
  return segments[best].slice_index;
}

void select_cut(EditorState& editor, std::size_t slice) {
  editor.selected_cut = slice;
  editor.selected_layer_item.reset();
  editor.selected_mask.reset();
  editor.selected_zoom.reset();
  editor.selected_audio_clip.reset();
  editor.selected_music_clip.reset();
  editor.selected_voice_over.reset();
  if (editor.sidebar_section == SidebarSection::Agent) editor.sidebar_section = SidebarSection::General;
  editor.sidebar_open = true;
}

void add_transition_at_nearest_cut(EditorState& editor) {
  if (editor.session.segments.empty()) return;
  const std::size_t slice = nearest_cut(editor.session.segments, editor.playhead_ms);
  select_cut(editor, slice);
  const std::vector<project::Slice>& slices = editor.session.package.project.scenes.front().slices;
  if (slice < slices.size() && slices[slice].krTransition) {
    show_notice(editor, "This cut has a transition: change it in the sidebar");
    return;
  }
  if (slice == 0) {
    set_clip_transition(editor, "fade-black", slice);
    show_notice(editor, "The video now fades in from black");
  } else {
    set_clip_transition(editor, "crossfade", slice);
    show_notice(editor, "Added a crossfade at the cut");
  }
}

void toggle_voice_over(EditorState& editor) {
  if (editor.voice_over_take) {
    add_voice_over_take(editor);
  } else if (editor.voice_over_window_open) {
    editor.voice_over_window_open = false;
  } else {
    refresh_capture_devices(editor);
  }
}

void add_imported_item(EditorState& editor, const project::MediaItem& media, double playhead_ms) {
  const bool video = media.kind == project::MediaKind::Video && media.durationMs;
  const double wanted = video ? *media.durationMs : kNewPictureMs;
  project::Clip clip = project::new_media_clip(media, 0, wanted);
  place_new_layer_item(clip, editor.session.segments, playhead_ms, wanted);
  add_layer_item(editor, std::move(clip), media);
  show_notice(editor, "Added over the recording: place it in the sidebar or drag it on the preview");
}

}  // namespace

void place_new_layer_item(project::Clip& clip, const engine::SegmentList& segments, double playhead_ms,
                          double wanted_ms) {
  const double end = segments.output_length_ms();
  const double start = std::min(playhead_ms, std::max(end - kLayerItemTailMs, 0.0));
  const double room = end - start;
  const double length = std::max(std::isnan(room) ? wanted_ms : std::min(wanted_ms, room), kLayerItemTailMs);
  clip.outputStartMs = start;
  clip.sourceEndMs = clip.sourceStartMs + std::max(clip.speed, 0.01) * length;
  clip.link.reset();
  const std::optional<std::size_t> under = engine::segment_index_at(segments, start);
  if (!under || segments[*under].held) return;
  if (const std::optional<double> moment = engine::timeline_source_time(segments, start)) {
    clip.link = project::Link{*moment};
  }
}

bool start_media_import(EditorState& editor, const std::filesystem::path& source) {
  if (editor.media_import) return false;
  auto [reply, answer] = core::make_reply<ImportResult>();
  editor.media_import = MediaImportJob{source, editor.playhead_ms, std::move(answer)};
  // Without a thread the reply closes unsent, which the poll reports.
  core::spawn_detached("import-media", [package = editor.package_path(), source, reply = std::move(reply)]() mutable {
    std::move(reply).send(media_item_from_file(package, source));
  });
  return true;
}

void poll_media_import(EditorState& editor) {
  if (!editor.media_import) return;
  core::Received<ImportResult> received = editor.media_import->reply.try_take();
  if (received.status == core::RecvStatus::Empty) return;
  const MediaImportJob job = std::move(*std::exchange(editor.media_import, std::nullopt));
  if (received.status == core::RecvStatus::Closed) {
    show_notice(editor, "could not add " + job.source.string() + ": the import stopped before it finished");
  } else if (!*received.value) {
    show_notice(editor, received.value->error());
  } else if (!editor.session.package.project.scenes.empty()) {
    add_imported_item(editor, **received.value, job.playhead_ms);
  }
}

void run_insert_command(EditorState& editor, InsertEntry entry, platform::Dialogs& dialogs) {
  if (editor.session.package.project.scenes.empty()) return;
  switch (entry) {
    case InsertEntry::TitleCard: return add_title_card_at_playhead(editor);
    case InsertEntry::AutomaticZooms: return generate_automatic_zooms(editor);
    case InsertEntry::BlurMask: return add_blur_mask(editor);
    case InsertEntry::TitleOverVideo: return add_title_over_video(editor);
    case InsertEntry::ImageOrVideo: return pick_image_or_video(editor, dialogs);
    case InsertEntry::Transition: return add_transition_at_nearest_cut(editor);
    case InsertEntry::VoiceOver: return toggle_voice_over(editor);
  }
}

}  // namespace kr::app
