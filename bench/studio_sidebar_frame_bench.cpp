// A frame of the sidebar on a large project over an hour of recording (3600
// slices and zooms, a text track of 3600 clips, an hour of pointer input):
// an empty frame (the window alone), the General tab with nothing selected,
// then each inspector, and a frame of a "Level" drag (the value written, the
// live refresh, the frame drawn). The General tab also with 200 wallpapers
// (listed from disk every frame) and with 90 Unsplash photo tiles, each with
// its pictures shown (loaded into textures) and without them (placeholders);
// the Chapters tab with 200 chapters (their places and description made anew
// every frame), the Cursor tab with its set previews kept and drawn anew, and
// the Narration tab with 40 takes and a take inspector, with and without a
// preview being prepared; the Narration tab with the own-voice form open
// and its meter running, with and without a preview being prepared; the
// Camera Style and Captions tabs (see their block).
// Each runs five times; compare the medians with the 16.7 ms of a frame at 60
// frames per second.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "bench_projects.hpp"
#include "bench_sessions.hpp"
#include "engine/title_cards.hpp"
#include "project/editing/voice_overs.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/edit_session.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/sidebar/camera_rules.hpp"
#include "app/sidebar/my_voice_rules.hpp"
#include "audio/mic_meter.hpp"
#include "studio/sidebar/sidebar_host.hpp"
#include "ui/image_loader.hpp"
#include "ui/testing/counting_textures.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "ui/widget_host.hpp"

namespace {

using namespace kr;

// The editor on the hour with a mask, a title card and an audio clip added.
app::EditorState& hour_editor() {
  static app::EditorState editor(bench::hour_session());
  static const bool prepared = [] {
    project::Scene& scene = editor.session.package.project.scenes.front();
    project::Mask mask = project::new_mask(0, 4000, "sensitive-data", {core::Rect{10, 10, 100, 50}});
    mask.id = "bench-mask";
    scene.masks.push_back(mask);
    engine::insert_blank_card(scene, 1, 3000);
    project::AudioClip clip;
    clip.id = "bench-clip";
    clip.sourceEndMs = 4000;
    project::write_scene_audio_clips(scene, std::vector<project::AudioClip>{clip});
    app::editor_after_edit(editor);
    return true;
  }();
  benchmark::DoNotOptimize(prepared);
  editor.undo_history.clear();
  editor.selected_zoom.reset();
  editor.selected_mask.reset();
  editor.selected_cut.reset();
  editor.selected_audio_clip.reset();
  return editor;
}

void frame(ui::testing::HeadlessImGui& gui, app::EditorState& editor,
           app::SidebarSection tab = app::SidebarSection::General) {
  gui.begin_frame();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({360, 800});
  ImGui::Begin("sidebar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  studio::sidebar_host(editor, tab);
  ImGui::End();
  benchmark::DoNotOptimize(gui.end_frame()->TotalVtxCount);
}

void run_frames(benchmark::State& state, app::EditorState& editor,
                app::SidebarSection tab = app::SidebarSection::General) {
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) frame(gui, editor, tab);
}

void BM_SidebarEmptyFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) {
    gui.begin_frame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({360, 800});
    ImGui::Begin("sidebar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::End();
    benchmark::DoNotOptimize(gui.end_frame()->TotalVtxCount);
  }
}

namespace fs = std::filesystem;

// 200 wallpapers in 10 categories, each a copy of one of the repository's.
const session::AssetRoots& wallpaper_roots() {
  static const session::AssetRoots roots = [] {
    const fs::path root = fs::temp_directory_path() / "kr-bench-wallpapers";
    const fs::path picture = fs::path(KR_SOURCE_DIR) / "assets" / "backgrounds" / "Gradients" / "mint.jpg";
    for (int category = 0; category < 10; ++category) {
      const fs::path folder = root / "backgrounds" / ("Category" + std::to_string(category));
      fs::create_directories(folder);
      for (int i = 0; i < 20; ++i) {
        const fs::path file = folder / ("wallpaper-" + std::to_string(i) + ".jpg");
        if (!fs::exists(file)) fs::copy_file(picture, file);
      }
    }
    return session::AssetRoots{{root}, nullptr};
  }();
  return roots;
}

