#include "app/sidebar/audio_panel_rules.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "audio/audio_decoders.hpp"
#include "audio/audio_player.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "media/probe.hpp"
#include "core/number_text.hpp"
#include "engine/audio_lanes.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_names.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/assets.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/sidebar/asset_copy.hpp"
#include "app/sidebar/music_panel_rules.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::sidebar"); }

project::AudioConfig& audio_of(EditorState& editor) { return editor.session.package.project.config.audio; }
const project::AudioConfig& audio_of(const EditorState& editor) { return editor.session.package.project.config.audio; }

std::vector<project::MusicClip> music_clips(const EditorState& editor) {
  return engine::project_music_clips(editor.session.package.project, editor.session.segments);
}

// Changes the part `id` in the list of `project_music_clips` with `change`
// and stores the list; false (nothing stored) when no clip has the id.
template <class Change>
bool store_part_change(EditorState& editor, std::string_view id, Change&& change) {
  project::Scene* scene = first_scene(editor);
  if (scene == nullptr) return false;
  std::vector<project::MusicClip> clips = music_clips(editor);
  const auto part = std::find_if(clips.begin(), clips.end(), [&](const project::MusicClip& c) { return c.id == id; });
  if (part == clips.end()) return false;
  change(*part);
  project::write_scene_music_clips(*scene, std::move(clips));
  return true;
}

// The stored parts, each changed by `change`; nothing without a list.
template <class Change>
void change_stored_parts(EditorState& editor, Change&& change) {
  project::Scene* scene = first_scene(editor);
  if (scene == nullptr) return;
  std::optional<std::vector<project::MusicClip>> stored = project::read_scene_music_clips(*scene);
  if (!stored) return;
  for (project::MusicClip& clip : *stored) change(clip);
  project::write_scene_music_clips(*scene, std::move(stored));
}

void decode_sound(EditorState& editor) { audio::audio_decode_clips(editor.audio, editor.session); }

// Where the playhead goes for the music: none when it already lies in a
// part (or there is none), else the next part's start or the first one's.
std::optional<double> playhead_for_music(const EditorState& editor) {
  const std::vector<project::MusicClip> clips = music_clips(editor);
  if (clips.empty()) return std::nullopt;
  const double at = editor.playhead_ms;
  std::optional<double> next;
  double first = clips.front().outputStartMs;
  for (const project::MusicClip& clip : clips) {
    if (clip.outputStartMs <= at && at < clip.outputStartMs + clip.durationMs) return std::nullopt;
    first = std::min(first, clip.outputStartMs);
    if (clip.outputStartMs >= at && (!next || clip.outputStartMs < *next)) next = clip.outputStartMs;
  }
  return std::clamp(next.value_or(first), 0.0, std::max(editor.timeline_end_ms(), 0.0));
}

// Playback from the playhead: the player restarted there while playing,
// else playback started.
void play_from_playhead(EditorState& editor) {
  if (editor.playing) {
    audio::player_play(editor.audio, editor.playhead_ms, editor.timeline_end_ms());
  } else {
    toggle_playback(editor);
  }
}

}  // namespace

std::size_t microphone_mode_choice(std::string_view stored) {
  for (std::size_t i = 0; i < kMicrophoneModeValues.size(); ++i) {
    if (kMicrophoneModeValues[i] == stored) return i;
  }
  return 0;
}

void set_microphone_mode(EditorState& editor, std::size_t index) {
  if (index >= kMicrophoneModeValues.size()) return;
  undoable_edit(editor, [&] { audio_of(editor).microphoneAudioPreset = std::string(kMicrophoneModeValues[index]); });
  decode_sound(editor);
}

void set_microphone_muted(EditorState& editor, bool muted) {
  undoable_edit(editor, [&] { audio_of(editor).muteMicrophone = muted; });
  decode_sound(editor);
}

void set_system_audio_muted(EditorState& editor, bool muted) {
  undoable_edit(editor, [&] { audio_of(editor).muteSystemAudio = muted; });
  decode_sound(editor);
}

void relink_audio_to_video(EditorState& editor) {
  editor.selected_audio_clip.reset();
  undoable_edit(editor, [&] {
    if (project::Scene* scene = first_scene(editor)) project::write_scene_audio_clips(*scene, std::nullopt);
  });
}

