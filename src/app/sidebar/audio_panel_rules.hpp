#pragma once
// The Audio tab without drawing: the recorded audio's controls (audio track,
// microphone, system audio) and the background music section (the part the
// edits apply to, the current track, the built-in library's groups, a chosen
// track put into the project with its playhead, toast and playback, mute and
// volume). Every change follows the sidebar's edit rules
// (app/editor/edit_rules.hpp): a switch, choice or button is one undoable
// edit; a slider's writes are made by the caller's gesture. GUI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/music/music_credit.hpp"
#include "platform/dialogs.hpp"
#include "project/timeline/music_clip.hpp"

namespace kr::app {

struct EditorState;

// The microphone audio modes as shown and as stored, in the order shown.
inline constexpr std::array<std::string_view, 3> kMicrophoneModeLabels = {"Standard", "Noise reduction", "Podcast"};
inline constexpr std::array<std::string_view, 3> kMicrophoneModeValues = {"voice", "noise-reduction", "podcast"};
// The mode lit for a stored text: its index, Standard for any other text.
std::size_t microphone_mode_choice(std::string_view stored);

// One undoable edit each, followed by a new decode of the project's sound.
void set_microphone_mode(EditorState& editor, std::size_t index);
void set_microphone_muted(EditorState& editor, bool muted);
void set_system_audio_muted(EditorState& editor, bool muted);

// "Re-link audio to video": clears the selected audio clip, then one
// undoable edit drops the scene's separately edited audio clips.
void relink_audio_to_video(EditorState& editor);

// The hint under "Audio track": about the missing recorded audio, about the
// audio following the video clips, or about the separate audio clips (the
// panel then offers "Re-link audio to video").
enum class AudioTrackState { NoRecordedAudio, FollowsVideo, EditedSeparately };
AudioTrackState audio_track_state(const EditorState& editor);
std::string_view audio_track_hint(AudioTrackState state);

// The music part the section works on: the clip of `project_music_clips`
// whose id is the selected music clip; none without one or when no clip has
// that id.
std::optional<project::MusicClip> selected_music_part(const EditorState& editor);

// The selected part's `fileName` with a part, else the project's
// `backgroundAudioFileName`.
std::optional<std::string> current_track_name(const EditorState& editor,
                                              const std::optional<project::MusicClip>& part);

// Whether `name` is one of the built-in tracks (`builtins`, as
// session::list_background_audio gives them) by asset base name.
bool is_builtin_track(std::span<const std::string> builtins, std::string_view name);

// A part's place in the heading: seconds with two decimals after the whole
// minutes ("1:15.50" for 75,500 ms; below 0 reads 0).
std::string music_part_time(double ms);
// "Changes apply to the music part at 1:15.50 – 2:10.00 only."
std::string selected_part_hint(const project::MusicClip& part);
// Whole seconds as minutes and two-digit seconds ("3:07" for 187).
std::string minutes_seconds_text(std::uint64_t seconds);
// The toast's time: whole minutes and two-digit whole seconds ("1:15").
std::string music_toast_time(double ms);

// The library's groups: the text before the first "/" of each name (the
// whole name without one), repeats that follow each other merged.
std::vector<std::string> music_categories(std::span<const std::string> builtins);
// A group's title: its first character upper-cased ("élan" -> "Élan").
std::string music_category_title(std::string_view category);
// A group opens at first when the current track is one of its tracks.
bool music_category_holds(std::span<const std::string> builtins, std::string_view category,
                          const std::optional<std::string>& current);
// "Favorites", or "Favorites (3)" with three.
std::string favorites_tab_label(std::size_t favorites);

// The credit of the current track from its side file in `assets`; none for
// a name that is no plain file name (nothing outside `assets` is read).
std::optional<library::Credit> current_track_credit(const std::filesystem::path& assets, std::string_view name);
// Whether the credit's licence is a non-commercial one ("nc" among the parts
// of its code).
bool credit_is_noncommercial(const library::Credit& credit);

// Puts the chosen `name` into the project, at most once a frame:
//  - without a part: one undoable edit making it the video's track, not
//    muted, its volume raised to 0.3 when below 0.2, every stored part's own
//    file cleared;
//  - with the part `part_id`: that part's file (and not muted) in the stored
//    list, one undoable edit; no step when no clip has the id.
// Then the sound is decoded anew; the playhead stays inside a music part or
// moves to the next part's start (the first one's when none follows), and
// playback runs from it; the toast names the track and, when the playhead
// moved, "(its clip starts at 1:15)". False when nothing was changed.
bool choose_background_track(EditorState& editor, const std::optional<std::string>& part_id, const std::string& name);

// The "None" row: removes the video's background music, or with a part the
// part (delete_selection); each one undo step.
void clear_background_choice(EditorState& editor, bool with_part);

// "Mute background audio": one undoable edit that also unmutes every stored
// part.
void set_background_muted(EditorState& editor, bool muted);
// A "Background audio volume" value: the project's volume, every stored
// part's own volume cleared. Written in place (the caller's slider gesture).
void write_background_volume(EditorState& editor, double volume);

// "Mute this part": the part's muted flag in the stored list (the list of
// `project_music_clips`, so a project with only the implicit part gets a
// stored list), one undoable edit; no step when no clip has the id.
void set_part_muted(EditorState& editor, std::string_view part_id, bool muted);
// The part's own volume, else the project's.
double part_volume_shown(const EditorState& editor, const project::MusicClip& part);
// A "Volume of this part" value, written in place into the stored list (as
// for muting). False when no clip has the id.
bool write_part_volume(EditorState& editor, std::string_view part_id, double volume);

// The notice of a picked file that `media::check_playable_audio` refuses:
// "“<file name>” cannot be used as background audio: it is not a sound file
// Kestrova can play. Pick another file."
std::string not_playable_audio_text(const std::filesystem::path& file);

// "Add background audio…": the desktop's file dialog for "Audio" (mp3, m4a,
// wav, aac, mp4); the picked file checked (`media::check_playable_audio`),
// then copied into the package's `assets` (`copy_into_assets`). A file that
// cannot be played gives none and the notice `not_playable_audio_text` (the
// tools' words logged); a cancelled dialog or a failed copy gives none and
// shows nothing (logged).
std::optional<std::string> add_background_audio_file(EditorState& editor, platform::Dialogs& dialogs);

// The favourite button on the current track: marks or unmarks it
// (`library::add_music_favorite` with the last search results and the recent
// list as the known tracks); a failure goes into the music panel's status
// line and the toast, success clears the line.
void toggle_current_favorite(EditorState& editor, const std::string& name, bool add);

}  // namespace kr::app
