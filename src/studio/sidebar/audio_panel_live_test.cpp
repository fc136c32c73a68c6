// The Audio tab in a real window on the test's X server, driven as a user
// does, against the loopback Jamendo backend: page 1 shown, "Load more"
// appends page 2, a row clicked downloads its track (the ring shows) and it
// becomes the video's music, playing from the music; Ctrl+Z and Ctrl+S give
// the original project back. Screenshots of the rows in each state, the
// Library groups and the credit row ("screenshots/audio-*.png").

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/watched.hpp"
#include "engine/audio_lanes.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_test_support.hpp"
#include "library/music/music_track.hpp"
#include "platform/testing/services.hpp"
#include "session/assets.hpp"
#include "ui/image_loader.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"
#include "studio/live_test_support.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using library::testing::jamendo_track;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::without_save_time;
using testing::xdotool;
using ui::gallery::GalleryWindow;

// A page of two tracks as the backend sends it: "<page>1" and "<page>2".
std::string page_reply(std::uint32_t page) {
  std::vector<library::Track> tracks;
  for (const char* n : {"1", "2"}) {
    library::Track track = jamendo_track(std::to_string(page) + n, library::testing::kLicenceBy);
    track.name = page == 1 && n[0] == '1' ? "Morning Light Over The Harbour At Dawn" : "Track " + track.id;
    track.duration = page == 1 ? 187 : 3700;
    tracks.push_back(track);
  }
  core::Json root = core::Json::object();
  auto& object = *root.get_ptr<core::Json::object_t*>();
  library::music_track_to_value(object, "results", tracks);
  root["totalPages"] = 2;
  return core::write_json_compact(root);
}

struct JamendoBackend {
  library::testing::MusicServer music;

