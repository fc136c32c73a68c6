// The export panel's logic: the dialog's choices, the share switch's file,
// the views and their titles, the busy bar, starting an export, the
// per-frame update and the share hand-over.

#include "app/editor/export_panel_state.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/paths.hpp"
#include "session/package_test_support.hpp"
#include "app/shell/app.hpp"
#include "app/editor/editor_state.hpp"
#include "app/editor/export_panel_test_support.hpp"
#include "app/frame/share_jobs.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace export_;
using testing::attach_job;
using testing::failed_with;
using testing::FakeJob;
using testing::finished_with;

TEST(ExportDialog, FormatsAndTheirChoices) {
  ExportSettings settings;
  settings.fps = 24;
  settings.height = 2160;
  settings.compression = 3;
  settings.codec = OutputKind::WebM;
  settings.include_audio = false;
  choose_format(settings, kFormatMp4);
  EXPECT_EQ(settings.fps, 24) << "picking the format shown changes nothing";

  choose_format(settings, kFormatGif);
  EXPECT_EQ(settings.fps, 15);
  EXPECT_EQ(settings.height, 480u);
  EXPECT_EQ(settings.compression, 0);
  choose_format(settings, kFormatMp4);
  EXPECT_EQ(settings.fps, 60);
  EXPECT_EQ(settings.height, 1080u);
  EXPECT_EQ(compression_options(settings.format)[settings.compression], "Social Media");
  EXPECT_EQ(settings.codec, OutputKind::WebM) << "the codec and audio keep their values";
  EXPECT_FALSE(settings.include_audio);

  EXPECT_EQ(std::vector<double>(frame_rate_options(kFormatMp4).begin(), frame_rate_options(kFormatMp4).end()),
            (std::vector<double>{60, 50, 30, 25, 24, 20, 10}));
  EXPECT_EQ(std::vector<double>(frame_rate_options(kFormatGif).begin(), frame_rate_options(kFormatGif).end()),
            (std::vector<double>{50, 30, 25, 20, 15, 10}));
  EXPECT_EQ(resolution_options(kFormatMp4)[2].label, "4K");
  EXPECT_EQ(resolution_options(kFormatMp4)[2].height, 2160u);
  EXPECT_EQ(resolution_options(kFormatGif)[0].label, "480p");
  EXPECT_EQ(resolution_options(kFormatGif)[2].label, "1080p");
  EXPECT_EQ(compression_options(kFormatMp4).size(), 4u);
  ASSERT_EQ(compression_options(kFormatGif).size(), 2u);
  EXPECT_EQ(compression_options(kFormatGif)[1], "Social Media");
  EXPECT_EQ(frame_rate_label(60), "60");
  EXPECT_EQ(frame_rate_label(24), "24");
}

