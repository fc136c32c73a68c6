#include "app/frame/share_jobs.hpp"

#include <algorithm>
#include <chrono>
#include <variant>

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "export/export_records.hpp"
#include "app/host/app_host.hpp"
#include "app/editor/editor_state.hpp"
#include "app/services/notifications.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kShareRepaint{500};

// The package folder's name without its extension (a trailing separator is
// not a component).
std::string package_title(const fs::path& package) {
  fs::path last;
  for (const fs::path& part : package) {
    if (!part.empty() && part != ".") last = part;
  }
  if (last == last.root_directory() || last == "..") return "";
  return core::utf8_lossy(last.stem().string());
}

// A share that stopped because it was asked to.
bool is_cancelled(const export_::ShareResult& outcome) {
  const auto* failed = std::get_if<export_::ShareFailed>(&outcome);
  return failed != nullptr && failed->message == export_::kCancelledText;
}

void cancel_jobs_of(std::vector<ShareJobEntry>& jobs, const fs::path& package) {
  for (ShareJobEntry& job : jobs) {
    if (job.package == package) job.cancel.cancel();
  }
}

// Reads what the worker sent; true when the job ended in this frame.
bool read_updates(ShareJobEntry& job) {
  bool finished = false;
  while (true) {
    auto received = job.updates.try_recv();
    if (received.status == core::RecvStatus::Empty) break;
    if (received.status == core::RecvStatus::Closed) {
      // A worker gone without its last message would otherwise keep the job
      // (and its repaints) for ever.
      if (!job.outcome) {
        job.outcome = export_::ShareFailed{std::string(kShareVanishedMessage)};
        finished = true;
      }
      break;
    }
    if (auto* progress = std::get_if<export_::ShareProgress>(&*received.value)) {
      job.rendering_done = progress->stage != export_::kShareStageRendering;
      job.fraction = progress->fraction;
    } else {
      job.outcome = std::move(std::get<export_::ShareDone>(*received.value).result);
      finished = true;
    }
  }
  return finished;
}

void notify(const ShareServices& services, std::string_view title, std::string_view body) {
  if (services.notifier) {
    show_system_notification(title, body, *services.notifier);
  } else {
    show_system_notification(title, body);
  }
}

void report(const ShareJobEntry& job, EditorState* open, const ShareServices& services, AppHost& host) {
  const bool own = open && open->package_path() == job.package;
  // A stop that was asked for is not news: the open project only learns
  // that its share ended (the export panel leaves its upload view).
  if (is_cancelled(*job.outcome)) {
    if (own) open->share_outcome = job.outcome;
    return;
  }
  std::string notice;
  if (const auto* failed = std::get_if<export_::ShareFailed>(&*job.outcome)) {
    notify(services, "Share link failed", "\u201c" + job.name + "\u201d: " + failed->message);
    notice = "Share link failed: " + failed->message;
  } else {
    const auto& links = std::get<export_::ShareLinks>(*job.outcome);
    host.set_clipboard_text(links.url);
    notify(services, "Your share link is ready",
           "\u201c" + job.name + "\u201d is uploaded. The link is on your clipboard: " + links.url);
    notice = "Share link copied: " + links.url;
  }
  if (own) {
    open->notice = Notice{std::move(notice), std::chrono::steady_clock::now()};
    open->share_outcome = job.outcome;
  }
}

}  // namespace

ShareStage share_stage(bool rendering_done, float fraction) {
  if (!rendering_done) return {"Rendering the video\u2026", 0.6 * fraction};
  return {"Uploading\u2026", 0.6 + 0.4 * fraction};
}

