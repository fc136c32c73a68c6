#pragma once
// Share-link jobs: the application's side of sharing a project as a web
// link. The editor's share panel only leaves a request in the editor state;
// `start_share_job` takes it and starts one "share-link" worker per share,
// and `poll_share_jobs` reads the workers' messages every frame, writes the
// progress back into the editor while the shared project is open, and tells
// the outcome with a desktop notification, a notice in the editor and the
// link on the clipboard.
//
// Jobs outlive the editor: leaving it or opening another project stops none
// of them, and their outcome is still notified (only the editor's notice and
// outcome are skipped while their project is not open). A new share of a
// project cancels and forgets the older one at once.
//
// Everything here runs on the GUI thread; a worker shares only its cancel
// flag and its channel with it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobs.hpp"
#include "export/share_worker.hpp"
#include "platform/notifications.hpp"
#include "app/shell/app.hpp"
#include "core/repaint.hpp"

namespace kr::app {

// One started share, in start order.
struct ShareJobEntry {
  core::Receiver<export_::ShareMessage> updates;  // the worker's messages
  std::filesystem::path package;                  // the shared project's folder
  std::string name;                               // the title the share is reported under
  std::optional<export_::ShareResult> outcome;    // none until the worker has finished
  bool rendering_done = false;                    // the worker renders no more and uploads
  float fraction = 0;                             // 0 to 1 within the current stage
  core::CancelFlag cancel;                        // asks the worker to stop
  bool from_export = false;                       // an exported video file is uploaded
};

// The running shares (the application's list).
struct ShareJobs {
  std::vector<ShareJobEntry> jobs;
};

// What the share jobs use of the rest of the program; tests replace them.
struct ShareServices {
  // Starts the worker on a thread of its own ("share-link"); the program's
  // is `export_::spawn_share_worker`.
  std::function<void(export_::ShareJob)> start_worker;
  // The editor's full save, made before the share starts.
  std::function<void(EditorState&)> save_editor;
  // Where notifications go; null for the desktop's own.
  platform::Notifier* notifier = nullptr;
};

// The outcome of a worker that went away without its last message.
inline constexpr std::string_view kShareVanishedMessage = "the share stopped unexpectedly";

// The editor's side, run while the editor shows: a cancel request sets the
// cancel flag of every job of the open package (they stay until they end);
// a share request (taken, with the video details) saves the project, cancels
// and forgets the open package's older jobs, and starts a worker with the
// details (without any: the package folder's name without its extension as
// the title, no description, no tags) and `repaint` for its repaints.
void start_share_job(ShareJobs& shares, EditorState& editor, const ShareServices& services,
                     const core::RepaintRequest& repaint);

// Every frame: reads each job's messages without waiting and reports the
// jobs that ended in this frame (a notification, and for the open project
// the editor's notice and share outcome; "cancelled" only becomes the open
// project's share outcome, without a notice or notification; a worker that
// went away without its last message ends with `kShareVanishedMessage`),
// puts a link on the clipboard, writes the open project's progress into
// `editor` (when not null: the editor shows) and removes the ended jobs. While
// jobs remain it asks the host for a frame within 500 ms.
void poll_share_jobs(ShareJobs& shares, EditorState* editor, const ShareServices& services, AppHost& host);

// The editor's progress of a running share: 0.6 of the bar for rendering,
// the rest for uploading.
struct ShareStage {
  std::string_view label;
  double fraction = 0;
};
ShareStage share_stage(bool rendering_done, float fraction);

// The frame's share step: on the editor `start_share_job`, then on every
// screen `poll_share_jobs`. `shares` is the application's list; an empty
// `save_editor` uses the App's editor save, an empty `start_worker` the
// program's share worker.
FrameHooks::Step share_jobs_step(std::shared_ptr<ShareJobs> shares, ShareServices services);

// The bridge to the shell's share jobs (`start_share_job`, `poll_share_jobs`), which read
// the editor's share fields: hands a shared export's request (and its
// details) over, passes on a stop asked for (the panel leaves its upload view
// at once for the export's result), and takes the running upload's stage and
// fraction and its end back into the panel (a cancelled upload ends with no
// share result: the result view shows the export alone).
void exchange_export_share(EditorState& editor);

}  // namespace kr::app
