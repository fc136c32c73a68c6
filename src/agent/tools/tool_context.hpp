#pragma once
// What one agent request works on, and what a tool call gives back.
//
// The agent panel fills a ToolContext when a request starts: a private copy
// of the open project and everything else the tools may read. The
// conversation loop owns it for the whole request and runs every tool call of
// every turn on it, one after another, each on the state the previous call
// left; nothing else touches it meanwhile. Tools change only the context:
// the project, and the few requests for the editor (`seek_to`,
// `panel_actions`) that the loop takes after each turn. The editor is reached
// only through `host`.
//
// The project tools work on the timeline of the project's first scene. The
// tool router refuses every call on a project without a scene, yet the
// helpers here answer for one too (no segments, duration 0).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/host.hpp"
#include "agent/text_result.hpp"
#include "agent/tools/sections.hpp"
#include "core/json/json.hpp"
#include "engine/timeline.hpp"
#include "project/document/project.hpp"
#include "project/document/zoom.hpp"
#include "project/timeline/audio_clip.hpp"
#include "project/timeline/media.hpp"
#include "project/timeline/track.hpp"

namespace kr::agent {

// One transcribed word, in source milliseconds (time in the recording).
struct TranscriptWord {
  std::string text;
  double start_ms = 0;
  double end_ms = 0;
};

// Something a tool asks the editor to do outside the project.
struct PanelAction {
  enum class Kind { OpenExport, Transcribe };
  Kind kind = Kind::OpenExport;
  // Transcribe only: the language code to transcribe in; none lets the
  // transcriber detect it.
  std::optional<std::string> language;

  static PanelAction open_export() { return {Kind::OpenExport, std::nullopt}; }
  static PanelAction transcribe(std::optional<std::string> language) {
    return {Kind::Transcribe, std::move(language)};
  }
  friend bool operator==(const PanelAction&, const PanelAction&) = default;
};

// The typed lists of the first scene's extra keys, as one reading of them
// gives (`first_scene_lists`).
struct SceneLists {
  std::vector<project::Track> tracks;
  std::vector<project::MediaItem> media;
  std::optional<std::vector<project::AudioClip>> audio_clips;  // none: the scene has no list of its own
};

// Width and height in pixels of the recording's picture under the playhead
// when the request started (whole numbers).
struct FrameSize {
  double width = 0;
  double height = 0;
};

struct ToolContext {
  // The working copy of the open project: every edit of every tool lands
  // here. The loop sends a copy to the panel after a turn that changed it.
  project::Project project;
  // Where the editor's playhead is to go (timeline ms); a later seek of the
  // same turn replaces an earlier one. The loop takes it after each turn.
  std::optional<double> seek_to;
  // Every transcribed word of the recording, in recording order.
  std::vector<TranscriptWord> transcript_words;
  // The zooms the editor's automatic zoom command would make.
  std::vector<project::Zoom> auto_zoom_suggestions;
  // The recording's audio tracks: microphone, then system audio, each when
  // the recording has it.
  std::vector<project::AudioTrackKind> recorded_tracks;
  // Requests for the editor, in order; the loop drains them after each turn.
  std::vector<PanelAction> panel_actions;
  // The project before each earlier answer of the agent in this chat that
  // changed it, oldest first. Shared, never changed: copying the list (the
  // panel hands every request a copy) copies no project; undo_answers copies
  // the one it restores and shortens the list.
  std::vector<std::shared_ptr<const project::Project>> answer_snapshots;
  // The user's current request, set by the loop before the first turn.
  std::string request_text;
  // Typing, clicks and idle stretches of the recording's input log (source
  // ms); absent when the recording has none.
  std::optional<ActivitySections> activity;
  FrameSize frame_size;
  // The editor's side of the tools; absent when the tools run without one.
  std::shared_ptr<AgentHost> host;
  // The first scene's typed lists as last read by `first_scene_lists`; the
  // router drops them after every call that may change the project, so
  // that readings read them once per change (an hour's project holds
  // thousands of entries). Copies share them: they are never changed.
  mutable std::shared_ptr<const SceneLists> scene_lists;
};

// What a successful tool call gives back.
struct ToolOutput {
  // The tool result the model reads; a JSON result is its compact text.
  std::string content;
  // One line for the agent panel.
  std::string summary;
  // JPEG images for the model, after the content (only the frame tool).
  std::vector<JpegImage> images;
  // The call edited `ToolContext::project`: the loop sends the edited
  // project to the panel, and the router re-packs the audio lanes.
  bool changed = false;
};

// A tool call's end: its output, or the error text for the model (which the
// panel shows after the tool's name and ": ").
using ToolAnswer = TextResult<ToolOutput>;

// The answer of a family of tools (item tools, layer tools) offered a call:
// no value when the name is not one of the family's own ("pass"), else the
// family's answer. A pass never leaves the router.
using FamilyAnswer = std::optional<ToolAnswer>;
inline constexpr std::nullopt_t kPass = std::nullopt;

// A reading: `result` as compact JSON, the summary, `changed` clear.
ToolOutput tool_reading(const core::Json& result, std::string summary);
// An edit: the same with `changed` set.
ToolOutput tool_edit(const core::Json& result, std::string summary);

// The answer of a tool that needs the editor and finds none.
inline constexpr std::string_view kNoEditor = "not available here (no editor)";

// The context's host, or kNoEditor. Tools run this check at the step their
// description names, so that errors of earlier steps come first. The host
// stays alive as long as the context holds it.
TextResult<AgentHost*> require_host(const ToolContext& context);

// The timeline of the project's first scene; empty without a scene.
engine::SegmentList first_scene_segments(const project::Project& project);

// The typed lists of the project's first scene (project/timeline/
// scene_lists.hpp), read when `context.scene_lists` holds none and kept
// there; empty lists without a scene. Whoever changes the project without
// the router drops them (`context.scene_lists.reset()`).
const SceneLists& first_scene_lists(const ToolContext& context);

// A time or measure for a tool result: `ms` rounded to a whole number (halves
// away from zero) as a floating-point JSON number, null when not finite.
core::Json whole_ms_value(double ms);

}  // namespace kr::agent