AudioTrackState audio_track_state(const EditorState& editor) {
  const session::RecordingSources& sources = editor.session.sources;
  if (sources.microphone_files.empty() && sources.system_audio_files.empty()) return AudioTrackState::NoRecordedAudio;
  const auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty() || !project::read_scene_audio_clips(scenes.front())) return AudioTrackState::FollowsVideo;
  return AudioTrackState::EditedSeparately;
}

std::string_view audio_track_hint(AudioTrackState state) {
  switch (state) {
    case AudioTrackState::NoRecordedAudio:
      return "This recording has no microphone or system audio. Add background music below.";
    case AudioTrackState::FollowsVideo:
      return "Audio follows the video clips. Click or drag a clip on the audio track to edit it separately: split, "
             "move, trim or mute.";
    case AudioTrackState::EditedSeparately:
      return "The audio track is edited separately from the video: select a clip to split (S), move, trim or mute "
             "it.";
  }
  return {};
}

std::optional<project::MusicClip> selected_music_part(const EditorState& editor) {
  if (!editor.selected_music_clip) return std::nullopt;
  for (project::MusicClip& clip : music_clips(editor)) {
    if (clip.id == *editor.selected_music_clip) return std::move(clip);
  }
  return std::nullopt;
}

std::optional<std::string> current_track_name(const EditorState& editor,
                                              const std::optional<project::MusicClip>& part) {
  if (part) return part->fileName;
  return audio_of(editor).backgroundAudioFileName;
}

bool is_builtin_track(std::span<const std::string> builtins, std::string_view name) {
  const std::string base = session::asset_base_name(name);
  return std::any_of(builtins.begin(), builtins.end(),
                     [&](const std::string& builtin) { return session::asset_base_name(builtin) == base; });
}

std::string music_part_time(double ms) { return core::format_minutes_seconds(ms, 1); }

std::string selected_part_hint(const project::MusicClip& part) {
  return "Changes apply to the music part at " + music_part_time(part.outputStartMs) + " \xE2\x80\x93 " +
         music_part_time(part.outputStartMs + part.durationMs) + " only.";
}

std::string minutes_seconds_text(std::uint64_t seconds) { return fmt::format("{}:{:02}", seconds / 60, seconds % 60); }

std::string music_toast_time(double ms) {
  const double seconds = std::floor(ms / 1000);
  return minutes_seconds_text(seconds > 0 && std::isfinite(seconds) ? static_cast<std::uint64_t>(seconds) : 0);
}

std::vector<std::string> music_categories(std::span<const std::string> builtins) {
  std::vector<std::string> out;
  for (const std::string& name : builtins) {
    std::string category = name.substr(0, name.find('/'));
    if (out.empty() || out.back() != category) out.push_back(std::move(category));
  }
  return out;
}

std::string music_category_title(std::string_view category) { return library::upper_case_first(category); }

bool music_category_holds(std::span<const std::string> builtins, std::string_view category,
                          const std::optional<std::string>& current) {
  if (!current) return false;
  const std::string base = session::asset_base_name(*current);
  const std::string folder = std::string(category) + "/";
  return std::any_of(builtins.begin(), builtins.end(), [&](const std::string& name) {
    return name.starts_with(folder) && session::asset_base_name(name) == base;
  });
}

std::string favorites_tab_label(std::size_t favorites) {
  if (favorites == 0) return "Favorites";
  return "Favorites (" + std::to_string(favorites) + ")";
}

std::optional<library::Credit> current_track_credit(const fs::path& assets, std::string_view name) {
  if (!core::join_confined(assets, name)) return std::nullopt;
  return library::read_track_credit(assets, name);
}

bool credit_is_noncommercial(const library::Credit& credit) {
  const std::optional<std::string> code = library::cc_licence_code(credit.licenseUrl);
  if (!code) return false;
  std::string_view rest = *code;
  for (;;) {
    const std::size_t dash = rest.find('-');
    if (rest.substr(0, dash) == "nc") return true;
    if (dash == std::string_view::npos) return false;
    rest.remove_prefix(dash + 1);
  }
}

