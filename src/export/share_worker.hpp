#pragma once
// The share worker: the body of the "share-link" thread, which puts the open
// project's video on a public page of the share server. It is given an MP4
// to upload (the file an export has just written, or a fresh H.264 render of
// the project that it makes itself in the share folder and deletes
// afterwards) with the video's written details, makes a poster from the
// package's preview image, asks the backend's "share" function for a link id
// and upload addresses, uploads the poster and the video, confirms the
// upload, asks for the public file addresses and reports the links.
//
// The worker never touches the editor: everything it reports goes through
// the job's channel, each message followed by a repaint request. The GUI maps
// `ShareProgress` stage 0 (rendering) and 1 (uploading) into the export
// panel, and takes the one `ShareDone` as the share's result.
//
//   auto [sender, receiver] = core::make_channel<ShareMessage>();
//   core::CancelFlag cancel;
//   spawn_share_worker({std::move(sender), package, details, source, repaint, cancel});
//   ... every frame: for (ShareMessage& m : receiver.drain()) ...;
//   ... to stop: cancel.cancel();   // the job ends with "cancelled"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "core/jobs.hpp"
#include "export/export_records.hpp"

namespace kr::media {
struct MediaInfo;
}

namespace kr::export_ {

// The stages a share reports progress for.
inline constexpr std::uint32_t kShareStageRendering = 0;
inline constexpr std::uint32_t kShareStageUploading = 1;

// How far a share has come: `stage` is kShareStageRendering or
// kShareStageUploading, `fraction` 0 to 1 within that stage.
struct ShareProgress {
  std::uint32_t stage = kShareStageRendering;
  float fraction = 0;
  friend bool operator==(const ShareProgress&, const ShareProgress&) = default;
};

// The end of a share: its links, or the failure's message ("cancelled" when
// the job was stopped through its cancel flag: a silent end). Always the
// last message of a job, sent exactly once.
struct ShareDone {
  ShareResult result;
};

using ShareMessage = std::variant<ShareProgress, ShareDone>;

// The job moved into the share worker's thread.
struct ShareJob {
  core::Sender<ShareMessage> sender;  // the only way results reach the GUI
  std::filesystem::path package;      // the project package folder
  VideoDetails details;               // title, description and tags sent with the video
  ShareSource source;                 // what to upload
  // Asks the GUI for a frame soon; called after every message. May be empty.
  std::function<void()> repaint;
  core::CancelFlag cancel;  // set by the application to stop the job
};

// What the upload states about the video.
struct ShareVideoInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t duration_ms = 0;
  friend bool operator==(const ShareVideoInfo&, const ShareVideoInfo&) = default;
};

// What a share states about an exported video, from its probe: the size of
// the first stream of type "video" (0 for what it does not state), and the
// duration of the container, else of the first stream that states one, in
// whole milliseconds (0 when none is stated or it is no number).
ShareVideoInfo share_video_info(const media::MediaInfo& probe);

// The name of the temporary render of a share made at `now`: the nanoseconds
// since 1970 in decimal and ".mp4" ("0.mp4" before 1970).
std::string share_render_name(std::chrono::system_clock::time_point now);

// Runs `job` to its end: any number of `ShareProgress`, then one `ShareDone`,
// each followed by `job.repaint`. A send nobody receives any more is
// ignored. Blocks for as long as the share takes. Without a backend
// (net::backend_available) it renders nothing and ends at once with the
// sentence that says why.
void share_worker(ShareJob job);

// Starts `share_worker(job)` on a detached thread named "share-link".
void spawn_share_worker(ShareJob job);

}  // namespace kr::export_
