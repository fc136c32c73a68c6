#pragma once
// Speech audio as every speech engine hands it over, and the helpers the
// engines share: sentence splitting, silence trimming and WAV writing.
// All speech audio is mono at 24000 samples per second.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::speech {

inline constexpr int kSpeechSampleRate = 24000;

// Milliseconds from the first sample to the sample at `index`.
inline double speech_sample_ms(double index) { return index * 1000.0 / kSpeechSampleRate; }

// One spoken word and when it is heard.
struct WordTiming {
  // The word as it stood in the source text (UTF-8), possibly with the
  // punctuation that followed it.
  std::string text;
  // Milliseconds from the first sample of the audio it belongs to.
  double start_ms = 0;
  double end_ms = 0;
};

// Synthesised speech: mono 32-bit float samples at 24000 Hz (nominally -1 to
// 1) and the time of every word, in speaking order.
struct SpeechAudio {
  std::vector<float> samples;
  std::vector<WordTiming> words;
};

// The sentences of `text` in order, each trimmed of white space, none empty.
// A sentence ends after ".", "!" or "?" when the next character is the end,
// white space or a closing double quote (which then starts the next
// sentence), so "2.5", "..." and "?!" never end one early. A line feed
// inside a sentence becomes a space. Ill-formed UTF-8 becomes U+FFFD.
std::vector<std::string> split_into_sentences(std::string_view text);

// The samples of one synthesised piece cut to its speech: 30 ms before the
// first sample louder than 0.001 and up to 60 ms after the last one. The two
// times are milliseconds from the first kept sample to the first and to the
// last loud sample. A piece without any loud sample comes back whole, with
// `speech_start_ms` 0 and `speech_end_ms` at its last sample.
struct TrimmedSpeech {
  std::vector<float> samples;
  double speech_start_ms = 0;
  double speech_end_ms = 0;
};
TrimmedSpeech trim_speech_silence(std::vector<float> samples);

// Speech read piece by piece: every piece is followed by 220 ms of silence,
// every paragraph but the first preceded by 230 ms more, and the loudest
// sample of the whole is brought to 0.89.
inline constexpr std::size_t kPiecePauseSamples = 5280;
inline constexpr std::size_t kParagraphPauseSamples = 5520;
inline constexpr float kSpeechPeak = 0.89f;

// Scales `samples` so that the largest absolute value (NaN passed over)
// becomes 0.89, in 32-bit floats; a peak below 0.000001 counts as 0.000001.
void normalize_speech_peak(std::span<float> samples);

// Appends one piece's kept samples and the pause after it.
void append_speech_piece(SpeechAudio& audio, std::span<const float> kept);

// Speech whose pieces are all appended: without the pause after the last
// piece and normalised. Error: "there is nothing to say in the text" when
// it holds no word.
Result<SpeechAudio> finish_speech_pieces(SpeechAudio audio);

// The most samples a 16-bit mono WAV file holds: its two 32-bit size fields
// count 2 bytes per sample (and 36 more in the first).
inline constexpr std::uint64_t kMonoWavSampleLimit = 2'147'483'629;

// The complete bytes of a 16-bit mono PCM WAV file at `rate` samples per
// second: the canonical 44-byte header, then each sample clamped to [-1, 1],
// times 32767, truncated toward zero (NaN gives 0). `samples` must hold at
// most `kMonoWavSampleLimit` samples.
std::string mono_wav_bytes(std::uint32_t rate, std::span<const float> samples);

// The complete bytes of a 16-bit mono 24000 Hz PCM WAV file of `samples`:
// each sample clamped to [-1, 1], times 32767, truncated toward zero; NaN
// gives 0. Fails when the data would not fit the format's 32-bit sizes.
Result<std::string> speech_wav_bytes(std::span<const float> samples);

// Writes the samples of `audio` (not its words) as a WAV file at `path`,
// replacing any file there. The file is written under a temporary name and
// renamed over `path`, so a failure leaves the old file (or none) in place.
// Errors: "could not write <path>: <the system's reason>".
Result<void> write_speech_wav(const SpeechAudio& audio, const std::filesystem::path& path);
// The same for samples held elsewhere (a reference recording).
Result<void> write_speech_wav(std::span<const float> samples, const std::filesystem::path& path);

}  // namespace kr::speech