bool choose_background_track(EditorState& editor, const std::optional<std::string>& part_id, const std::string& name) {
  if (part_id) {
    const std::vector<project::MusicClip> clips = music_clips(editor);
    if (std::none_of(clips.begin(), clips.end(), [&](const project::MusicClip& c) { return c.id == *part_id; })) {
      return false;
    }
    push_undo_step(editor);
    store_part_change(editor, *part_id, [&](project::MusicClip& part) {
      part.fileName = name;
      part.muted = false;
    });
    editor_after_edit(editor);
  } else {
    undoable_edit(editor, [&] {
      project::AudioConfig& audio = audio_of(editor);
      audio.backgroundAudioFileName = name;
      audio.muteBackgroundAudio = false;
      if (audio.backgroundAudioVolume < 0.2) audio.backgroundAudioVolume = 0.3;
      change_stored_parts(editor, [](project::MusicClip& clip) { clip.fileName.reset(); });
    });
  }
  decode_sound(editor);
  std::string toast = "Background music: " + session::asset_display_title(name);
  if (const std::optional<double> moved = playhead_for_music(editor)) {
    editor.playing = false;
    editor.playhead_ms = *moved;
    audio::player_seek(editor.audio, *moved, false);
    toast += " (its clip starts at " + music_toast_time(*moved) + ")";
  }
  play_from_playhead(editor);
  show_notice(editor, std::move(toast));
  return true;
}

void clear_background_choice(EditorState& editor, bool with_part) {
  if (with_part) {
    delete_selection(editor);
  } else {
    remove_background_music(editor);
  }
}

void set_background_muted(EditorState& editor, bool muted) {
  undoable_edit(editor, [&] {
    audio_of(editor).muteBackgroundAudio = muted;
    change_stored_parts(editor, [](project::MusicClip& clip) { clip.muted = false; });
  });
}

void write_background_volume(EditorState& editor, double volume) {
  audio_of(editor).backgroundAudioVolume = volume;
  change_stored_parts(editor, [](project::MusicClip& clip) { clip.volume.reset(); });
}

void set_part_muted(EditorState& editor, std::string_view part_id, bool muted) {
  const std::optional<project::MusicClip> part = selected_music_part(editor);
  if (!part || part->id != part_id) return;
  push_undo_step(editor);
  store_part_change(editor, part_id, [&](project::MusicClip& clip) { clip.muted = muted; });
  editor_after_edit(editor);
}

double part_volume_shown(const EditorState& editor, const project::MusicClip& part) {
  return part.volume.value_or(audio_of(editor).backgroundAudioVolume);
}

bool write_part_volume(EditorState& editor, std::string_view part_id, double volume) {
  return store_part_change(editor, part_id, [&](project::MusicClip& clip) { clip.volume = volume; });
}

std::string not_playable_audio_text(const std::filesystem::path& file) {
  return "“" + core::path_display(file.filename()) +
         "” cannot be used as background audio: it is not a sound file Kestrova can play. Pick another file.";
}

std::optional<std::string> add_background_audio_file(EditorState& editor, platform::Dialogs& dialogs) {
  auto picked = dialogs.pick_file({"", std::nullopt, {{"Audio", {"mp3", "m4a", "wav", "aac", "mp4"}}}});
  if (!picked) {
    log()->warn("no audio dialog: {}", picked.error().text());
    return std::nullopt;
  }
  if (!*picked) return std::nullopt;
  // Checked as it comes in: a file that cannot be played would make every
  // export fail from then on.
  if (auto playable = media::check_playable_audio(**picked); !playable) {
    log()->warn("the chosen audio {} is refused: {}", core::path_display(**picked), playable.error());
    show_notice(editor, not_playable_audio_text(**picked));
    return std::nullopt;
  }
  auto copied = copy_into_assets(editor.package_path(), **picked);
  if (!copied) {
    log()->warn("the chosen audio was not copied: {}", copied.error().text());
    return std::nullopt;
  }
  return std::move(*copied);
}

void toggle_current_favorite(EditorState& editor, const std::string& name, bool add) {
  MusicPanelState& panel = editor.music_panel;
  const std::vector<library::Track> known = collect_library_tracks(panel.results, panel.library.library.recent);
  auto result = library::add_music_favorite(panel.library.library, editor.package_path() / "assets", name, known, add);
  if (!result) {
    panel.list_error = result.error().text();
    show_notice(editor, result.error().text());
    return;
  }
  panel.list_error.reset();
}

}  // namespace kr::app
