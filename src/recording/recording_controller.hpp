#pragma once
// The recording controller: owns one recording from the start of its workers
// to its completion, cancelling or drop. It prepares the recording folder and
// its log, plans the display, starts the capture workers (input with the
// cursor, microphone, system sound, camera, display) in that order, divides
// the recording into sessions (every pause ends one, every resume begins the
// next), rewrites `metadata.json` as "partial" after every session, and stops
// the workers in a fixed order.
//
// Channels: 1 is the display, the microphone 2, the system sound the next
// number, the camera the number after the audio channels. Session n writes
// its own files, named with n.
//
// The controller belongs to one thread (the recording screen's); its calls
// block that thread while they wait for the workers' replies.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "recording/audio_recorders.hpp"
#include "recording/camera_capture.hpp"
#include "recording/camera_repeater.hpp"
#include "recording/capture_targets.hpp"
#include "recording/cursor_recorder.hpp"
#include "recording/display_recorder.hpp"
#include "recording/input_recorder.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// Where the workers find the machine; `system()` gives its own. They must
// outlive every controller made with them.
struct RecorderServices {
  DisplayCaptureServices display;
  AudioServices audio;
  InputServices input;
  CursorServices cursor;

  static RecorderServices system();
};

// The state of a recording as the recording screen sees it.
struct RecorderState {
  enum class Kind { Recording, Paused, Finished, Cancelled, Failed };
  Kind kind = Kind::Paused;
  std::string failure;  // the error's display text, for Failed

  static RecorderState failed(std::string text) { return {Kind::Failed, std::move(text)}; }
  friend bool operator==(const RecorderState&, const RecorderState&) = default;
};

// The session that runs, on both clocks, with its media's time 0 (the
// screen's first grab).
struct ActiveSession {
  std::uint64_t index = 0;
  double process_start_ms = 0;
  double unix_start_ms = 0;
  double media_start_ms = 0;
};

// What a completion that went wrong returns: the error and, when the final
// `metadata.json` was written ("complete"), what it holds, so that a
// recording whose worker failed can still become a project.
struct CompletionFailure {
  RecordingError error;
  std::optional<RecordingMetadata> metadata;
  // Said when the video holds less picture than the sessions lasted (an
  // encoder that stopped, a full disk): "The recording holds 6.7 s of
  // picture of the 19.0 s recorded; it ends where its picture ends."
  std::optional<std::string> notice;

  std::string display() const { return notice ? error.display() + ". " + *notice : error.display(); }
};

// How much shorter than its session a session's picture may be before the
// session is ended where its picture ends.
inline constexpr double kPictureShortfallToleranceMs = 250;

// The length of the picture a finished HLS playlist lists (the sum of its
// segments' lengths); none when it cannot be read.
std::optional<double> playlist_length_ms(const std::filesystem::path& playlist);

class RecordingController;

// Prepares the folder and the log, starts every worker and the first
// session: `open_recording`, `attach_camera` and `start_session` in one.
// `camera` is a camera opened in advance (for the camera bubble); it is used
// when its device name is the configuration's camera and released otherwise.
// Errors before the log exists (fps 0, no ffmpeg, a non-empty output folder,
// the folder or log not made) leave everything as it was; later ones are
// logged as "Start failed: <error>" and the folder is removed.
Result<std::unique_ptr<RecordingController>, RecordingError> start_recording(
    const RecordingConfig& config, std::shared_ptr<CameraRecorder> camera = nullptr,
    const RecorderServices& services = RecorderServices::system());

// The slow part of a start, which a caller runs ahead of the moment the
// recording is to begin (during a countdown): prepares the folder and the
// log and starts every worker but the camera (input with the cursor, whose
// standard pictures are saved beside the first session, the microphone, the
// system sound, the display with its first encoder). `metadata.json` is
// first written by `start_session`, so that a take that never began is not
// taken for a recording cut short. The camera comes with `attach_camera`;
// the recording begins with `start_session`. Errors as for `start_recording`.
Result<std::unique_ptr<RecordingController>, RecordingError> open_recording(
    const RecordingConfig& config, const RecorderServices& services = RecorderServices::system());

// Starts the camera worker of a recording opened by `open_recording` whose
// configuration names a camera, with `camera` when its device name is the
// configuration's camera (else that camera is opened here, which takes a
// while); without a camera in the configuration, or once attached, it does
// nothing and releases `camera`. Errors: those of opening the camera or
// starting its worker; the recording is then as it was.
Result<void, RecordingError> attach_camera(RecordingController& controller, std::shared_ptr<CameraRecorder> camera);

// Starts the encoders of the next session ahead of it (the display's, the
// sound files', the camera's), so that `start_session` has only to take the
// first grab: on a busy computer each takes a while. They wait, holding
// what they are given, until the session begins; the sound held is at most
// `kHeldSoundMs` of the newest. A session prepared already is kept. A worker
// that fails ends the sessions already prepared again.
Result<void, RecordingError> prepare_session(RecordingController& controller);

// Logs "Start failed: <error>" into the recording's log, stops every worker
// and removes the recording folder: the end of a start that failed after
// `open_recording`.
void abandon_start(std::unique_ptr<RecordingController> controller, const RecordingError& error);

