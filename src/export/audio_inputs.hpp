#pragma once
// The sounds of an export: every audible thing on the output timeline as the
// encoder's audio inputs (media::AudioInput), each with its file, the part to
// play, where it starts, how fast and how loud, and a filter text of its own
// (voice enhancement, loudness boost, music trim and fades). Mixing them is
// the encoder's work.
//
// Pure computation over the session, apart from asking ffprobe for the
// length of music files; it runs on the export and share workers' threads.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/audio_mix.hpp"
#include "media/probe.hpp"
#include "session/edit_session.hpp"

namespace kr::export_ {

// Asks for the media facts of a music file; `media::probe_media` normally.
using MusicProbe = std::function<Result<media::MediaInfo, media::MediaError>(const std::filesystem::path&)>;

// The loudness boost of `boost_db`: "volume=<B with one decimal>dB" and a
// compressor and limiter; none unless the boost is finite and above 0.
std::optional<std::string> boost_filter(double boost_db);

// The music filter of a clip of `length_ms` with fades `fade_in_ms` and
// `fade_out_ms` (each used when above 0), times in seconds with three
// decimals: "atrim=duration=L", then ",afade=t=in:st=0:d=F", then
// ",afade=t=out:st=max(L - G, 0):d=G".
std::string music_filter(double length_ms, double fade_in_ms, double fade_out_ms);

// The audio inputs of the whole project: recorded audio first, then
// voice-overs, then music, each group in its source's order. Nothing fails;
// what cannot be used is left out:
// - recorded audio: the first scene's clips of the microphone and the
//   system sound (a track only when the recording has files for it); a
//   muted clip, one of volume 0 or less, or of 1 ms or less is left out;
//   every other gives one input per session file of its track that holds
//   part of the clip's source range, reading that part from the file and
//   starting where it falls on the output (a paused recording's second
//   file plays only what was recorded after the pause);
// - voice-overs: the first scene's placed takes; a disabled or silent take,
//   and one whose file in the package's voice-over folder is no existing
//   regular file, is left out;
// - music: the project's music clips (or the background audio over the
//   whole video) at their own volume, else the background volume (0 when
//   muted); left out when silent, without a file found in the package, or
//   when no more than 1 ms of it lies before the end of the video. Each
//   distinct file is probed once (`probe`); the clip loops its file from its
//   offset modulo the file's length.
// Names read from the project that leave their folder (a voice-over name
// that is no plain file name, a music name with "..", a root or a drive) are
// left out with a warning.
std::vector<media::AudioInput> export_audio_inputs(const session::EditSession& session, const MusicProbe& probe);
std::vector<media::AudioInput> export_audio_inputs(const session::EditSession& session);

}  // namespace kr::export_
