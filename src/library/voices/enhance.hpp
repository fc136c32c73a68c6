#pragma once
// Voice-over enhancement: a recorded take cleaned up (background noise, echo
// and hum taken out) or re-voiced in a cloud voice or the studio voice by the
// backend function "voice-enhance".
//
// The job reads the take at 44100 Hz mono, cuts a take longer than 48 s into
// pieces at the quietest 50 ms between 28 and 40 s into each piece, sends the
// pieces one after the other as 16-bit WAV, fits each answer to the exact
// length of the piece sent (cut or padded with silence), joins them with
// 220-sample fades at the seams and writes a new take beside the recorded one
// in the package's `voiceovers` folder, under a free name (never over an
// existing file). The take's captions are copied to the new take. The job
// never changes the project and never removes a take: the editor applies the
// `Done` message, keeping the recorded file as the voice-over's original.
// A package that went while the job ran stays gone: the job then fails with
// "the project folder no longer exists" (project/package_folder.hpp) and
// writes nothing.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "library/voices/voice_backend.hpp"

namespace kr::library {

inline constexpr std::uint32_t kEnhanceSampleRate = 44100;
// A remainder of at most this many samples (48 s) is one piece.
inline constexpr std::size_t kEnhanceLongestPiece = 2'116'800;
// The cut is searched between these offsets (28 s, 40 s) into a piece...
inline constexpr std::size_t kEnhanceSearchStart = 1'234'800;
inline constexpr std::size_t kEnhanceSearchEnd = 1'764'000;
// ...and never later than this (8 s) before the end of the take.
inline constexpr std::size_t kEnhanceTailKeep = 352'800;
// Windows of 50 ms, one every 1103 samples; the cut lies 1102 samples into
// the chosen one.
inline constexpr std::size_t kEnhanceWindow = 2'205;
inline constexpr std::size_t kEnhanceWindowStep = 1'103;
inline constexpr std::size_t kEnhanceCutOffset = 1'102;
inline constexpr std::size_t kEnhanceFade = 220;

// One piece of a take: samples [start, end).
struct EnhancePiece {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const EnhancePiece&, const EnhancePiece&) = default;
};

// The pieces of a take of `samples`, in order, covering it without gaps.
// Each cut lies in the first window of least energy (sum of squares); every
// piece but the last is about 28 to 40 s long, the last 8 to 48 s. An empty
// take has no pieces.
std::vector<EnhancePiece> plan_enhance_chunks(std::span<const float> samples);

// Cuts `samples` to `length`, or pads them with zeros to it.
void fit_to_length(std::vector<float>& samples, std::size_t length);

// Linear fades of min(220, length) samples at a piece's seams: a fade-in from
// silence unless it is the first piece, a fade-out to silence unless it is
// the last. A one-piece take gets none.
void apply_seam_fades(std::span<float> piece, bool first, bool last);

// The voice in new take names: "clean" without a voice, else the id with
// every leading "el_" removed ("eric", "my_voice").
std::string enhance_file_label(const std::optional<std::string>& voice);

// The stem of a new take: "<stem of source_file>-<label>-<%Y%m%d-%H%M%S of
// local_time>". The source's stem is its name without its last extension
// (the whole name when it has none), "voiceover" when nothing is left or the
// name is not valid UTF-8.
std::string enhanced_take_stem(std::string_view source_file, std::string_view label, const std::tm& local_time);

// Writes `samples` as a 44100 Hz WAV take in `folder` under the first free
// name of "<stem>.wav", "<stem> 2.wav", ... and returns that name. The file
// is written under a temporary name and moved to the free name only if
// nothing has taken it meanwhile: no existing file is ever replaced. Error:
// "could not write <path>: <reason>".
Result<std::string> write_enhanced_take(const std::filesystem::path& folder, const std::string& stem,
                                        std::span<const float> samples);

struct EnhanceProgress {
  std::size_t done = 0;   // pieces finished: the index of the piece about to be sent
  std::size_t total = 0;  // pieces in all
};
struct EnhanceFailed {
  std::string message;  // exactly "cancelled" for a cancelled job
};
struct EnhanceDone {
  std::string voice_over_file;  // the voice-over's file when the job started
  std::string new_file;         // the new take's name in `voiceovers`
  std::string label;            // the voice id as chosen, or "clean"
};
// Zero or more Progress, then exactly one Failed or Done.
using EnhanceMessage = std::variant<EnhanceProgress, EnhanceFailed, EnhanceDone>;

inline constexpr std::string_view kEnhanceCancelled = "cancelled";

struct EnhanceJob {
  core::Sender<EnhanceMessage> sender;
  std::filesystem::path package_folder;
  // The take that is sent, a name in `voiceovers`: the voice-over's original
  // recording (its `krOriginal`, else its `fileName`).
  std::string source_file;
  // The voice-over's `fileName` now, which names it when the result comes.
  std::string voice_over_file;
  // None: Clean up. Else Re-voice in this cloud voice ("el_eric", ...;
  // "el_my_voice" is the studio voice).
  std::optional<std::string> voice;
  // Read before each piece and before writing.
  core::CancelFlag cancel;
};

// The whole work of one job, on the calling thread. A message the editor no
// longer receives is dropped and the job carries on.
void voice_enhance(EnhanceJob job, const VoiceBackend& backend = process_voice_backend());

// A running job as the editor holds it.
struct EnhanceHandle {
  core::Receiver<EnhanceMessage> messages;
  core::CancelFlag cancel;
};

// Starts `voice_enhance` on a thread of its own.
EnhanceHandle spawn_voice_enhance(std::filesystem::path package_folder, std::string source_file,
                                  std::string voice_over_file, std::optional<std::string> voice,
                                  const VoiceBackend& backend = process_voice_backend());

}  // namespace kr::library
