#pragma once
// The editor's audio player: one record, shared under one mutex, that holds
// everything the open project can sound with (the recording's microphone and
// system-sound clips, the voice-over takes and the music clips) placed on the
// output timeline, the decoded audio of each, and the playhead.
//
// Three kinds of user share it: the editor on the GUI thread, which rebuilds
// the placements after every edit (`audio_sync_with_project`, with the decoders) and drives
// play, pause and seek; the decoder threads (audio/audio_decoders.hpp),
// which put decoded audio into its caches; and the speaker stream's data
// callback (audio/audio_mixer.hpp), which mixes it at the playhead. Every
// holder of the mutex keeps it only for in-memory work.
//
// Everything the player plays is decoded to 48,000 Hz stereo, the speaker
// stream's format. The playhead is kept as a count of output frames at that
// rate, so that playing never drifts, repeats or skips a sample; milliseconds
// are derived from it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/track_samples.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "media/audio.hpp"
#include "platform/audio_streams.hpp"
#include "project/document/project.hpp"
#include "project/timeline/music_clip.hpp"
#include "session/sources.hpp"

namespace kr::session {
struct EditSession;
}

namespace kr::audio {

using media::DecodedAudio;
using project::AudioTrackKind;
using PlayerClock = std::chrono::steady_clock;

// The format of everything the player decodes and the speaker stream plays.
inline constexpr std::uint32_t kPlaybackRate = 48000;
inline constexpr std::uint16_t kPlaybackChannels = 2;

// How often the editor repaints while decodes are pending.
inline constexpr std::chrono::milliseconds kDecodeRepaintInterval{100};

// Output milliseconds of `frames` output frames.
double playback_frames_ms(std::uint64_t frames);
// The output frame nearest to `ms`; 0 for negative or NaN times, saturating
// far beyond the end.
std::uint64_t playback_ms_frames(double ms);

// One copy of a recording audio file, decoded with one boost. The player's
// own decoder keeps its samples in a scratch file (audio/track_samples.hpp).
struct DecodedTrack {
  TrackSamples audio;
  double boost_db = 0;  // the boost the copy was decoded with
  AudioTrackKind kind = AudioTrackKind::Microphone;
  // The stretch of source time the file holds, its own time 0 at
  // `start_ms`: a paused recording's second file plays only after the pause.
  double start_ms = 0;
  double end_ms = std::numeric_limits<double>::infinity();
};

// The waveform of a recording file as the package's cache kept it, found by
// a reload before the file is decoded; shown until the decoded tracks come.
struct CachedTrackPeaks {
  AudioTrackKind kind = AudioTrackKind::Microphone;
  double start_ms = 0;  // as `DecodedTrack`
  double end_ms = std::numeric_limits<double>::infinity();
  std::shared_ptr<const PeakPyramid> peaks;
};

// A voice-over take on the output timeline with the key its decoded audio
// is cached under (`voice_over_key`).
struct PlayerVoiceOver {
  engine::VoiceOverPlacement placement;
  std::string key;
};

// A music clip made ready for the mixer.
struct MusicPlacement {
  project::MusicClip clip;
  std::string file_name;  // the clip's own file, else the project's background file
  double fade_in_ms = 0;  // the fades that play (project::music_clip_fades)
  double fade_out_ms = 0;
  // 0 when the clip or all background audio is muted; else the clip's own
  // volume, else the project's background volume.
  float gain = 0;
};

// The shared state. Read and written only under `SharedAudioPlayer::mutex`.
struct AudioPlayer {
  bool playing = false;
  // The output frame the mixer renders next; see `position_ms`.
  std::uint64_t position_frames = 0;
  // When the latest mixer buffer started while playing, and the position
  // then: the editor shows the playhead between buffers from them.
  std::optional<PlayerClock::time_point> play_anchor;
  double anchor_position_ms = 0;
  // The output end of the last timeline segment; 0 without segments.
  double duration_ms = 0;
  // Master gain: 0 while a voice-over take records under the timeline.
  float volume = 1;

  std::vector<engine::AudioClipPlacement> clips;
  std::vector<PlayerVoiceOver> voice_overs;
  std::vector<MusicPlacement> music;

  // The recording's audio files, each once per boost level in use.
  std::vector<DecodedTrack> tracks;
  // The waveforms the latest reload found in the package's cache (replaced
  // when it starts its decode).
  std::vector<CachedTrackPeaks> cached_peaks;
  // Decoded music files by file name; never emptied while the editor is open.
  std::map<std::string, DecodedAudio, std::less<>> music_cache;
  // Decoded voice-over files by key; emptied when `voice_over_preset` changes.
  std::map<std::string, DecodedAudio, std::less<>> voice_over_cache;
  // The microphone preset the voice-over cache was decoded with.
  std::optional<std::string> voice_over_preset;