// The General tab drawn with the pictures as textures (`shown`) or as
// placeholders, after the pictures of the first frame have loaded.
void run_general_frames(benchmark::State& state, app::EditorState& editor, bool shown) {
  ui::testing::CountingTextures textures;
  ui::set_texture_store(shown ? &textures : nullptr);
  ui::clear_image_cache();
  ui::testing::HeadlessImGui gui;
  frame(gui, editor);
  ui::wait_for_image_loads(std::chrono::seconds(20));
  for (auto _ : state) frame(gui, editor);
  ui::clear_image_cache();
  ui::set_texture_store(nullptr);
}

void BM_SidebarGeneralWallpapers(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const session::AssetRoots roots = editor.session.asset_roots;
  project::Background& background = editor.session.package.project.config.styles.background;
  background.type = "system";
  background.systemName = "Category0/wallpaper-3.jpg";
  editor.session.asset_roots = wallpaper_roots();
  run_general_frames(state, editor, state.range(0) != 0);
  editor.session.asset_roots = roots;
}

void BM_SidebarGeneralPhotos(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  app::PhotoBrowserState& browser = editor.photo_browser;
  browser.started = true;  // no search: the tiles below are the results
  browser.photos.clear();
  browser.thumbnails.clear();
  const fs::path picture = wallpaper_roots().roots.front() / "backgrounds" / "Category0" / "wallpaper-0.jpg";
  for (int i = 0; i < 90; ++i) {
    library::Photo photo;
    photo.id = "photo-" + std::to_string(i);
    photo.author = "Ann Lee";
    browser.photos.push_back(photo);
    // Each tile its own file, so that each is its own texture.
    const fs::path thumbnail = picture.parent_path().parent_path() / ("thumb-" + std::to_string(i) + ".jpg");
    if (!fs::exists(thumbnail)) fs::copy_file(picture, thumbnail);
    browser.thumbnails.emplace(photo.id, thumbnail);
  }
  editor.session.package.project.config.styles.background.type = "unsplash";
  run_general_frames(state, editor, state.range(0) != 0);
  editor.session.package.project.config.styles.background = project::default_wallpaper();
}

void BM_SidebarNothingSelected(benchmark::State& state) { run_frames(state, hour_editor()); }

void BM_SidebarZoom(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  editor.selected_zoom = editor.session.package.project.scenes.front().zooms.back().id;
  run_frames(state, editor);
}

void BM_SidebarMask(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  editor.selected_mask = "bench-mask";
  run_frames(state, editor);
}

void BM_SidebarTitleCard(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  editor.selected_cut = 1;
  run_frames(state, editor);
}

void BM_SidebarAudioClip(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  editor.selected_audio_clip = "bench-clip";
  run_frames(state, editor);
}

// One frame of a held "Level" drag: the new value written with its live
// refresh (the session rebuilt from the hour's project), then the frame.
void BM_SidebarLevelDragFrame(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  project::Zoom& zoom = editor.session.package.project.scenes.front().zooms.back();
  editor.selected_zoom = zoom.id;
  ui::testing::HeadlessImGui gui;
  double level = 1;
  for (auto _ : state) {
    level = level >= 3.9 ? 1 : level + 0.01;
    app::apply_slider_gesture(editor, app::SliderGesture{1, true, false, true}, app::LiveAudio::Skip,
                              [&] { editor.session.package.project.scenes.front().zooms.back().zoom = level; });
    frame(gui, editor);
  }
  app::end_continuous_edits(editor);
}