TEST(ExportDialog, HighlightsFallBackAndTheSizeHintIsEven) {
  struct Case {
    std::uint8_t format;
    double fps;
    std::uint32_t height;
    std::uint8_t compression;
    OutputKind codec;
    std::size_t rate, resolution, level, codec_index;
  };
  const Case cases[] = {
      {kFormatMp4, 60, 1080, 1, OutputKind::H264, 0, 1, 1, 0},
      {kFormatMp4, 24, 2160, 3, OutputKind::WebM, 4, 2, 3, 3},
      {kFormatMp4, 33, 999, 9, OutputKind::Gif, 0, 1, 1, 0},  // codec 3 lights "H.264"
      {kFormatMp4, 10, 720, 0, OutputKind::ProRes, 6, 0, 0, 2},
      {kFormatGif, 60, 1080, 3, OutputKind::Hevc, 0, 2, 1, 1},  // "Web (Low)" is not offered for GIF
      {kFormatGif, 15, 480, 0, OutputKind::H264, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ExportSettings s;
    s.format = c.format;
    s.fps = c.fps;
    s.height = c.height;
    s.compression = c.compression;
    s.codec = c.codec;
    EXPECT_EQ(highlighted_frame_rate(s), c.rate) << c.fps;
    EXPECT_EQ(highlighted_resolution(s), c.resolution) << c.height;
    EXPECT_EQ(highlighted_compression(s), c.level) << int(c.compression);
    EXPECT_EQ(highlighted_codec(s), c.codec_index) << int(c.codec);
  }

  ExportSettings s;
  EXPECT_EQ(output_size_hint(s, 1777.7778, 1000), "1920 px \u00d7 1080 px");
  s.height = 720;
  EXPECT_EQ(output_size_hint(s, 1001, 1000), "720 px \u00d7 720 px") << "720.72 rounds to 721, then down to even";
  s.height = 1;
  EXPECT_EQ(output_size_hint(s, 1000, 1000), "2 px \u00d7 2 px");
  EXPECT_EQ(video_length_hint(42'400, 60), "42s of video at 60 fps");
  EXPECT_EQ(video_length_hint(0, 15), "0s of video at 15 fps");
}

TEST(ExportDialog, AnOpenedProjectReadsTheSwitchFromTheDataFolder) {
  session::testing::SessionFolder folder;
  const auto file = share_with_export_file();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename(), "share-with-export");
  EXPECT_EQ(file->parent_path(), platform::user_folders().data);
  write_share_with_export(true);
  session::EditSession session;
  session.package.project.id = "Proj42";
  auto editor = default_app_services().open_editor(std::move(session));
  EXPECT_TRUE(editor->export_panel.settings.share_with_export);
  EXPECT_EQ(editor->export_panel.project_id, "Proj42");
  EXPECT_EQ(editor->export_panel.settings.fps, 60) << "the rest has its defaults";
}

TEST(ExportDialog, TheShareSwitchFile) {
  kr::test::TempFolder temp;
  const fs::path file = temp.path() / "data" / "share-with-export";
  EXPECT_FALSE(read_share_with_export(file)) << "missing";
  EXPECT_FALSE(read_share_with_export(std::nullopt)) << "no data folder";
  write_share_with_export(true, file);
  EXPECT_EQ(core::read_file(file).value_or(""), "on") << "the folder is made";
  EXPECT_TRUE(open_export_panel_state("P1", file).settings.share_with_export);
  write_share_with_export(false, file);
  EXPECT_EQ(core::read_file(file).value_or(""), "off");

  const std::pair<std::string, bool> contents[] = {{"  on \n", true}, {"on", true},   {"On", false},
                                                   {"onn", false},    {"o n", false}, {"", false}};
  for (const auto& [text, on] : contents) {
    ASSERT_TRUE(core::atomic_write(file, text));
    EXPECT_EQ(read_share_with_export(file), on) << "\"" << text << "\"";
  }

  // A folder where the file must go: nothing is written, nothing breaks,
  // and the panel still shows the switch as the user set it.
  const fs::path blocked = temp.path() / "blocked";
  fs::create_directories(blocked);
  write_share_with_export(true, blocked);
  EXPECT_TRUE(fs::is_directory(blocked));
  ExportPanelState panel = open_export_panel_state("P1", blocked);
  EXPECT_FALSE(panel.settings.share_with_export);
  EXPECT_EQ(panel.project_id, "P1");
}

TEST(ExportPanel, ViewsAndTitles) {
  struct Case {
    bool job, share, upload;
    std::optional<ShareResult> result;
    ExportOutcome outcome;
    ExportPanelView view;
    std::string_view title;
  };
  const ShareLinks links{"https://share.kestrova.app/s/abc", std::nullopt, std::nullopt};
  const Case cases[] = {
      {false, false, false, std::nullopt, ExportOutcomeNone{}, ExportPanelView::Settings, "Export complete"},
      {true, false, false, std::nullopt, ExportOutcomeNone{}, ExportPanelView::Busy, "Exporting\u2026"},
      {true, true, false, std::nullopt, ExportOutcomeNone{}, ExportPanelView::Busy, "Exporting and sharing\u2026"},
      {false, true, true, std::nullopt, ExportDone{"/v.mp4"}, ExportPanelView::Busy, "Uploading\u2026"},
      {false, true, false, links, ExportDone{"/v.mp4"}, ExportPanelView::Result, "Exported and shared"},
      {false, true, false, ShareFailed{"No."}, ExportDone{"/v.mp4"}, ExportPanelView::Result, "Export complete"},
      {false, false, false, links, ExportDone{"/v.mp4"}, ExportPanelView::Result, "Export complete"},
      {false, false, true, std::nullopt, ExportDone{"/v.mp4"}, ExportPanelView::Result, "Export complete"},
      {false, true, true, std::nullopt, ExportFailed{"Disk full."}, ExportPanelView::Failure, "Uploading\u2026"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ExportPanelState panel;
    if (c.job) attach_job(panel);
    panel.share_this_export = c.share;
    if (c.upload) panel.upload_stage = "Uploading\u2026";
    panel.share_result = c.result;
    panel.outcome = c.outcome;
    EXPECT_EQ(export_panel_view(panel), c.view) << i;
    EXPECT_EQ(export_panel_title(panel), c.title) << i;
    EXPECT_EQ(export_panel_shown(panel), c.view != ExportPanelView::Settings) << i;
  }
}

TEST(ExportPanel, TheBusyBarAndItsStatus) {
  ExportPanelState panel;
  FakeJob job = attach_job(panel);
  const auto start = *panel.started_at;
  EXPECT_EQ(busy_status(panel, start).bar, 0);
  EXPECT_EQ(busy_status(panel, start).text, "Preparing\u2026");

  panel.progress = std::pair<std::uint64_t, std::uint64_t>{2, 100};
  EXPECT_FLOAT_EQ(busy_status(panel, start + 1s).bar, 0.02f);
  EXPECT_EQ(busy_status(panel, start + 1s).text, "Preparing\u2026") << "until 2 % of the frames";
  panel.progress = std::pair<std::uint64_t, std::uint64_t>{25, 100};
  EXPECT_EQ(busy_status(panel, start + 10s).text, "Rendering the video \u00b7 about 30s left");
  EXPECT_EQ(percent_text(busy_status(panel, start).bar), "25%");

  panel.share_this_export = true;
  panel.progress = std::pair<std::uint64_t, std::uint64_t>{100, 100};
  EXPECT_FLOAT_EQ(busy_status(panel, start + 10s).bar, 0.7f);
  EXPECT_EQ(percent_text(busy_status(panel, start).bar), "70%") << "the bar, not the frames";
  panel.progress = std::pair<std::uint64_t, std::uint64_t>{3, 0};
  EXPECT_FLOAT_EQ(busy_status(panel, start).bar, 0.7f * 3) << "no frame count counts as one";

  panel.job.reset();
  panel.upload_stage = "Uploading\u2026";
  panel.upload_fraction = 0.5f;
  EXPECT_FLOAT_EQ(busy_status(panel, start).bar, 0.85f);
  EXPECT_EQ(busy_status(panel, start).text, "Uploading\u2026");

  EXPECT_EQ(percent_text(0.996f), "100%");
  EXPECT_EQ(percent_text(0.004f), "0%");
  EXPECT_EQ(percent_text(0.426f), "43%");
}

TEST(ExportPanel, EscapeClosesCancelsOrDoesNothing) {
  ExportPanelState settings;
  settings.open = true;
  EXPECT_FALSE(update_export_panel(settings, true));
  EXPECT_FALSE(settings.open);

  ExportPanelState busy;
  FakeJob job = attach_job(busy);
  EXPECT_TRUE(update_export_panel(busy, true));
  EXPECT_TRUE(job.cancel.is_cancelled());
  EXPECT_TRUE(busy.job) << "the worker says when it stopped";
  job.worker.send(failed_with("cancelled"));
  EXPECT_FALSE(update_export_panel(busy, false));
  EXPECT_FALSE(export_panel_shown(busy)) << "a cancelled export closes without a message";

  ExportPanelState result;
  result.outcome = ExportDone{"/v/Demo.mp4"};
  EXPECT_FALSE(update_export_panel(result, true));
  EXPECT_TRUE(std::holds_alternative<ExportDone>(result.outcome));
}

TEST(ExportPanel, TheJobsMessagesInOrder) {
  ExportPanelState panel;
  FakeJob job = attach_job(panel);
  job.worker.send(ExportFrameProgress{1, 10, 16});
  job.worker.send(ExportFrameProgress{10, 10, 160});
  const VideoDetails details{"Tour", "Text.", {"a", "b"}, true};
  job.worker.send(ExportDetailsMessage{details, "disk full"});
  job.worker.send(finished_with("/v/Demo.mp4"));
  job.worker.send(ExportFrameProgress{99, 99, 0});  // after the end: never read
  EXPECT_FALSE(update_export_panel(panel, false));
  EXPECT_FALSE(panel.job);
  EXPECT_EQ(panel.progress, (std::pair<std::uint64_t, std::uint64_t>{10, 10}));
  ASSERT_TRUE(panel.details);
  EXPECT_EQ(panel.details->title, "Tour");
  EXPECT_EQ(std::get<ExportDone>(panel.outcome).video, "/v/Demo.mp4");
  EXPECT_FALSE(panel.share_request) << "not shared";
  EXPECT_EQ(details_file_line(panel), "The details file could not be saved: disk full");
  panel.details_file_error.reset();
  EXPECT_EQ(details_file_line(panel), "Also saved beside the video in Demo.details.txt.");

  ExportPanelState failing;
  FakeJob bad = attach_job(failing);
  bad.worker.send(failed_with("ffmpeg could not encode the video: broken pipe"));
  update_export_panel(failing, false);
  EXPECT_EQ(std::get<ExportFailed>(failing.outcome).message, "ffmpeg could not encode the video: broken pipe");
  EXPECT_EQ(export_panel_view(failing), ExportPanelView::Failure);

  // A worker gone without its last message fails the export visibly.
  ExportPanelState vanished;
  vanished.share_this_export = true;
  { FakeJob gone = attach_job(vanished); }
  EXPECT_FALSE(update_export_panel(vanished, false));
  EXPECT_FALSE(vanished.job);
  EXPECT_EQ(std::get<ExportFailed>(vanished.outcome).message, kExportVanishedMessage);
  EXPECT_FALSE(vanished.share_request);
}

TEST(ExportPanel, ASharedExportLeavesTheRequestForItsKind) {
  struct Case {
    std::uint8_t format;
    OutputKind codec;
    bool existing;
    double fps;
    std::uint32_t height;
  };
  const Case cases[] = {
      {kFormatMp4, OutputKind::H264, true, 0, 0},
      {kFormatGif, OutputKind::H264, false, 30, 1080},
      {kFormatMp4, OutputKind::Hevc, false, 24, 2160},
      {kFormatMp4, OutputKind::WebM, false, 24, 2160},
      {kFormatMp4, OutputKind::ProRes, false, 24, 2160},
  };
  for (const Case& c : cases) {
    ExportPanelState panel;
    panel.settings.format = c.format;
    panel.settings.codec = c.codec;
    panel.settings.fps = 24;
    panel.settings.height = 2160;
    panel.settings.compression = 2;
    panel.settings.include_audio = false;
    panel.share_this_export = true;
    FakeJob job = attach_job(panel);
    job.worker.send(ExportDetailsMessage{VideoDetails{"Tour", "", {}, false}, std::nullopt});
    job.worker.send(finished_with("/v/Demo.x"));
    update_export_panel(panel, false);
    ASSERT_TRUE(panel.share_request) << int(c.codec);
    EXPECT_EQ(panel.upload_stage, "Starting\u2026");
    EXPECT_EQ(panel.upload_fraction, 0);
    EXPECT_EQ(export_panel_view(panel), ExportPanelView::Busy);
    ASSERT_TRUE(panel.share_request->details);
    EXPECT_EQ(panel.share_request->details->title, "Tour");
    if (c.existing) {
      EXPECT_EQ(std::get<ShareExisting>(panel.share_request->source).video, "/v/Demo.x");
      continue;
    }
    const auto& render = std::get<ShareRender>(panel.share_request->source);
    EXPECT_EQ(render.fps, c.fps);
    EXPECT_EQ(render.height, c.height);
    EXPECT_EQ(render.quality, compression_quality(2));
    EXPECT_FALSE(render.include_audio);
  }
}

TEST(ExportPanel, DetailsRows) {
  const auto rows = details_rows(VideoDetails{"Tour", "", {}, false});
  ASSERT_EQ(rows.size(), 1u) << "no tags and an empty description: the title alone";
  EXPECT_EQ(rows[0].label, "Title");
  EXPECT_EQ(rows[0].copy_hover, "Copy the title");
  EXPECT_EQ(details_caption(VideoDetails{"Tour", "", {}, false}), "Details");

  const VideoDetails full{"Tour", "Line one.\n\n0:00 Intro", {"demo", "tour", "ui"}, true};
  const auto all = details_rows(full);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].label, "Description");
  EXPECT_EQ(all[1].value, full.description) << "copied whole";
  EXPECT_EQ(all[1].copy_hover, "Copy the description (with the chapters)");
  EXPECT_EQ(all[2].value, "demo, tour, ui");
  EXPECT_EQ(details_caption(full), "Details \u00b7 written by AI");

  ExportPanelState panel;
  EXPECT_FALSE(details_file_line(panel)) << "no video";
}

TEST(ExportPanel, TheShareGoesToTheShellAndComesBack) {
  session::EditSession session;
  session.package.path = "/p/Demo.kestrova";
  EditorState editor(std::move(session));
  ExportPanelState& panel = editor.export_panel;
  panel.share_this_export = true;
  panel.settings.format = kFormatGif;
  panel.outcome = ExportDone{"/v/Demo.gif"};
  panel.upload_stage = "Starting\u2026";
  panel.share_request = share_request_for(panel.settings, "/v/Demo.gif", VideoDetails{"Tour", "", {}, false});
  editor.share_outcome = ShareFailed{"an older share"};

  exchange_export_share(editor);
  ASSERT_TRUE(editor.share_request);
  EXPECT_FALSE(editor.share_request->exported_video);
  ASSERT_TRUE(editor.share_request->render);
  EXPECT_EQ(editor.share_request->render->fps, 30);
  EXPECT_EQ(editor.share_details->title, "Tour");
  EXPECT_FALSE(panel.share_request);
  EXPECT_FALSE(editor.share_outcome) << "an older outcome is not this share's";
  EXPECT_EQ(panel.upload_stage, "Starting\u2026");

  // The shell starts the worker with the render the export asked for.
  ShareJobs shares;
  std::optional<ShareJob> started;
  ShareServices services;
  services.start_worker = [&](ShareJob job) { started = std::move(job); };
  start_share_job(shares, editor, services, {});
  ASSERT_TRUE(started);
  const auto& render = std::get<ShareRender>(started->source);
  EXPECT_EQ(render.fps, 30);
  EXPECT_EQ(render.height, 1080u);
  EXPECT_EQ(render.quality, compression_quality(1));

  editor.share_progress = EditorShareProgress{"Uploading\u2026", 0.8};
  exchange_export_share(editor);
  EXPECT_EQ(panel.upload_stage, "Uploading\u2026");
  EXPECT_FLOAT_EQ(panel.upload_fraction, 0.8f);

  const ShareLinks links{"https://share.kestrova.app/s/abc", "https://f/v.mp4", std::nullopt};
  editor.share_outcome = links;
  exchange_export_share(editor);
  EXPECT_FALSE(panel.upload_stage);
  ASSERT_TRUE(panel.share_result);
  EXPECT_EQ(std::get<ShareLinks>(*panel.share_result), links);
  EXPECT_EQ(export_panel_title(panel), "Exported and shared");
  EXPECT_EQ(export_panel_view(panel), ExportPanelView::Result);
}

// However the upload stops (its "Cancel", Escape, or a cancel from elsewhere
// whose end the shell reports), the panel leaves the upload view for the
// export's result, which keeps the video.
TEST(ExportPanel, AStoppedUploadReturnsToTheResult) {
  enum class Stop { CancelButton, Escape, CancelledElsewhere };
  for (const Stop stop : {Stop::CancelButton, Stop::Escape, Stop::CancelledElsewhere}) {
    SCOPED_TRACE(static_cast<int>(stop));
    session::EditSession session;
    session.package.path = "/p/Demo.kestrova";
    EditorState editor(std::move(session));
    ExportPanelState& panel = editor.export_panel;
    panel.share_this_export = true;
    panel.outcome = ExportDone{"/v/Demo.mp4"};
    panel.upload_stage = "Uploading\u2026";
    editor.share_progress = EditorShareProgress{"Uploading\u2026", 0.8};
    ASSERT_EQ(export_panel_view(panel), ExportPanelView::Busy);

    switch (stop) {
      case Stop::CancelButton: panel.stop_upload = true; break;
      case Stop::Escape: EXPECT_FALSE(update_export_panel(panel, true)); break;
      case Stop::CancelledElsewhere:
        editor.share_progress.reset();
        editor.share_outcome = ShareFailed{"cancelled"};
        break;
    }
    exchange_export_share(editor);
    EXPECT_EQ(editor.cancel_share, stop != Stop::CancelledElsewhere);
    EXPECT_FALSE(panel.stop_upload);
    EXPECT_EQ(export_panel_view(panel), ExportPanelView::Result);
    EXPECT_EQ(export_panel_title(panel), "Export complete");
    EXPECT_FALSE(panel.share_result) << "a stop is no failed upload";
    EXPECT_EQ(std::get<ExportDone>(panel.outcome).video, "/v/Demo.mp4");

    // The worker's late end changes nothing.
    editor.share_progress.reset();
    editor.share_outcome = ShareFailed{"cancelled"};
    exchange_export_share(editor);
    EXPECT_EQ(export_panel_view(panel), ExportPanelView::Result);
    EXPECT_FALSE(panel.share_result);
  }
}

TEST(ExportPanel, StartingAnExportClosesTheSettingsAndForgetsTheLastOne) {
  kr::test::TempFolder temp;
  session::EditSession session;
  session.package.path = temp.path() / "Missing.kestrova";
  ExportPanelState panel;
  panel.open = true;
  panel.outcome = ExportFailed{"earlier"};
  panel.details_file_error = "earlier";
  panel.settings.share_with_export = true;
  panel.share_result = ShareFailed{"earlier"};
  int saves = 0;
  ExportStartOptions options;
  options.config = temp.path();
  start_export(panel, session, [&] { ++saves; }, options);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(panel.open);
  EXPECT_TRUE(std::holds_alternative<ExportOutcomeNone>(panel.outcome));
  EXPECT_FALSE(panel.details_file_error);
  EXPECT_TRUE(panel.share_this_export);
  EXPECT_FALSE(panel.share_result);
  ASSERT_TRUE(panel.job);
  EXPECT_TRUE(panel.started_at);
  // The package is missing: the job ends with a failure.
  std::optional<ExportFinished> finished;
  while (auto message = panel.job->progress.recv())
    if (auto* end = std::get_if<ExportFinished>(&*message)) finished = *end;
  ASSERT_TRUE(finished);
  EXPECT_TRUE(std::holds_alternative<std::string>(finished->result));
  panel.job->worker.join();
}

}  // namespace
}  // namespace kr::app