// Begins the next session on every worker: input, the audio channels, the
// camera, the display (the encoders prepared by `prepare_session`, else
// started here); then writes it into the metadata as unfinished, so that a
// recording cut short can be recovered. The session's time is taken after
// the audio writers have begun and before the camera and display. The
// screen's first grab comes 60 ms to several hundred after that; it is the
// session's media time 0: the sound files and the camera video are lined up
// with it, and every recorder's session in the metadata starts there (the
// camera's later when its first frame came later), so that picture, sound
// and cursor play where they were captured. A worker that fails ends the
// ones already begun, in reverse order, so none keeps writing; the state is
// then unchanged.
Result<void, RecordingError> start_session(RecordingController& controller);

// Ends the running session (audio, input, camera, display) and rewrites the
// metadata as "partial"; without a running session it does nothing. A
// session whose encoder failed and whose video holds less picture than the
// session lasted (by more than `kPictureShortfallToleranceMs`, as its
// playlist lists it) ends where its picture ends, so that the project's
// length is its picture's. Every
// worker that fails is logged as "<kind>: <error>"; the first error is
// returned and becomes the `Failed` state.
Result<void, RecordingError> end_session(RecordingController& controller);

// A pause: ends the running session as `end_session` does, then starts the
// next session's screen encoder (`prepare_display_session`), so that a
// resume finds it started up. A failure to start it is left to the resume,
// which reports it.
Result<void, RecordingError> pause_session(RecordingController& controller);

// Stops every worker and waits for its threads: display, cursor, input,
// microphone, system sound, camera.
void stop_all_workers(RecordingController& controller);

// The recorded time at process time `now_ms`: the finished sessions' lengths
// and, when one runs, its time so far. Pauses do not count.
double recorded_time_ms(const std::vector<SessionRecord>& sessions, const std::optional<ActiveSession>& running,
                        double now_ms);

// Appends a chapter marker at the recorded time so far (pauses excluded), on
// the screen's time line: the time of the picture it marks.
void add_recording_marker(RecordingController& controller);
std::vector<double> recording_markers(const RecordingController& controller);

// `Failed` with the display recorder's failure text whenever it holds one
// (a grabber that died is noticed here), otherwise the state.
RecorderState recorder_status(const RecordingController& controller);

// Ends the running session, stops every worker and removes the recording
// folder. Never fails.
void cancel_recording(std::unique_ptr<RecordingController> controller);

// Ends a running session, stops every worker and writes `metadata.json` as
// "complete". Errors by priority: the metadata write (no metadata then);
// the error of ending the session; Capture with the display recorder's
// failure text; Capture "the video holds less picture than the recording
// lasted" for sessions ended where their picture ends. The last three come
// with the metadata written, and with the `notice` when a session was
// shortened.
Result<RecordingMetadata, CompletionFailure> complete_recording(std::unique_ptr<RecordingController> controller);

// The shortest decimal of `value` that reads back to it, without exponent,
// and without a fraction for a whole number (2500.0 gives "2500").
std::string plain_number(double value);

class RecordingController {
 public:
  RecordingController(const RecordingController&) = delete;
  RecordingController& operator=(const RecordingController&) = delete;
  // Ends the running session and stops every worker unless the recording
  // was completed or cancelled.
  ~RecordingController();

  const std::filesystem::path& output_folder() const { return config_.output_dir; }
  const RecordingDescription& description() const { return description_; }
  const std::optional<ActiveSession>& running_session() const { return running_; }
  const RecorderState& state() const { return state_; }
  const RecorderLog& log() const { return log_; }
  const DisplayRecorder& display() const { return *display_; }
  // The microphone's latest peak amplitude (0..1); none without one.
  std::optional<float> microphone_level() const {
    if (!microphone_) return std::nullopt;
    return microphone_->level->load(std::memory_order_relaxed);
  }

 private:
  RecordingController() = default;

  friend Result<std::unique_ptr<RecordingController>, RecordingError> open_recording(const RecordingConfig&,
                                                                                    const RecorderServices&);
  friend Result<void, RecordingError> attach_camera(RecordingController&, std::shared_ptr<CameraRecorder>);
  friend Result<void, RecordingError> prepare_session(RecordingController&);
  friend void abandon_start(std::unique_ptr<RecordingController>, const RecordingError&);
  friend Result<void, RecordingError> start_session(RecordingController&);
  friend Result<void, RecordingError> end_session(RecordingController&);
  friend Result<void, RecordingError> pause_session(RecordingController&);
  friend void stop_all_workers(RecordingController&);
  friend void add_recording_marker(RecordingController&);
  friend std::vector<double> recording_markers(const RecordingController&);
  friend RecorderState recorder_status(const RecordingController&);
  friend void cancel_recording(std::unique_ptr<RecordingController>);
  friend Result<RecordingMetadata, CompletionFailure> complete_recording(std::unique_ptr<RecordingController>);

  RecordingConfig config_;
  DisplayPlan plan_;
  RecordingDescription description_;
  RecorderLog log_;
  std::optional<InputRecorder> input_;
  std::optional<CursorRecorder> cursor_;
  std::optional<MicrophoneRecorder> microphone_;
  std::optional<SystemAudioRecorder> system_audio_;
  std::optional<CameraRepeater> camera_;
  std::unique_ptr<DisplayRecorder> display_;
  std::optional<ActiveSession> running_;
  // The next session's workers that `prepare_session` has begun.
  struct PreparedSession {
    std::uint64_t index = 0;
    std::vector<const AudioWriterSender*> audio;
    bool camera = false;
  };
  std::optional<PreparedSession> prepared_;
  std::vector<double> markers_;
  RecorderState state_;
  bool stopped_ = false;
  double recorded_ms_ = 0;  // the sessions' lengths before any ended at its picture
  bool picture_short_ = false;
};

}  // namespace kr::recording