// 200 chapters spread over the hour, on its timeline.
void BM_SidebarChaptersTab(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  project::Scene& scene = editor.session.package.project.scenes.front();
  const project::JsonMap before = scene.extra;
  std::vector<project::Chapter> chapters;
  for (int i = 0; i < 200; ++i) {
    chapters.push_back({"bench-chapter-" + std::to_string(i), "Chapter " + std::to_string(i + 1), i * 18000.0,
                        std::nullopt, {}});
  }
  project::write_scene_chapters(scene, std::move(chapters));
  run_frames(state, editor, app::SidebarSection::Chapters);
  scene.extra = before;
}

// The previews are kept in the picture cache after their first frame.
void BM_SidebarCursorTab(benchmark::State& state) {
  run_frames(state, hour_editor(), app::SidebarSection::Cursor);
}

// Every frame draws the five set previews anew, as the first frame does.
void BM_SidebarCursorTabMakingPreviews(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) {
    ui::clear_image_cache();
    frame(gui, editor, app::SidebarSection::Cursor);
  }
}

// The hour with 40 narration takes, the last one selected, on the Narration
// tab: the tab with its takes summary and the take's inspector.
app::EditorState& narration_editor() {
  app::EditorState& editor = hour_editor();
  static const std::string last = [&] {
    project::Scene& scene = editor.session.package.project.scenes.front();
    std::string id;
    for (int i = 0; i < 40; ++i) {
      project::VoiceOver take = project::new_recorded_voice_over("take.wav", 60'000.0 * i, 5000);
      take.source = core::Json{{"type", "kokoro"}, {"text", "Take " + std::to_string(i)}, {"voiceId", "am_puck"}};
      id = take.id;
      scene.voiceOvers.push_back(std::move(take));
    }
    app::editor_after_edit(editor);
    return id;
  }();
  editor.undo_history.clear();
  editor.selected_voice_over = last;
  editor.narration_script = "A script of a few words.";
  return editor;
}

void BM_SidebarNarrationTab(benchmark::State& state) {
  app::EditorState& editor = narration_editor();
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) frame(gui, editor, app::SidebarSection::Narration);
  editor.selected_voice_over.reset();
}

// The same while a voice preview is being prepared (its status row shows).
void BM_SidebarNarrationTabPreviewing(benchmark::State& state) {
  app::EditorState& editor = narration_editor();
  const library::NarrationJobStart ends = library::begin_narration_job(editor.narration, library::NarrationActivity::Preview);
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) frame(gui, editor, app::SidebarSection::Narration);
  editor.narration = {};
  editor.selected_voice_over.reset();
}

#define KR_SIDEBAR_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
KR_SIDEBAR_BENCH(BM_SidebarEmptyFrame);
KR_SIDEBAR_BENCH(BM_SidebarNothingSelected);
KR_SIDEBAR_BENCH(BM_SidebarGeneralWallpapers)->ArgName("pictures")->Arg(0)->Arg(1);
KR_SIDEBAR_BENCH(BM_SidebarGeneralPhotos)->ArgName("pictures")->Arg(0)->Arg(1);
KR_SIDEBAR_BENCH(BM_SidebarZoom);
KR_SIDEBAR_BENCH(BM_SidebarMask);
KR_SIDEBAR_BENCH(BM_SidebarTitleCard);
KR_SIDEBAR_BENCH(BM_SidebarAudioClip);
KR_SIDEBAR_BENCH(BM_SidebarLevelDragFrame);
KR_SIDEBAR_BENCH(BM_SidebarChaptersTab);
KR_SIDEBAR_BENCH(BM_SidebarCursorTab);
KR_SIDEBAR_BENCH(BM_SidebarCursorTabMakingPreviews);
KR_SIDEBAR_BENCH(BM_SidebarNarrationTab);
KR_SIDEBAR_BENCH(BM_SidebarNarrationTabPreviewing);