  // The playhead in output milliseconds.
  double position_ms() const { return playback_frames_ms(position_frames); }
  // Moves the playhead to `ms` (the nearest frame) and clears the anchor.
  void seek(double ms);
  // True when any decoded audio is in (tracks or either cache).
  bool holds_decoded_audio() const;
};

struct SharedAudioPlayer {
  std::mutex mutex;
  AudioPlayer state;
};

// Decodes one file to float samples at a rate and channel count through an
// optional ffmpeg filter: `media::decode_audio` unless a test stands in.
using AudioDecodeFunction = std::function<Result<DecodedAudio, media::MediaError>(
    const std::filesystem::path& path, std::uint32_t rate, std::uint16_t channels,
    const std::optional<std::string>& filter)>;

// The counters the decoders keep beside the player; atomics used without
// the player's mutex.
struct AudioCounters {
  // Moves whenever the decoded audio may have changed: at each full reload
  // and when a decoder finishes. Waveform views redraw when it differs.
  std::atomic<std::uint64_t> audio_revision{0};
  // Raised by every full reload; a recorded-track decoder installs its
  // result only while it still holds the value it was given.
  std::atomic<std::uint64_t> track_generation{0};
  // Decoder threads started and not finished.
  std::atomic<std::uint32_t> pending_decodes{0};
};

// The editor's audio member, made when a project opens in the editor.
struct EditorAudio {
  std::shared_ptr<SharedAudioPlayer> player = std::make_shared<SharedAudioPlayer>();
  std::shared_ptr<AudioCounters> counters = std::make_shared<AudioCounters>();
  AudioDecodeFunction decode;  // media::decode_audio when empty
  // The speaker stream playing `player` (audio/audio_mixer.hpp); null when
  // no speaker could be opened. Declared last, so that it stops first.
  std::unique_ptr<platform::AudioStream> stream;
};

// What the player reads of an open project: the project, its timeline, the
// recording's audio files and how file names of takes and music resolve.
// Points into its source, which must outlive it.
struct AudioProjectView {
  const project::Project* project = nullptr;
  const engine::SegmentList* segments = nullptr;
  // The recording's sound files, each placed at its session's stretch of
  // source time.
  std::vector<session::AudioPiece> microphone_pieces;
  std::vector<session::AudioPiece> system_audio_pieces;
  std::filesystem::path package_path;
  // A take's file in the package ("voiceovers"); none for a name that is no
  // plain file name. Does not look at the disk.
  std::function<std::optional<std::filesystem::path>(std::string_view)> voice_over_path;
  // A music file by name (the package's assets, then shipped music); none
  // when it is not found.
  std::function<std::optional<std::filesystem::path>(std::string_view)> music_path;
};

// The view of an open edit session.
AudioProjectView audio_project_view(const session::EditSession& session);

// The track kinds the recording has files of: microphone, then system audio.
std::vector<AudioTrackKind> requested_track_kinds(const AudioProjectView& view);

// The length in ms of the decoded voice-over file `file_name`, from any of
// its cached copies (the bare name or the name followed by "@..."); none
// while no copy is decoded.
std::optional<double> audio_clip_duration_ms(const AudioPlayer& player, std::string_view file_name);
std::optional<double> audio_clip_duration_ms(SharedAudioPlayer& player, std::string_view file_name);

// ---------------------------------------------------------------------------
// How the editor drives the player (GUI thread).

// Play from `playhead_ms`, or from 0 when the playhead is within 1 ms of the
// output end or past it. Sets the position there, clears the anchor and
// sets `playing`. Returns the playhead playback starts from.
double player_play(SharedAudioPlayer& player, double playhead_ms, double output_end_ms);
// The same on the editor's player; the speaker stream then drops the
// silence it had queued, so the sound starts without waiting behind it.
double player_play(EditorAudio& audio, double playhead_ms, double output_end_ms);
// Clears `playing`.
void player_pause(SharedAudioPlayer& player);
// Moves the position to `playhead_ms` (and clears the anchor); `playing`,
// when given, is set to it.
void player_seek(SharedAudioPlayer& player, double playhead_ms, std::optional<bool> playing = std::nullopt);
// The same on the editor's player; while it plays, the speaker stream drops
// the sound it had queued from the old place.
void player_seek(EditorAudio& audio, double playhead_ms, std::optional<bool> playing = std::nullopt);

// The editor's playhead after one GUI frame of playing.
struct PlayheadStep {
  double playhead_ms = 0;
  bool playing = true;  // false: the editor stops playing
};

// One GUI frame while the editor plays. With a speaker stream and decoded
// audio in the player, the playhead follows the player: the anchor's
// position plus the time since the anchor (never beyond the position) while
// the mixer plays, else the position; the editor stops once the mixer has
// cleared `playing`. Otherwise the playhead moves on by `elapsed_ms` of the
// editor's clock. Either way a playhead at or past `output_end_ms` stops at
// the end and clears `playing`.
PlayheadStep follow_player_playhead(EditorAudio& audio, double playhead_ms, double elapsed_ms,
                                    double output_end_ms, PlayerClock::time_point now);

// True while decoder threads run: the editor then asks for another frame
// within `kDecodeRepaintInterval`.
bool audio_decodes_pending(const EditorAudio& audio);

}  // namespace kr::audio
