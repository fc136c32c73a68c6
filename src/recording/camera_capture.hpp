#pragma once
// Camera capture: one ffmpeg child reads the camera and writes what it
// delivers, scaled to at most 1280 pixels wide, at 30 frames per second, as
// raw I420 frames in the YUV4MPEG2 format to a pipe; the reader thread
// "kr-camera-reader" parses that stream and keeps the newest frame in a
// shared slot. Nothing is written to disk here: the camera repeater samples
// the slot at a fixed rate and encodes the camera channel, and the camera
// bubble makes a small preview of the newest frame with
// `camera_frame_to_rgba`.
//
// Cameras are V4L2 devices, named by their device path ("/dev/video0" or a
// "/dev/v4l/by-id" link). A camera named `kTestCameraName` (optionally with
// ":<width>x<height>@<rate>") is ffmpeg's test pattern instead, read through
// the lavfi input at its own pace: it lets tests and machines without a
// camera run the whole road (it opens at the reader's third attempt). No
// device listing offers it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

inline constexpr std::string_view kCameraSource = "CameraRecorder";
inline constexpr std::string_view kTestCameraName = "kestrova-test-camera";
// The widest frame the reader child delivers.
inline constexpr std::uint32_t kCameraMaxWidth = 1280;
// The largest side a stream header may announce; larger ones are refused
// before any frame buffer is made.
inline constexpr std::uint32_t kCameraMaxSide = 8192;

// One frame in the I420 layout: the Y plane (width × height bytes, row by
// row), then the U and the V plane (ceil(width / 2) × ceil(height / 2) bytes
// each). Immutable once published, shared by reference between threads.
using CameraFrame = std::shared_ptr<const std::vector<std::byte>>;

// The byte count of one I420 frame of `width` × `height`, in 64 bits so that
// no size a header can announce wraps (1382400 for 1280 × 720).
std::uint64_t i420_frame_size(std::uint32_t width, std::uint32_t height);

// The newest frame of one camera, shared by its reader thread (the only
// writer), the repeater and the preview. Readers hold the lock only to take
// a reference to the frame.
class CameraFrameSlot {
 public:
  CameraFrameSlot(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
  CameraFrameSlot(const CameraFrameSlot&) = delete;
  CameraFrameSlot& operator=(const CameraFrameSlot&) = delete;

  // The stream's size, fixed for the slot's life.
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // The newest frame; null before the first one.
  CameraFrame latest() const;
  // The number of frames published since the slot was made (never reset).
  std::uint64_t frames_received() const { return frames_received_.load(std::memory_order_acquire); }

  // Makes `frame` the newest frame and counts it. `frame` must hold
  // `i420_frame_size(width(), height())` bytes.
  void publish(CameraFrame frame);

 private:
  const std::uint32_t width_;
  const std::uint32_t height_;
  mutable std::mutex mutex_;
  CameraFrame latest_;
  std::atomic<std::uint64_t> frames_received_{0};
};

// The size a YUV4MPEG2 stream header announces.
struct Y4mHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Y4mHeader&, const Y4mHeader&) = default;
};

// Reads a stream header line ("YUV4MPEG2 W1280 H720 F30:1 Ip A1:1 C420jpeg"):
// words split at ASCII white space; the first must be "YUV4MPEG2"; a word
// beginning with W gives the width and one with H the height (unsigned
// decimal; a later word of the same letter wins); a colour-space word (C…)
// must begin with "C420"; other words are ignored. Nullopt unless both sizes
// were given, parse, are not 0 and are at most `kCameraMaxSide`, and the
// colour space, when given, is 4:2:0.
std::optional<Y4mHeader> parse_y4m_header(std::string_view line);