// The Audio tab: the Jamendo tab with 200 results, each with its cover shown
// (loaded into a texture) or as the placeholder, and the Library tab with 300
// built-in tracks in 10 groups (listed from disk every frame), one group open.
const session::AssetRoots& music_roots() {
  static const session::AssetRoots roots = [] {
    const fs::path root = fs::temp_directory_path() / "kr-bench-music";
    for (int category = 0; category < 10; ++category) {
      const fs::path folder = root / "background-audio" / ("group" + std::to_string(category));
      fs::create_directories(folder);
      for (int i = 0; i < 30; ++i) {
        const fs::path file = folder / ("Track " + std::to_string(i) + ".mp3");
        if (!fs::exists(file)) std::ofstream(file) << "ID3";
      }
    }
    return session::AssetRoots{{root}, nullptr};
  }();
  return roots;
}

void BM_SidebarAudioJamendo(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  app::MusicPanelState& panel = editor.music_panel;
  panel.initialised = true;  // no search: the tracks below are the results
  panel.tab = app::MusicTab::Jamendo;
  panel.results.clear();
  panel.cover_files.clear();
  const fs::path picture = wallpaper_roots().roots.front() / "backgrounds" / "Category0" / "wallpaper-0.jpg";
  for (int i = 0; i < 200; ++i) {
    library::Track track;
    track.id = std::to_string(1000 + i);
    track.name = "Track number " + std::to_string(i) + " with a title of some length";
    track.artist = "Artist " + std::to_string(i);
    track.duration = 187 + static_cast<std::uint32_t>(i);
    track.download = "https://prod-1.storage.jamendo.com/download/track/" + track.id;
    track.licenseUrl = "https://creativecommons.org/licenses/by/4.0/";
    track.shareUrl = "https://www.jamendo.com/track/" + track.id;
    panel.results.push_back(track);
    const fs::path cover = picture.parent_path().parent_path() / ("cover-" + track.id + ".jpg");
    if (!fs::exists(cover)) fs::copy_file(picture, cover);
    panel.cover_files.emplace(track.id, cover);
  }
  editor.session.package.project.config.audio.backgroundAudioFileName = "jamendo_1003.mp3";
  ui::testing::CountingTextures textures;
  ui::set_texture_store(state.range(0) != 0 ? &textures : nullptr);
  ui::clear_image_cache();
  ui::testing::HeadlessImGui gui;
  frame(gui, editor, app::SidebarSection::Audio);
  ui::wait_for_image_loads(std::chrono::seconds(20));
  for (auto _ : state) frame(gui, editor, app::SidebarSection::Audio);
  ui::clear_image_cache();
  ui::set_texture_store(nullptr);
  editor.music_panel = {};
  editor.session.package.project.config.audio.backgroundAudioFileName.reset();
}

void BM_SidebarAudioLibrary(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const session::AssetRoots roots = editor.session.asset_roots;
  editor.session.asset_roots = music_roots();
  editor.music_panel.tab = app::MusicTab::Library;
  editor.session.package.project.config.audio.backgroundAudioFileName = "group3/Track 7.mp3";
  run_frames(state, editor, app::SidebarSection::Audio);
  editor.session.package.project.config.audio.backgroundAudioFileName.reset();
  editor.session.asset_roots = roots;
}

KR_SIDEBAR_BENCH(BM_SidebarAudioJamendo)->ArgName("covers")->Arg(0)->Arg(1);
KR_SIDEBAR_BENCH(BM_SidebarAudioLibrary);
// The Camera Style and Captions tabs. Camera Style idle (its look list read
// from the asset folders every frame) and in a frame of a held wheel drag
// (the new shift written with its live refresh, which also makes the canvas
// render its preview again, then the frame); Captions while a transcription
// runs (progress arriving every frame), with the style section of 600 caption
// lines and without captions (the transcript section alone).
void BM_SidebarCameraStyleTab(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  ui::testing::HeadlessImGui gui;
  for (auto _ : state) frame(gui, editor, app::SidebarSection::CameraStyle);
}

void BM_SidebarCameraStyleWheelDragFrame(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  ui::testing::HeadlessImGui gui;
  double red = 0;
  for (auto _ : state) {
    red = red >= 0.5 ? 0.01 : red + 0.01;
    app::apply_slider_gesture(editor, app::SliderGesture{7, true, false, true}, app::LiveAudio::Skip, [&] {
      app::edit_grade(editor.session.package.project.config.camera, [&](project::ColorGrade& grade) {
        grade.lift = {red, -red / 2, -red / 2, 0};
      });
    });
    frame(gui, editor, app::SidebarSection::CameraStyle);
  }
  app::end_continuous_edits(editor);
  editor.session.package.project.config.camera.krColorGrade.reset();
}

