// The program in this process on the test's desktop, left alone: what the
// editor must do with no input at all. A project that opens shows the
// zoomed frame its export shows once the recording's input events are read,
// and an image picked for insertion is added and saved without another
// event.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/recording_folder.hpp"
#include "platform/testing/fake_program.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/document/project.hpp"
#include "project/document/zoom.hpp"
#include "media/reader.hpp"
#include "media/writer.hpp"
#include "render/compositor.hpp"
#include "render/image.hpp"
#include "session/edit_session.hpp"
#include "session/layer_test_support.hpp"
#include "session/package_test_support.hpp"
#include "export/export_worker.hpp"
#include "app/shell/app.hpp"
#include "app/services/background_work.hpp"
#include "app/editor/editor_open.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/editor/preview_picture.hpp"
#include "studio/host/run.hpp"
#include "studio/host/window_host.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

// The program run on this thread (`run_kestrova`) with a package on its
// command line, in private per-user folders, with no update check and no
// voice services. `frame` looks at every frame after its update and says
// when the test has what it waits for; the window then closes, as it does
// once `stop` is called from any thread, or once the overall wait has
// passed (then the window is woken, since a fault may leave it asleep).
class ProgramHere {
 public:
  using FrameCheck = std::function<bool(app::App&, WindowHost&)>;

  ProgramHere(const kr::test::TestServices& services, const fs::path& folder)
      : display_("DISPLAY", services.wm_display), users_(folder / "user") {}

  void run(const fs::path& package, const FrameCheck& frame) {
    std::thread watchdog([this] {
      std::unique_lock lock(mutex_);
      if (!ended_.wait_for(lock, test::kEventWaitLimit, [&] { return finished_; })) {
        lock.unlock();
        stop();
      }
    });
    RunOptions options;
    options.fonts.script_faces = false;
    options.configure = [](app::AppStart& start) {
      start.services.spawn_update_check = [](core::RepaintRequest) {};
      start.services.start_voice_services = [] {};
    };
    options.prepare = [&](app::App& app, WindowHost& host) {
      {
        std::lock_guard lock(mutex_);
        wake_ = host.repaint_handle();
      }
      host.after_update = [&app, &host, &frame, this] {
        if (stopped_ || frame(app, host)) host.close_window();
      };
    };
    const std::string path = package.string();
    const char* argv[] = {"kestrova", path.c_str()};
    EXPECT_EQ(run_kestrova(argv, options), 0);
    // As the program's main does: the preview render of its last save ends
    // before the package's folder goes.
    EXPECT_TRUE(app::wait_for_background_work(test::kEventWaitLimit));
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    ended_.notify_all();
    watchdog.join();
  }

  void stop() {
    stopped_ = true;
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      wake = wake_;
    }
    if (wake) wake();
  }

 private:
  test::ScopedEnv display_;
  test::ScopedUserFolders users_;
  test::ScopedEnv no_start_new_{"KR_START_NEW", std::nullopt};
  test::ScopedEnv no_permissions_{"KR_SHOW_PERMISSIONS", std::nullopt};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool finished_ = false;
  std::function<void()> wake_;
};

// Root mean square difference of the colour channels, in percent of 255.
double rmse_percent(const Pixels& a, const Pixels& b) {
  double sum = 0;
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) sum += (double(a[i + c]) - b[i + c]) * (double(a[i + c]) - b[i + c]);
  return std::sqrt(sum / double(a.size() / 4 * 3)) / 255 * 100;
}

// Frame `index` of `video` decoded at `fps`; empty when it has none.
Pixels decoded_frame(const fs::path& video, double fps, int index) {
  auto reader = media::VideoReader::open(video, {.fps = fps});
  EXPECT_TRUE(reader) << (reader ? "" : reader.error().display());
  for (int i = 0; reader; ++i) {
    auto frame = reader->next_frame();
    if (!frame || !*frame) break;
    if (i == index) return Pixels((*frame)->pixels().begin(), (*frame)->pixels().end());
  }
  return {};
}