// A preview picture: 8-bit RGBA, rows top to bottom, 4 × width bytes a row.
struct CameraPreview {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A preview of `frame` (I420 of `width` × `height`) whose longer side is at
// most `max_side` (0 counts as 1; never enlarged), sampled nearest-neighbour
// at the output size and converted with the BT.601 limited-range matrix;
// `mirror` flips it left to right, as a user expects to see themselves. A
// frame shorter than its I420 size gives a preview of the same size with all
// bytes 0.
CameraPreview camera_frame_to_rgba(std::span<const std::byte> frame, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t max_side, bool mirror);

// How ffmpeg reads one camera: the input format and the input text.
struct CameraInput {
  std::string format;  // "v4l2", or "lavfi" for the test camera
  std::string input;   // the device path, or the test pattern's filter graph
  friend bool operator==(const CameraInput&, const CameraInput&) = default;
};

// The input of the camera named `device_name`: the test camera's pattern
// (1280 × 720 at 30 frames per second unless its name gives a size and rate,
// each side 2 to kCameraMaxSide and a rate of 1 to 240), else the V4L2
// device at that path. Errors: InvalidConfig for an empty name or a test
// camera name that does not read.
Result<CameraInput, RecordingError> camera_input(std::string_view device_name);

// The three input argument lists tried in this order, each "-f" <format>
// "-rtbufsize" "64M", the attempt's options and "-i" <input>:
// "-framerate" "30" "-video_size" "1280x720"; "-video_size" "1280x720";
// none (the camera's own default mode).
std::vector<std::vector<std::string>> camera_input_args(const CameraInput& input);

// What follows each input: no audio, a width of at most 1280 made even with
// the height following the aspect ratio (even), 30 frames per second, yuv420p
// and YUV4MPEG2 on standard output.
std::vector<std::string> camera_output_args();

// How long `open_camera` waits, per attempt, for the stream header and then
// for the first frame.
struct CameraOpenTimes {
  std::chrono::milliseconds header_wait{8000};
  std::chrono::milliseconds frame_wait{8000};
};

// An open camera: its reader child and thread running, its slot filling.
// Destroying it closes the camera: the child is killed and the reader
// joined. The camera stays open through the pauses of a recording.
class CameraRecorder {
 public:
  CameraRecorder(const CameraRecorder&) = delete;
  CameraRecorder& operator=(const CameraRecorder&) = delete;
  ~CameraRecorder();

  const std::string& device_name() const { return device_name_; }
  // The stream's size, after the reader child's scaling.
  std::uint32_t width() const { return slot_->width(); }
  std::uint32_t height() const { return slot_->height(); }
  const std::shared_ptr<CameraFrameSlot>& slot() const { return slot_; }
  const RecorderLog& log() const { return log_; }

  struct Parts;  // what the opener hands over
  explicit CameraRecorder(Parts parts);

 private:
  std::string device_name_;
  std::shared_ptr<CameraFrameSlot> slot_;
  RecorderLog log_;
  std::mutex child_mutex_;
  std::optional<FfmpegChild> child_;
  std::mutex reader_mutex_;
  std::thread reader_;
};

// Opens the camera `device_name`, logging to `log` (source "CameraRecorder";
// a log without a file serves before any recording folder exists). Tries the
// three input argument lists in order, each with the output arguments; an
// attempt fails when no stream header comes within `times.header_wait` (at
// once when the child ends first: "Camera attempt <k> failed; trying the
// next settings.") or no frame within `times.frame_wait` after it. On
// success logs "Capture started. device=<name> input=<input> attempt=<k>
// size=<w>x<h>". Blocks for up to the two waits per attempt: call it off the
// GUI thread. Errors: InvalidConfig from `camera_input`; FfmpegNotFound or
// Io at "ffmpeg" when a child cannot be started (no later attempt is tried);
// Io at "thread"; Capture "could not open camera <name>: the camera sent no
// frames" (or "no frames received") when every attempt failed.
Result<std::shared_ptr<CameraRecorder>, RecordingError> open_camera(std::string_view device_name, RecorderLog log,
                                                                   CameraOpenTimes times = {});

}  // namespace kr::recording
