#pragma once
// The editor's one narration job slot: the background jobs of the narration
// panel (reading a script into takes, speaking a voice preview, downloading
// the local voice model) report over one channel of `NarrationMessage`s,
// which the editor drains once per frame with `poll_narration_job`.
//
// The slot holds at most one job. A starter puts the receiving end and the
// cancel flag into the slot with `begin_narration_job` and hands the sending
// end to its thread; the job ends with exactly one final message (`Failed`,
// `Done`, `Preview` or `Takes`). A job whose thread ends without a final
// message (every sender dropped) ends with the error "the narration job
// stopped unexpectedly", so the slot never stays busy for ever.
//
// Preview speech plays on the default speaker through a stream of its own,
// independent of the editor's speaker stream; the poll closes it once the
// preview has played to its end.
//
// Everything here runs on the GUI thread, apart from the preview stream's
// data callback (`fill_preview_buffer`), which runs on the audio layer's
// thread and shares only the immutable samples and the done flag.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "platform/audio_output.hpp"
#include "speech/model_store.hpp"
#include "speech/speech_audio.hpp"

namespace kr::library {

// One take to read, as the narration panel builds it.
struct NarrationRequest {
  std::string text;
  // A cloud voice ("el_..."), an own voice ("my_voice", "my_voice:<key>") or
  // a local stock voice ("af_heart", ...).
  std::string voice;
  // A narration language code ("de") for cloud voices; none when none is
  // given.
  std::optional<std::string> language;
  // The id of the voice-over whose take this request reads again; none for a
  // new take.
  std::optional<std::string> replaces;
  double speed = 1.0;     // 1 = normal
  double start_ms = 0.0;  // source time at which the take starts
};

// One finished take of a reading job, in the order of the requests. The
// editor adds it as a voice-over (or gives its file to the voice-over named
// by `replaces`).
struct NarrationTake {
  std::string file_name;  // in the package's `voiceovers` folder
  double duration_ms = 0.0;
  std::string text;
  std::string voice;
  std::optional<std::string> replaces;
  double start_ms = 0.0;
};

// How far a speech model download is: bytes done over all files of the set
// and their total.
using NarrationProgress = speech::DownloadProgress;

// The messages of a narration job. Zero or more `Progress`, then exactly one
// of the others.
struct NarrationFailed {
  std::string message;  // exactly "cancelled" for a job the user cancelled
};
struct NarrationDone {};
struct NarrationPreview {
  std::vector<float> samples;  // mono, 24000 Hz
  std::vector<speech::WordTiming> words;
};
struct NarrationTakes {
  std::vector<NarrationTake> takes;
};
using NarrationMessage =
    std::variant<NarrationProgress, NarrationFailed, NarrationDone, NarrationPreview, NarrationTakes>;

inline constexpr std::string_view kNarrationCancelled = "cancelled";
inline constexpr std::string_view kNarrationJobStopped = "the narration job stopped unexpectedly";
inline constexpr std::string_view kNoSpeaker = "no speaker or headphones";
inline constexpr std::string_view kPreviewFailedPrefix = "Could not play the preview: ";

// What the running job does; the narration panel words its status line after
// it.
enum class NarrationActivity { ModelDownload, Preview, Reading };

// The narration job slot of the editor state.
struct NarrationJob {
  // Present while a job runs; dropped (with `cancel`) when it ends.
  std::optional<core::Receiver<NarrationMessage>> receiver;
  std::optional<core::CancelFlag> cancel;
  // The latest progress of the running job; cleared when it ends.
  std::optional<NarrationProgress> progress;
  // The take a single-request reading replaces; cleared when the job ends.
  std::optional<std::string> busy_take_id;
  // The last error to show: replaced by each new error, cleared only by the
  // start of the next job.
  std::optional<std::string> error;

  // Set by the starter for the panel; the poll leaves them as they are.
  NarrationActivity activity = NarrationActivity::Reading;
  std::size_t take_count = 0;
  bool all_cloud = false;

  // The preview that is playing, and the flag its data callback sets once
  // the preview has played to its end.
  std::unique_ptr<platform::AudioStream> preview_stream;
  std::shared_ptr<std::atomic<bool>> preview_done;
};

// True while a job of any kind occupies the slot.
inline bool narration_job_running(const NarrationJob& job) { return job.receiver.has_value(); }

// The thread's ends of a job put into the slot.
struct NarrationJobStart {
  core::Sender<NarrationMessage> sender;
  core::CancelFlag cancel;
};

// Puts a new job into the slot: a new channel and cancel flag, `activity`,
// `take_count` 0, `all_cloud` false, no progress, no busy take, no error.
// Returns the ends for the job's thread. The slot must be free
// (`narration_job_running` false); a running job's receiver would be dropped.
NarrationJobStart begin_narration_job(NarrationJob& job, NarrationActivity activity);

// Asks the running job, if any, to stop; it ends with "cancelled".
void cancel_narration_job(NarrationJob& job);

// Drains the slot's channel without blocking, once per GUI frame:
// `Progress` becomes `progress`; `Failed` becomes `error` (the text
// "cancelled" ends the job silently); `Preview` plays its samples on
// `speaker` (a failure becomes `error`, "Could not play the preview: " and
// the cause); `Takes` is returned (a second one in the same call replaces the
// first). A final message, or a channel closed without one (the error "the
// narration job stopped unexpectedly"), ends the job: receiver and cancel
// flag dropped, progress and busy take cleared. Then a preview stream whose
// preview has played to its end is closed. Never blocks.
std::optional<std::vector<NarrationTake>> poll_narration_job(
    NarrationJob& job, const platform::AudioOutputService& speaker = platform::system_audio_output());

// Plays `samples` (mono, 24000 Hz) on the default output device of
// `speaker` in a stream of its own at the device's rate and channel count,
// cutting off a preview still playing. Errors (nothing plays then): "no
// speaker or headphones" when there is no default device, else the audio
// layer's text. `poll_narration_job` runs it for `Preview` messages.
Result<void> play_narration_preview(NarrationJob& job, std::vector<float> samples,
                                    const platform::AudioOutputService& speaker);

// The state of a playing preview, owned by its stream's data callback.
struct PreviewPlayback {
  std::shared_ptr<const std::vector<float>> samples;
  // Read position in samples of the 24 kHz signal.
  double position = 0.0;
  // 24000 divided by the device's sample rate.
  double step = 1.0;
  // The device's channel count, at least 1: the samples of one frame.
  std::size_t chunk = 1;
  std::shared_ptr<std::atomic<bool>> done;
};

// Sets up the playback of `samples` on a device of `sample_rate` and
// `channels`, with a new done flag.
PreviewPlayback preview_playback(std::shared_ptr<const std::vector<float>> samples, std::uint32_t sample_rate,
                                 std::uint16_t channels);

// The preview stream's data callback: fills every sample of the interleaved
// `buffer`, frame by frame, with the preview resampled linearly to the
// device's rate (the same value on every channel of a frame), and silence
// once the preview has played, setting its done flag. The integer form
// writes value x 32767, limited to the 16-bit range, truncated toward zero.
void fill_preview_buffer(PreviewPlayback& playback, std::span<float> buffer);
void fill_preview_buffer(PreviewPlayback& playback, std::span<std::int16_t> buffer);

}  // namespace kr::library
