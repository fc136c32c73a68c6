#include "app/timeline/cut_jump.hpp"

#include <algorithm>
#include <optional>

#include "audio/audio_player.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

std::optional<double> next_cut(const engine::SegmentList& segments, double p, bool forward) {
  std::optional<double> best;
  const auto consider = [&](double cut) {
    if (forward ? cut > p + 1 && (!best || cut < *best) : cut < p - 1 && (!best || cut > *best)) best = cut;
  };
  for (const engine::Segment& s : segments) consider(s.output_start_ms);
  consider(segments.output_length_ms());
  return best;
}

}  // namespace

bool nearest_segment_edge(EditorState& editor, bool forward) {
  const std::optional<double> cut = next_cut(editor.session.segments, editor.playhead_ms, forward);
  if (!cut) return false;
  editor.playing = false;
  editor.playhead_ms = std::clamp(*cut, 0.0, editor.timeline_end_ms());
  // Stops the player and moves it there, its anchor cleared.
  audio::player_seek(editor.audio, editor.playhead_ms, false);
  return true;
}

}  // namespace kr::app
