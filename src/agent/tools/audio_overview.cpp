#include "agent/tools/audio_overview.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/audio_lanes.hpp"
#include "project/timeline/scene_lists.hpp"
#include "project/timeline/voice_settings.hpp"

namespace kr::agent {
namespace {

std::string_view track_name(project::AudioTrackKind track) {
  return track == project::AudioTrackKind::SystemAudio ? "systemAudio" : "microphone";
}

void write_optional_text(JsonText& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

void write_optional_number(JsonText& out, const std::optional<double>& value) {
  if (value) {
    out.number(*value);
  } else {
    out.null();
  }
}

void write_audio_clip(JsonText& out, const project::AudioClip& clip) {
  const double length = std::max(clip.sourceEndMs - clip.sourceStartMs, 0.0);
  out.begin_object();
  out.key("id").string(clip.id);
  out.key("track").string(track_name(clip.track));
  out.key("startMs").tenths(clip.outputStartMs);
  out.key("endMs").tenths(clip.outputStartMs + length / clip.speed);
  out.key("volume").number(clip.volume);
  out.key("muted").boolean(clip.muted);
  out.key("speed").number(clip.speed);
  write_optional_number(out.key("boostDb"), clip.krBoostDb);
  out.end_object();
}

void write_music_part(JsonText& out, const project::MusicClip& part) {
  out.begin_object();
  out.key("id").string(part.id);
  out.key("startMs").tenths(part.outputStartMs);
  out.key("endMs").tenths(part.outputStartMs + part.durationMs);
  write_optional_text(out.key("track"), part.fileName);
  write_optional_number(out.key("volume"), part.volume);
  out.key("muted").boolean(part.muted);
  out.key("fadeInMs").number(part.fadeInMs);
  out.key("fadeOutMs").number(part.fadeOutMs);
  out.end_object();
}

void write_music(JsonText& out, const ToolContext& context, const engine::SegmentList& segments) {
  const project::AudioConfig& audio = context.project.config.audio;
  out.begin_object();
  write_optional_text(out.key("track"), audio.backgroundAudioFileName);
  out.key("volume").number(audio.backgroundAudioVolume);
  out.key("muted").boolean(audio.muteBackgroundAudio);
  out.key("parts").begin_array();
  for (const project::MusicClip& part : engine::project_music_clips(context.project, segments)) {
    write_music_part(out, part);
  }
  out.end_array();
  out.end_object();
}

void write_voice_over(JsonText& out, const engine::VoiceOverPlacement& placement,
                      const std::vector<project::VoiceOver>& takes) {
  out.begin_object();
  out.key("id").string(placement.id);
  out.key("startMs").tenths(placement.output_start_ms);
  out.key("endMs").tenths(placement.output_end_ms);
  out.key("volume").number(placement.volume);
  out.key("boostDb").number(placement.boost_db);
  out.key("disabled").boolean(placement.disabled);
  const auto take = std::find_if(takes.begin(), takes.end(), [&](const project::VoiceOver& t) {
    return t.id == placement.id;
  });
  if (take != takes.end()) {
    if (const auto voice = project::voice_over_tts_voice_id(*take)) {
      out.key("aiVoice").string(*voice);
      const auto text = take->source.find("text");
      if (text != take->source.end()) {
        out.key("text").value(*text);
      } else {
        out.key("text").null();
      }
    }
  }
  out.end_object();
}

}  // namespace

void write_audio_overview(JsonText& out, const ToolContext& context,
                          const engine::SegmentList& segments) {
  const project::Scene* scene =
      context.project.scenes.empty() ? nullptr : &context.project.scenes.front();
  const std::optional<std::vector<project::AudioClip>>& clips = first_scene_lists(context).audio_clips;

  out.begin_object();
  out.key("recordedTracks").begin_array();
  for (const project::AudioTrackKind track : context.recorded_tracks) {
    out.string(track_name(track));
  }
  out.end_array();
  out.key("detached").boolean(clips.has_value());
  out.key("audioClips").begin_array();
  if (clips) {
    for (const project::AudioClip& clip : *clips) write_audio_clip(out, clip);
  }
  out.end_array();
  write_music(out.key("music"), context, segments);
  out.key("voiceOvers").begin_array();
  if (scene) {
    for (const auto& placement : engine::voice_over_placements(*scene, segments)) {
      write_voice_over(out, placement, scene->voiceOvers);
    }
  }
  out.end_array();
  out.end_object();
}

core::Json audio_overview_json(const ToolContext& context, const engine::SegmentList& segments) {
  JsonText out;
  write_audio_overview(out, context, segments);
  return json_text_value(out.take());
}

}  // namespace kr::agent