// What the encoder alone loses on `picture`: held for three frames in a
// video with the export's settings and decoded again.
double encoder_loss(const Pixels& picture, std::uint32_t width, std::uint32_t height, double fps,
                    const fs::path& video) {
  media::WriterSettings settings;
  settings.fps = fps;
  settings.quality = 1;
  settings.width = width;
  settings.height = height;
  auto writer = media::video_writer_spawn(video, settings);
  EXPECT_TRUE(writer) << (writer ? "" : writer.error().display());
  if (!writer) return 100;
  for (int repeat = 0; repeat < 3; ++repeat)
    EXPECT_TRUE(media::video_writer_push_frame(*writer, std::as_bytes(std::span(picture))));
  auto finished = media::video_writer_finish(std::move(*writer));
  EXPECT_TRUE(finished) << (finished ? "" : finished.error().display());
  return rmse_percent(picture, decoded_frame(video, fps, 1));
}

struct Shown {
  Pixels pixels;
  std::uint32_t width = 0, height = 0;
  double playhead_ms = 0;
};

// A project whose recording's pointer rests near the top left, with a zoom
// that follows it, closed with the playhead inside the zoom: opened again,
// the preview first shows the frame without the events (which are read
// after its first picture), then must show the frame the export writes at
// that time.
TEST(EditorWithoutInputLive, AReopenedProjectShowsTheZoomedFrameItsExportShows) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  const kr::test::RecordingSpec spec{.session_ms = {3000}, .microphone = false};
  constexpr double kFps = 30;
  constexpr double kPlayheadMs = 1600;  // export frame 48
  project::Project project = session::testing::recording_project(spec);
  project.scenes.front().zooms.push_back(project::new_click_zoom(800, 2500, 2));
  project.data[std::string(app::kPlaybackPositionKey)] = kPlayheadMs;
  const fs::path package = session::testing::write_package(temp.path() / "Trip.kestrova", spec, project);

  ProgramHere program(services, temp.path());
  std::optional<Shown> shown;
  program.run(package, [&](app::App& app, WindowHost&) {
    app::EditorState* editor = app.editor();
    if (!editor || !editor->compositor || editor->canvas.frames_shown == 0) return false;
    const session::EditSession& session = editor->session;
    const bool events_applied = !session.input_events_pending && !session.input_events_job;
    if (!events_applied || editor->rendered_preview_time != editor->playhead_ms || session.screen.awaiting_exact ||
        session::session_has_decoded_news(session))
      return false;
    const GuiContextReleased released;
    auto pixels = render::read_back_frame(*editor->compositor);
    if (!pixels) return false;
    const render::GpuImage& target = editor->compositor->target();
    shown = Shown{std::move(*pixels), target.width(), target.height(), editor->playhead_ms};
    return true;
  });
  ASSERT_TRUE(shown) << "the editor never showed a frame with the recording's input events";
  EXPECT_EQ(shown->playhead_ms, kPlayheadMs);

  export_::ProjectVideoJob job;
  job.output = temp.path() / "Trip.mp4";
  job.fps = kFps;
  job.quality = 1;
  job.height = shown->height;
  job.include_audio = false;
  job.package = package;
  auto video = export_::render_project_video(job, {}, {});
  ASSERT_TRUE(video) << video.error();
  ASSERT_EQ(video->size.width, shown->width);
  ASSERT_EQ(video->size.height, shown->height);
  const Pixels exported = decoded_frame(video->video, kFps, static_cast<int>(std::lround(kPlayheadMs * kFps / 1000)));
  ASSERT_EQ(exported.size(), shown->pixels.size());
  const double loss = encoder_loss(shown->pixels, shown->width, shown->height, kFps, temp.path() / "stills.mp4");
  const double apart = rmse_percent(shown->pixels, exported);
  std::printf("preview against the export: %.2f %% (the encoder alone %.2f %%)\n", apart, loss);
  EXPECT_LE(apart - loss, 1.0) << "the reopened preview does not show the export's frame";
  const fs::path pictures = session::testing::picture_folder();
  EXPECT_TRUE(kr::test::write_rgba_png(pictures / "reopened-preview.png", shown->pixels, shown->width, shown->height));
  EXPECT_TRUE(kr::test::write_rgba_png(pictures / "reopened-export.png", exported, shown->width, shown->height));
}