void BM_SidebarCaptionsRunningJob(benchmark::State& state) {
  app::EditorState& editor = hour_editor();
  const std::vector<engine::CaptionLine> kept = editor.session.captions.lines;
  editor.session.captions.lines.clear();
  // The hour has no recording metadata; a microphone of one session gives
  // the tab its transcript section.
  project::Recorder microphone;
  microphone.type = "microphone";
  microphone.sessions.resize(1);
  editor.session.package.recording = project::RecordingMetadata{};
  editor.session.package.recording->recorders.push_back(microphone);
  if (state.range(0) == 1) {
    for (int i = 0; i < 600; ++i) {
      engine::CaptionLine line;
      line.words.push_back(engine::CaptionWord{"word", i * 6000.0, i * 6000.0 + 400});
      line.start_ms = i * 6000.0;
      line.end_ms = line.start_ms + 400;
      editor.session.captions.lines.push_back(std::move(line));
    }
  }
  auto [sender, receiver] = core::make_channel<speech::TranscriptionEvent>();
  editor.transcription.job =
      app::TranscriptionPanelState::Running{std::move(receiver), std::make_shared<std::atomic<bool>>(false)};
  ui::testing::HeadlessImGui gui;
  std::uint8_t percent = 0;
  for (auto _ : state) {
    percent = static_cast<std::uint8_t>((percent + 1) % 100);
    sender.send(speech::TranscriptionTranscribing{percent, 1, 3});
    frame(gui, editor, app::SidebarSection::Captions);
  }
  editor.transcription.job.reset();
  editor.session.captions.lines = kept;
  editor.session.package.recording.reset();
}
KR_SIDEBAR_BENCH(BM_SidebarCameraStyleTab);
KR_SIDEBAR_BENCH(BM_SidebarCameraStyleWheelDragFrame);
KR_SIDEBAR_BENCH(BM_SidebarCaptionsRunningJob)->ArgName("captions")->Arg(0)->Arg(1);
// The Narration tab with the own-voice form open and its meter running (a
// meter on the default microphone whose level moves each frame, the level
// history full, two takes listed), without and with a voice preview being
// prepared.
void BM_SidebarMyVoiceForm(benchmark::State& state) {
  app::EditorState& editor = narration_editor();
  editor.selected_voice_over.reset();
  editor.microphones.emplace();
  app::MyVoiceState& form = editor.my_voice;
  form.open = true;
  audio::LevelMeter meter;
  meter.device_key = std::string(audio::kDefaultMicrophoneId);
  meter.level = std::make_shared<audio::InputLevel>();
  form.meter = std::move(meter);
  form.drawn_at = std::chrono::steady_clock::now();
  form.level_history.assign(app::kLevelHistoryLength, 0.5f);
  form.recordings = {{"/bench/take-1.wav", std::nullopt, 6000, false, false},
                     {"/bench/take-2.wav", std::nullopt, 7000, false, false}};
  form.chosen = {"/bench/take-1.wav"};
  std::optional<library::NarrationJobStart> ends;
  if (state.range(0) != 0) {
    ends = library::begin_narration_job(editor.narration, library::NarrationActivity::Preview);
  }
  ui::testing::HeadlessImGui gui;
  float level = 0;
  for (auto _ : state) {
    level = level > 0.9f ? 0.01f : level + 0.05f;
    form.meter->level->store(level);
    frame(gui, editor, app::SidebarSection::Narration);
  }
  editor.narration = {};
  editor.my_voice = {};
}
KR_SIDEBAR_BENCH(BM_SidebarMyVoiceForm)->ArgName("previewing")->Arg(0)->Arg(1);

}  // namespace