  JamendoBackend() {
    music.answer_jamendo([](const test::RecordedRequest& request) {
      const core::Json body = library::testing::body_of(request);
      return test::Reply::json(page_reply(body.value("page", 1u)));
    });
    const fs::path gradients = fs::path(KR_SOURCE_DIR) / "assets" / "backgrounds" / "Gradients";
    music.server.route("GET", "/", test::Reply::bytes(test::read_text(gradients / "dusk.jpg"), "image/jpeg"));
    for (const char* id : {"11", "12", "21", "22"}) {
      test::Reply audio = test::Reply::bytes(library::testing::mp3_bytes(400'000), "audio/mpeg");
      audio.stall_after = 150'000;
      audio.stall = 2s;
      music.server.route("GET", std::string("/download/track/") + id + "/mp32/", std::move(audio));
    }
  }
};

TEST(AudioPanelLive, AJamendoTrackBecomesTheMusicAndUndoGivesTheProjectBack) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  testing::SidebarFixture f;
  JamendoBackend backend;
  app::EditorState& editor = f.editor();
  editor.sidebar_section = app::SidebarSection::Audio;
  app::editor_save_project(editor, app::SaveForm::WithFeedback);
  const fs::path project_file = editor.package_path() / "project.json";
  const std::string original = test::read_text(project_file);
  editor.undo_history.clear();

  test::ScopedEnv display("DISPLAY", services.display);
  struct ParkedPointer {
    ~ParkedPointer() { xdotool("mousemove --sync 0 0"); }
  } parked;
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto body = [&] {
    testing::editor_shortcuts(editor);
    f.draw();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(**window, body, done);
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const std::pair<int, int> corner = (*window)->position();
  // Where the item `path` lies, scrolled into the sidebar's view first.
  const auto find = [&](std::initializer_list<testing::IdPart> path) -> std::optional<ImRect> {
    std::optional<ImRect> rect;
    for (int tries = 0; tries < 3; ++tries) {
      frames_until([&] {
        rect = inspector_item_rect(inspector_item_id(path), [&] { (*window)->draw_with_desktop_input(body); });
        return rect.has_value();
      });
      if (!rect) return rect;
      ImGuiWindow* sidebar = testing::inspector_window();
      const ImRect inner = sidebar->InnerRect;
      if (rect->Min.y >= inner.Min.y && rect->Max.y <= inner.Max.y) return rect;
      ImGui::SetScrollY(sidebar, sidebar->Scroll.y + rect->GetCenter().y - inner.GetCenter().y);
      for (int i = 0; i < 2; ++i) (*window)->draw_with_desktop_input(body);
    }
    return rect;
  };
  const auto point_at = [&](const ImRect& rect, float dx) {
    const int x = corner.first + static_cast<int>(rect.Min.x + dx);
    const int y = corner.second + static_cast<int>(rect.GetCenter().y);
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(y));
  };
  const auto click = [&](std::initializer_list<testing::IdPart> path, float dx = -1) {
    const std::optional<ImRect> rect = find(path);
    if (!rect) return false;
    point_at(*rect, dx < 0 ? rect->GetWidth() * 0.5f : dx);
    xdotool("click 1");
    return true;
  };
  const auto chord = [&](const char* keys, const std::function<bool()>& done) {
    xdotool(std::string("keydown ") + keys);
    const bool seen = frames_until(done);
    xdotool(std::string("keyup ") + keys);
    return seen;
  };
  const auto screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  const auto shoot = [&](const char* name) {
    ui::wait_for_image_loads(test::kEventWaitLimit);
    (*window)->draw_with_desktop_input(body);
    ui::wait_for_image_loads(test::kEventWaitLimit);
    auto page = (*window)->screenshot(name, 380, 660, body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  };
  app::MusicPanelState& panel = editor.music_panel;

  xdotool("mousemove --sync " + std::to_string(corner.first + 600) + " " + std::to_string(corner.second + 500) +
          " click 1");
  // The Library groups first.
  shoot("audio-library");

  ASSERT_TRUE(click({"audio-panel", "background-audio", "music-tabs", 1, "Jamendo"}));
  ASSERT_TRUE(frames_until([&] { return panel.results.size() == 2 && panel.cover_files.size() == 2; }))
      << panel.results.size() << " results, " << panel.list_error.value_or("no error");
  ASSERT_TRUE(click({"audio-panel", "background-audio", "music-panel", "Load more"}));
  ASSERT_TRUE(frames_until([&] { return panel.results.size() == 4 && panel.loaded_page == 2; }));
  EXPECT_EQ(panel.results[2].id, "21");
  // A row under the pointer (before any key chord: after one, pointer moves
  // may no longer reach the window).
  const std::optional<ImRect> hovered = find({"audio-panel", "background-audio", "music-panel", "tracks", 3, "row"});
  ASSERT_TRUE(hovered);
  point_at(*hovered, 120);
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  shoot("audio-rows-hovered");

  // A row clicked: the ring while its audio arrives, then the music.
  ASSERT_TRUE(click({"audio-panel", "background-audio", "music-panel", "tracks", 0, "row"}, 120));
  ASSERT_TRUE(frames_until([&] { return panel.job_progress->load() > 0.2f; }));
  shoot("audio-row-downloading");
  project::AudioConfig& audio = editor.session.package.project.config.audio;
  ASSERT_TRUE(frames_until([&] { return audio.backgroundAudioFileName.has_value(); }))
      << panel.list_error.value_or("no error");
  EXPECT_EQ(audio.backgroundAudioFileName, "jamendo_11.mp3");
  EXPECT_TRUE(editor.playing);
  const auto clips = engine::project_music_clips(editor.session.package.project, editor.session.segments);
  ASSERT_FALSE(clips.empty());
  EXPECT_GE(editor.playhead_ms, clips.front().outputStartMs);
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text, "Background music: jamendo_11");
  EXPECT_EQ(editor.undo_history.size(), 1u);
  ASSERT_TRUE(chord("ctrl+s", [&] { return !editor.dirty; }));
  EXPECT_NE(test::read_text(project_file).find("\"backgroundAudioFileName\": \"jamendo_11.mp3\""), std::string::npos);

  // The rows: current, downloading before any progress and at 0.42, hovered,
  // a favourite.
  library::set_music_favorite(panel.library.library, panel.results[1], true);
  panel.job = app::MusicJobDownload{"21"};
  panel.job_progress->store(-1.0f);
  shoot("audio-rows-spinner");
  panel.job_progress->store(0.42f);
  shoot("audio-rows-42");
  panel.job = app::MusicJobIdle{};

  // The credit with its non-commercial note, on the current track.
  library::Credit credit{"Forty Two", "Ann Lee", std::string("https://www.jamendo.com/track/11"),
                         std::string(library::testing::kLicenceByNc)};
  ASSERT_TRUE(library::write_track_credit(editor.package_path() / "assets", "jamendo_11.mp3", credit));
  ImGui::SetScrollY(testing::inspector_window(), 0);
  for (int i = 0; i < 2; ++i) (*window)->draw_with_desktop_input(body);
  ImGui::SetScrollY(testing::inspector_window(), 420);
  shoot("audio-credit");

  // The Library tab's groups, the current track's group open.
  panel.tab = app::MusicTab::Library;
  audio.backgroundAudioFileName = session::list_background_audio(editor.session.asset_roots).front();
  for (int i = 0; i < 2; ++i) (*window)->draw_with_desktop_input(body);
  ImGui::SetScrollY(testing::inspector_window(), 10000);
  shoot("audio-library-groups");
  audio.backgroundAudioFileName = "jamendo_11.mp3";

  editor.playing = false;
  ASSERT_TRUE(chord("ctrl+z", [&] { return editor.undo_history.empty(); }));
  ASSERT_TRUE(chord("ctrl+s", [&] { return !editor.dirty; }));
  EXPECT_EQ(without_save_time(test::read_text(project_file)), without_save_time(original));
}

}  // namespace
}  // namespace kr::studio
