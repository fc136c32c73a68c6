#pragma once
// The decoders that fill the audio player (audio/audio_player.hpp) with
// decoded audio: music files into `music_cache`, voice-over takes (once per
// boost, with the project's voice preset) into `voice_over_cache`, and the
// recording's audio files (once per boost level in use) into `tracks`.
//
// Each decoder has a starter on the GUI thread, which works out under the
// player's mutex what is missing and resolves files, and one worker thread
// that decodes its jobs one after the other with no lock held and puts each
// result into the player. Boosts and voice presets are ffmpeg filters
// applied while decoding, so the mixer only scales and sums. Failures are
// logged (target "kestrova::audio") and leave that audio out; the next
// starter call tries it again.

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_player.hpp"

namespace kr::audio {

// The key a take's decoded audio is cached under: its file name when its
// boost (clamped to 0..24, not-a-number counting as 0) is 0, else the file
// name, "@", the boost with one decimal and "dB" ("take.wav@6.0dB"; a boost
// of 0.01 gives "@0.0dB").
std::string voice_over_key(std::string_view file_name, double boost_db);

// A take's boost as decoded: clamped to 0..24, 0 when not finite.
double voice_over_decode_boost(double boost_db);

// The boost levels a recording file of `kind` is decoded at: 0, then each
// clip's boost of that kind (muted clips too) in list order unless a level
// within 0.05 dB of it is already listed.
std::vector<double> track_boost_levels(const std::vector<engine::AudioClipPlacement>& clips, AudioTrackKind kind);

// The voice preset of a track kind: the project's microphone preset for the
// microphone, "voice" (no clean-up chain) for system sound.
std::string track_preset(AudioTrackKind kind, const std::string& microphone_preset);

struct MusicJob {
  std::string name;  // the music_cache key
  std::filesystem::path path;
};

struct VoiceOverJob {
  std::string key;
  std::filesystem::path path;
  std::optional<std::string> filter;
  std::string preset;  // the preset the filter was made for
};

struct TrackJob {
  std::filesystem::path path;
  double boost_db = 0;
  AudioTrackKind kind = AudioTrackKind::Microphone;
  std::optional<std::string> filter;
  // The stretch of source time the file holds (see DecodedTrack).
  double start_ms = 0;
  double end_ms = std::numeric_limits<double>::infinity();
  // The package whose "cache" folder keeps the file's waveform, and the
  // cache file's name (`peak_cache_name`); both empty for a copy whose
  // waveform is not shown (one at a boost above the lowest).
  std::filesystem::path package;
  std::string peaks_cache;
};

// How a track job decodes, as the waveform cache's stamp says it: the
// player's rate and channels and the filter text.
std::string track_decoding(const TrackJob& job);

// Rebuilds the clips, voice-overs, music and duration of the player from the
// project (computed before the mutex is taken; the lists are swapped in
// under it), then starts the music and voice-over decoders for whatever is
// not cached. Leaves the tracks, caches, playhead, `playing` and `volume`
// alone. Run on the GUI thread after every edit of the timeline or sound.
void audio_sync_with_project(EditorAudio& audio, const AudioProjectView& view);
void audio_sync_with_project(EditorAudio& audio, const session::EditSession& session);

// Starts the music decoder for the music files of the project that are not
// in `music_cache` (each name once, sorted; names that resolve to no file are
// passed over). Starts no thread when nothing is missing.
void audio_spawn_loader(EditorAudio& audio, const AudioProjectView& view);

// Empties `voice_over_cache` when the microphone preset differs from the one
// it was decoded with, then starts the voice-over decoder for every take of
// the first scene (disabled ones too) whose key is not cached and whose file
// exists. A result is installed only while the preset it was decoded with is
// still the player's, so a decode finishing after a preset change is
// dropped.
void audio_decode_voice_overs(EditorAudio& audio, const AudioProjectView& view);
void audio_decode_voice_overs(EditorAudio& audio, const session::EditSession& session);

// The full reload: raises the track generation and the audio revision, plans
// a track job per recording file and boost level, syncs the player
// (`audio_sync_with_project`, which starts the other two decoders) and
// starts the track decoder, even with no jobs so that `tracks` empties. The
// decoded tracks replace `tracks` only while no newer reload has started.
// The decoder first reads the waveform cache of each job that has one and
// puts what is current into `cached_peaks` (raising the revision and waking
// the GUI); after decoding a job whose cache was missing, stale or torn it
// writes the cache anew (`peak_cache_bytes`, through a temporary file).
void audio_decode_clips(EditorAudio& audio, const AudioProjectView& view);
void audio_decode_clips(EditorAudio& audio, const session::EditSession& session);

// Waits until no decoder thread of the process runs, at most `limit`; true
// when none does. The decoders are detached, so the program and the test
// programs call it before they end: a decode never runs while the process
// tears down its loggers.
bool wait_for_audio_decodes(std::chrono::milliseconds limit);

// The track jobs of a full reload, in order: every microphone file, then
// every system-sound file, each at each of its boost levels.
std::vector<TrackJob> plan_track_jobs(const AudioProjectView& view);

}  // namespace kr::audio
