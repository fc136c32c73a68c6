#pragma once
// The records that travel between the export panel on the GUI thread and the
// export, details and share jobs on their own threads: the dialog's choices,
// the job handed to the export worker with its messages and the handle the
// panel keeps, and the share request and result that connect an export to
// the share worker.
//
// The share request is read and written on the GUI thread only. A job is owned by its worker thread; its cancel flag is the
// one piece of state both sides touch. Channel sends never block.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include "core/jobs.hpp"
#include "engine/video_details.hpp"
#include "export/side_files.hpp"

namespace kr::export_ {

// The title, description and tags of a video, with whether the hosted model
// wrote them (`from_model`) or they were made locally.
using VideoDetails = engine::VideoDetails;

// The kind of file an export writes; the values are stored choices.
enum class OutputKind : std::uint8_t { H264 = 0, Hevc = 1, ProRes = 2, Gif = 3, WebM = 4 };

// The file extension of a kind, without the dot: "mp4", "mp4", "mov", "gif",
// "webm".
std::string_view output_kind_extension(OutputKind kind);

// The dialog's formats.
inline constexpr std::uint8_t kFormatMp4 = 0;
inline constexpr std::uint8_t kFormatGif = 1;

// The quality factor of a compression level: 0.95, 0.75, 0.45 and 0.2 for
// the levels 0 to 3; a level above 3 counts as 3.
double compression_quality(std::uint8_t compression);

// The dialog's choices.
struct ExportSettings {
  std::uint8_t format = kFormatMp4;  // kFormatMp4 or kFormatGif
  double fps = 60.0;
  std::uint32_t height = 1080;  // the width follows from the output's aspect ratio
  std::uint8_t compression = 1;  // 0 to 3
  OutputKind codec = OutputKind::H264;  // under "Advanced": H264, Hevc, ProRes or WebM
  bool include_audio = true;
  // "Make a share link too"; its start value comes from the setting file.
  bool share_with_export = false;
  // The project-link box of the share section shows its QR code.
  bool show_link_qr = false;

  friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

// The kind a job writes for `settings`: GIF for the GIF format, else the
// chosen codec.
OutputKind export_output_kind(const ExportSettings& settings);

// One message of an export job. The worker sends `Progress` after every
// frame written, `Details` once after the video and its side files are
// written, and `Finished` last.
struct ExportFrameProgress {
  std::uint64_t frames_done = 0;
  std::uint64_t frame_count = 0;
  double at_ms = 0;  // output time of the frame just written
};
struct ExportDetailsMessage {
  VideoDetails details;
  // Why the details file could not be written beside the video; none when
  // it was. The export still succeeded.
  std::optional<std::string> details_file_error;
};
struct ExportFinished {
  // The written video, or the failure's text ("cancelled" when the job was
  // stopped through its cancel flag).
  std::variant<std::filesystem::path, std::string> result;
};
using ExportProgress = std::variant<ExportFrameProgress, ExportDetailsMessage, ExportFinished>;

// The error text of a job stopped through its cancel flag.
inline constexpr std::string_view kCancelledText = "cancelled";

// The job moved into the export worker's thread. It always covers the whole
// output timeline, from 0 to the end of the last timeline segment.
struct ExportJob {
  std::filesystem::path output;  // the video file to write
  double fps = 60;
  double quality = 0.75;  // the quality factor of the compression level
  std::uint32_t height = 1080;
  bool include_audio = true;
  OutputKind kind = OutputKind::H264;
  core::Sender<ExportProgress> progress;
  // Delivers the details from the "export-details" thread.
  core::Receiver<VideoDetails> details;
  std::filesystem::path package;  // the open project's package folder
  // What local details are made from when the model's do not arrive.
  ExportDetailsSource details_source;
  core::CancelFlag cancel;
};

// What the panel keeps of a running job. Setting `cancel` stops the export;
// dropping the handle (or moving another over it) sets `cancel` too, and the
// thread, detached, ends on its own.
struct ExportJobHandle {
  ExportJobHandle(core::Receiver<ExportProgress> progress, std::thread worker, core::CancelFlag cancel)
      : progress(std::move(progress)), worker(std::move(worker)), cancel(std::move(cancel)) {}
  ExportJobHandle(ExportJobHandle&&) noexcept = default;
  ExportJobHandle& operator=(ExportJobHandle&& other) noexcept;
  ExportJobHandle(const ExportJobHandle&) = delete;
  ExportJobHandle& operator=(const ExportJobHandle&) = delete;
  ~ExportJobHandle();

  core::Receiver<ExportProgress> progress;
  std::thread worker;
  core::CancelFlag cancel;
};

// The video a share uploads: a file an export wrote (an H.264 MP4, uploaded
// unchanged and left in place) ...
struct ShareExisting {
  std::filesystem::path video;
};
// ... or a fresh H.264 MP4 of the whole project that the share worker
// renders itself and deletes afterwards.
struct ShareRender {
  double fps = 60;
  double quality = 0.75;  // a quality factor
  std::uint32_t height = 1080;
  bool include_audio = true;
};
using ShareSource = std::variant<ShareExisting, ShareRender>;

struct ShareRequest {
  ShareSource source;
  std::optional<VideoDetails> details;
};

// The addresses of a share: the page anyone can watch, the MP4 file and the
// poster image.
struct ShareLinks {
  std::string url;
  std::optional<std::string> video;
  std::optional<std::string> poster;

  friend bool operator==(const ShareLinks&, const ShareLinks&) = default;
};

// The end of the last upload: its links, or the failure's message.
struct ShareFailed {
  std::string message;
};
using ShareResult = std::variant<ShareLinks, ShareFailed>;

}  // namespace kr::export_