std::string file_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The picture copied into `folder` (a ".png"), or an empty path.
fs::path copied_picture(const fs::path& folder) {
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error))
    if (item.path().extension() == ".png") return item.path();
  return {};
}

// Waits up to `limit` for `done`, looking every 50 ms.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// An editor at rest (it asks for no frame of its own); the I key opens the
// file dialog (a stand-in zenity that picks a picture) and the import job
// copies the picture into the package. The job's result is applied and
// saved with no other event.
TEST(EditorWithoutInputLive, AnInsertedImageIsSavedWithNoInput) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  const kr::test::RecordingSpec spec{
      .session_ms = {2000}, .width = 160, .height = 90, .fps = 30, .preset = "ultrafast"};
  const fs::path package = session::testing::write_package(temp.path() / "Trip.kestrova", spec);
  const fs::path picture = temp.path() / "Sticker.png";
  const Pixels white(std::size_t{64} * 48 * 4, 0xff);
  ASSERT_TRUE(kr::test::write_rgba_png(picture, white, 64, 48));
  const fs::path bin = temp.path() / "bin";
  test::write_fake_program(bin, "zenity", "printf '%s\\n' '" + picture.string() + "'");
  const char* path = std::getenv("PATH");
  test::ScopedEnv dialogs("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));

  // What the script reads of the program's frames: how many, and the
  // window once the editor's first picture showed.
  struct Frames {
    std::uint64_t count = 0;
    std::optional<std::uint64_t> window;
  };
  test::Watched<Frames> frames;
  ProgramHere program(services, temp.path());
  // How long after the picture's copy the project named it.
  std::optional<std::chrono::milliseconds> saved;
  bool copied = false;
  std::thread script([&] {
    // Once the editor shows and has stopped drawing (a program at rest
    // asks for no frame: a second without one), the one key press.
    bool resting = frames.wait_until([](const Frames& f) { return f.window.has_value(); });
    const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
    while (resting) {
      const std::uint64_t seen = frames.read([](const Frames& f) { return f.count; });
      if (!frames.wait_until([&](const Frames& f) { return f.count != seen; }, std::chrono::seconds(1))) break;
      resting = std::chrono::steady_clock::now() < deadline;
    }
    if (resting) {
      const std::string line = "DISPLAY=" + services.wm_display + " xdotool windowactivate --sync " +
                               std::to_string(*frames.get().window) + " key i";
      EXPECT_EQ(std::system(line.c_str()), 0) << line;
      copied = wait_until([&] { return !copied_picture(package / "media").empty(); }, test::kEventWaitLimit);
      const auto copied_at = std::chrono::steady_clock::now();
      const std::string name = copied_picture(package / "media").filename().string();
      if (copied && wait_until([&] { return file_text(package / "project.json").find(name) != std::string::npos; },
                               test::kEventWaitLimit))
        saved = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - copied_at);
    }
    program.stop();
  });
  program.run(package, [&](app::App& app, WindowHost& host) {
    app::EditorState* editor = app.editor();
    const bool shown = editor && editor->canvas.frames_shown > 0;
    frames.change([&](Frames& f) {
      ++f.count;
      if (shown && !f.window) f.window = host.native_window().value_or(app::NativeWindow{}).x11_window;
    });
    return false;
  });
  script.join();
  ASSERT_TRUE(copied) << "the picture was never copied into the package";
  ASSERT_TRUE(saved) << "project.json never named the inserted picture";
  std::printf("saved %lld ms after the picture's copy\n", static_cast<long long>(saved->count()));
  EXPECT_LE(*saved, std::chrono::seconds(2)) << "project.json named the inserted picture only after 2 s";
}

}  // namespace
}  // namespace kr::studio