void start_share_job(ShareJobs& shares, EditorState& editor, const ShareServices& services,
                     const core::RepaintRequest& repaint) {
  const fs::path package = editor.package_path();
  if (editor.cancel_share) {
    editor.cancel_share = false;
    cancel_jobs_of(shares.jobs, package);
  }
  if (!editor.share_request) return;
  const EditorShareRequest request = std::move(*editor.share_request);
  editor.share_request.reset();
  std::optional<export_::VideoDetails> details = std::move(editor.share_details);
  editor.share_details.reset();

  if (services.save_editor) services.save_editor(editor);

  // The older share of this project is forgotten: its worker stops on its
  // own and its result is never shown.
  cancel_jobs_of(shares.jobs, package);
  std::erase_if(shares.jobs, [&](const ShareJobEntry& job) { return job.package == package; });

  if (!details) details = export_::VideoDetails{package_title(package), "", {}, false};
  export_::ShareSource source = request.render.value_or(export_::ShareRender{});
  if (request.exported_video) source = export_::ShareExisting{*request.exported_video};

  // Progress comes with every frame rendered: it shows at the shell's pace,
  // the share's end at once.
  auto [sender, receiver] = core::make_channel<export_::ShareMessage>(core::Wakes::GuiWhenClosed);
  core::CancelFlag cancel;
  const std::string name = details->title;
  if (services.start_worker)
    services.start_worker(export_::ShareJob{std::move(sender), package, std::move(*details), std::move(source), repaint,
                                          cancel});
  shares.jobs.push_back(ShareJobEntry{std::move(receiver), package, name, std::nullopt, false, 0.0f, cancel,
                                      request.exported_video.has_value()});
}

void poll_share_jobs(ShareJobs& shares, EditorState* editor, const ShareServices& services, AppHost& host) {
  std::vector<std::size_t> finished;
  for (std::size_t i = 0; i < shares.jobs.size(); ++i) {
    if (read_updates(shares.jobs[i])) finished.push_back(i);
  }
  for (std::size_t i : finished) report(shares.jobs[i], editor, services, host);

  if (editor) {
    auto running = std::find_if(shares.jobs.begin(), shares.jobs.end(), [&](const ShareJobEntry& job) {
      return !job.outcome && job.package == editor->package_path();
    });
    if (running == shares.jobs.end()) {
      editor->share_progress.reset();
    } else {
      const ShareStage stage = share_stage(running->rendering_done, running->fraction);
      editor->share_progress = EditorShareProgress{std::string(stage.label), stage.fraction};
    }
  }

  std::erase_if(shares.jobs, [](const ShareJobEntry& job) { return job.outcome.has_value(); });
  if (!shares.jobs.empty()) host.request_repaint_after(kShareRepaint);
}

FrameHooks::Step share_jobs_step(std::shared_ptr<ShareJobs> shares, ShareServices services) {
  return [shares = std::move(shares), services = std::move(services)](App& app, Frame& frame) {
    ShareServices used = services;
    if (!used.save_editor) used.save_editor = app.services.save_editor;
    if (!used.start_worker) used.start_worker = export_::spawn_share_worker;
    if (EditorState* editor = app.editor()) start_share_job(*shares, *editor, used, frame.host.repaint_handle());
    poll_share_jobs(*shares, app.editor(), used, frame.host);
  };
}

void exchange_export_share(EditorState& editor) {
  ExportPanelState& panel = editor.export_panel;
  if (panel.share_request) {
    EditorShareRequest request;
    if (const auto* existing = std::get_if<export_::ShareExisting>(&panel.share_request->source)) {
      request.exported_video = existing->video;
    } else {
      request.render = std::get<export_::ShareRender>(panel.share_request->source);
    }
    editor.share_request = std::move(request);
    editor.share_details = std::move(panel.share_request->details);
    panel.share_request.reset();
    // What the shell reports from now on is this share's.
    editor.share_outcome.reset();
    editor.share_progress.reset();
  }
  if (panel.stop_upload) {
    // The panel goes back to the export at once; the worker stops on its
    // own and its end is not waited for.
    panel.stop_upload = false;
    editor.cancel_share = true;
    panel.upload_stage.reset();
    panel.upload_fraction = 0;
  }
  if (!panel.upload_stage || editor.share_request) return;
  if (editor.share_outcome) {
    if (!is_cancelled(*editor.share_outcome)) panel.share_result = *editor.share_outcome;
    panel.upload_stage.reset();
    panel.upload_fraction = 0;
  } else if (editor.share_progress) {
    panel.upload_stage = editor.share_progress->label;
    panel.upload_fraction = static_cast<float>(editor.share_progress->fraction);
  }
}

}  // namespace kr::app
