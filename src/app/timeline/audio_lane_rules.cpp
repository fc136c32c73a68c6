#include "app/timeline/audio_lane_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>

#include "app/timeline/numbers.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_decoders.hpp"
#include "audio/audio_player.hpp"
#include "core/number_text.hpp"
#include "media/audio.hpp"
#include "project/editing/music_clips.hpp"
#include "session/assets.hpp"

namespace kr::app {
namespace {

std::uint32_t lane_of(const std::map<std::string, std::uint32_t, std::less<>>& lanes, const std::string& key) {
  const auto found = lanes.find(key);
  return found == lanes.end() ? 0 : found->second;
}

double at_least_one(double ms) { return ms >= 1 ? ms : 1; }  // NaN gives 1 too

double decoded_length_ms(const media::DecodedAudio& audio) {
  if (!audio.samples || audio.sample_rate == 0) return 0;
  const double channels = std::max<double>(audio.channels, 1);
  return static_cast<double>(audio.samples->size()) / channels * 1000 / audio.sample_rate;
}

// The decoded audio under `key` in `cache`, its sample buffer shared, copied
// under the player's lock.
std::optional<media::DecodedAudio> decoded_copy(audio::SharedAudioPlayer& player, const std::string& key,
                                                bool music) {
  std::lock_guard lock(player.mutex);
  const auto& cache = music ? player.state.music_cache : player.state.voice_over_cache;
  const auto found = cache.find(key);
  if (found == cache.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::uint32_t shown_lane(std::uint32_t lane, std::uint32_t lane_count) {
  return std::min(lane, std::max(lane_count, 1u) - 1);
}

std::string lane_label(std::uint32_t lane, std::uint32_t lane_count) {
  if (lane_count <= 1) return "";
  return "L" + std::to_string(lane + 1);
}

std::string track_clip_label(project::AudioTrackKind track, bool muted, double speed) {
  const std::string name = muted                                           ? "Muted"
                           : track == project::AudioTrackKind::SystemAudio ? "System audio"
                                                                           : "Audio";
  if (!(std::abs(speed - 1) > 0.000001)) return name;
  return name + " \u00b7 " + format_number_trimmed(speed) + "\u00d7";
}

void select_audio_clip_by_click(EditorState& editor, const std::string& id) {
  editor.selected_audio_clip = id;
  editor.selected_zoom.reset();
  editor.selected_mask.reset();
  editor.selected_layer_item.reset();
  editor.selected_cut.reset();
}

std::vector<AudioLaneEntry> audio_lane_entries(EditorState& editor, const std::vector<engine::LaneItem>& items) {
  std::vector<AudioLaneEntry> entries;
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return entries;
  const engine::SegmentList& segments = editor.session.segments;
  std::map<std::string, std::uint32_t, std::less<>> lanes;
  for (const engine::LaneItem& item : items) lanes.emplace(item.id, item.layer);

  const std::vector<engine::VoiceOverPlacement> takes = engine::voice_over_placements(project.scenes.front(), segments);
  {
    audio::SharedAudioPlayer& player = *editor.audio.player;
    std::lock_guard lock(player.mutex);
    for (const engine::VoiceOverPlacement& take : takes) {
      AudioLaneEntry& e = entries.emplace_back();
      e.kind = AudioLaneKind::Voice;
      e.id = take.id;
      e.lane_key = std::string(engine::kVoiceOverItemPrefix) + take.id;
      e.decoded_audio_key = audio::voice_over_key(take.file_name, take.boost_db);
      e.start_ms = take.output_start_ms;
      e.end_ms = take.output_end_ms;
      e.file_offset_ms = take.file_offset_ms;
      const std::optional<double> decoded = audio::audio_clip_duration_ms(player.state, take.file_name);
      e.source_length_ms = at_least_one(decoded ? *decoded : e.end_ms - e.start_ms + e.file_offset_ms);
      e.volume = take.volume;
      e.muted = take.disabled;
      e.lane = lane_of(lanes, e.lane_key);
    }
  }

  const project::AudioConfig& config = project.config.audio;
  const std::vector<project::MusicClip> music = engine::project_music_clips(project, segments);
  const std::vector<project::MusicFades> fades = project::music_clip_fades(music);
  const double video_end = segments.empty() ? 0 : segments.output_length_ms();
  for (std::size_t i = 0; i < music.size(); ++i) {
    AudioLaneEntry& e = entries.emplace_back();
    e.kind = AudioLaneKind::Music;
    e.clip = music[i];
    if (!e.clip.fileName) e.clip.fileName = config.backgroundAudioFileName.value_or("");
    e.id = e.clip.id;
    e.lane_key = std::string(engine::kMusicItemPrefix) + e.id;
    e.decoded_audio_key = *e.clip.fileName;
    e.title = session::asset_display_title(*e.clip.fileName);
    e.start_ms = e.clip.outputStartMs;
    e.end_ms = std::min(e.clip.outputStartMs + e.clip.durationMs, video_end);
    e.file_offset_ms = e.clip.fileOffsetMs;
    e.source_length_ms = std::numeric_limits<double>::infinity();
    e.volume = e.clip.volume.value_or(config.backgroundAudioVolume);
    e.muted = e.clip.muted || config.muteBackgroundAudio;
    e.fade_in_ms = i < fades.size() ? fades[i].in : 0;
    e.fade_out_ms = i < fades.size() ? fades[i].out : 0;
    e.lane = lane_of(lanes, e.lane_key);
  }
  return entries;
}

std::string audio_lane_label(const AudioLaneEntry& entry) {
  const std::string amount = entry.muted ? "muted" : core::format_whole_percent(entry.volume);
  if (entry.kind == AudioLaneKind::Voice) return "Voice-over \u00b7 " + amount;
  return "Music \u00b7 " + entry.title + " \u00b7 " + amount;
}

namespace {

// Drops the entries of `peaks` whose samples `cache` no longer holds.
template <class Peaks, class Cache>
void drop_changed(std::map<std::string, Peaks>& peaks, const Cache& cache) {
  std::erase_if(peaks, [&](const auto& entry) {
    const auto found = cache.find(entry.first);
    return found == cache.end() || !found->second.samples || entry.second.source.lock() != found->second.samples;
  });
}

}  // namespace

bool refresh_peak_maps(TimelineState& state, audio::SharedAudioPlayer& player, std::uint64_t audio_revision) {
  if (state.peaks_generation == audio_revision) return false;
  {
    std::lock_guard lock(player.mutex);
    drop_changed(state.voice_over_peaks, player.state.voice_over_cache);
    drop_changed(state.music_peaks, player.state.music_cache);
  }
  state.peaks_generation = audio_revision;
  return true;
}

std::optional<LanePeaks> lane_item_peaks(TimelineState& state, EditorState& editor, const AudioLaneEntry& entry) {
  const bool music = entry.kind == AudioLaneKind::Music;
  if (music) {
    auto found = state.music_peaks.find(entry.decoded_audio_key);
    if (found == state.music_peaks.end()) {
      const auto audio = decoded_copy(*editor.audio.player, entry.decoded_audio_key, true);
      if (!audio) return std::nullopt;
      MusicPeaks made{media::audio_peaks(*audio, kMusicPeakCount), decoded_length_ms(*audio), audio->samples};
      found = state.music_peaks.emplace(entry.decoded_audio_key, std::move(made)).first;
    }
    return LanePeaks{&found->second.peaks, found->second.length_ms};
  }
  auto found = state.voice_over_peaks.find(entry.decoded_audio_key);
  if (found == state.voice_over_peaks.end()) {
    const auto audio = decoded_copy(*editor.audio.player, entry.decoded_audio_key, false);
    if (!audio) return std::nullopt;
    found = state.voice_over_peaks
                .emplace(entry.decoded_audio_key, TakePeaks{media::audio_peaks(*audio, kVoiceOverPeakCount), audio->samples})
                .first;
  }
  return LanePeaks{&found->second.peaks, entry.source_length_ms};
}

float lane_item_bar_half_height(const AudioLaneEntry& entry, const LanePeaks& peaks, double t, float half_room) {
  const std::vector<float>& list = *peaks.peaks;
  if (list.empty() || !(peaks.length_ms > 0)) return 0;
  double p = t - entry.start_ms + entry.file_offset_ms;
  double fade = 1;
  if (entry.kind == AudioLaneKind::Music) {
    p = std::fmod(p, peaks.length_ms);
    if (p < 0) p += peaks.length_ms;
    fade = project::music_clip_fade_gain(entry.clip, entry.fade_in_ms, entry.fade_out_ms, t);
  }
  const double n = static_cast<double>(list.size());
  const double index = std::floor(std::clamp(p / peaks.length_ms, 0.0, 1.0) * n);
  const std::size_t i = std::min(static_cast<std::size_t>(std::isfinite(index) ? index : 0), list.size() - 1);
  const double gain = entry.muted ? 0 : entry.volume;
  const double v = fade * list[i] * gain;
  const double level = 20 * std::log10(std::max(v, 0.000001));
  return static_cast<float>(std::clamp((level + 50) / 50, 0.04, 1.0)) * half_room;
}

bool shows_fade_out_ramp(const AudioLaneEntry& entry, double video_end_ms) {
  return entry.fade_out_ms > 0 && entry.clip.outputStartMs + entry.clip.durationMs <= video_end_ms + 1;
}

}  // namespace kr::app
