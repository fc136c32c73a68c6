// The start screen's cards, the settings menu, the picker's camera,
// microphone, system-audio and device menus, the presets menu and the preset
// dialog drawn in a real window on the test's X server (SDL's x11 driver,
// Dear ImGui's OpenGL 3 back end on llvmpipe), with their pictures left in
// the build folder ("studio_menus/*.png") to look at, the start screen's and
// the picker's in both standard palettes against the goldens in
// tests/fixtures/studio/menus (KR_WRITE_GOLDEN=1 writes them anew); and a
// preset saved, renamed and deleted on disk through the drawn dialog and the
// keyboard.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "render/image.hpp"
#include "studio/home_cards.hpp"
#include "studio/live_test_support.hpp"
#include "studio/picker/menus.hpp"
#include "studio/preset_dialog.hpp"
#include "studio/presets_menu.hpp"
#include "studio/presets_test_support.hpp"
#include "studio/settings_menu.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::use_palette;
using ui::gallery::GalleryWindow;
using ui::gallery::Page;
using ui::gallery::Pointer;

const fs::path kGoldens = fs::path(KR_SOURCE_DIR) / "tests/fixtures/studio/menus";

void save_picture(const Page& page) {
  const fs::path path = fs::current_path() / "studio_menus" / (page.name + ".png");
  fs::create_directories(path.parent_path());
  auto png = render::encode_png_rgba(page.rgba, page.width, page.height);
  ASSERT_TRUE(png.has_value());
  ASSERT_TRUE(core::atomic_write(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())));
}

// How many pixels of `page` are exactly `colour` (RGB).
int pixels_of(const Page& page, ImU32 colour) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < page.rgba.size(); i += 4) {
    n += page.rgba[i] == (colour & 0xFF) && page.rgba[i + 1] == ((colour >> 8) & 0xFF) &&
         page.rgba[i + 2] == ((colour >> 16) & 0xFF);
  }
  return n;
}

// A picture for the first card: a sky over a field.
std::vector<std::uint8_t> landscape(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const bool sky = y < height * 3 / 5;
      p[0] = sky ? 90 : 60;
      p[1] = sky ? 150 : static_cast<std::uint8_t>(120 + x * 60 / width);
      p[2] = sky ? 230 : 50;
      p[3] = 255;
    }
  }
  return rgba;
}

void press_key(SDL_Scancode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = key;
  event.key.keysym.sym = SDL_GetKeyFromScancode(key);
  SDL_PushEvent(&event);
}
void release_key(SDL_Scancode key) {
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.keysym.scancode = key;
  event.key.keysym.sym = SDL_GetKeyFromScancode(key);
  SDL_PushEvent(&event);
}
void type_text(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
  SDL_PushEvent(&event);
}

// DISPLAY as the test services' environment file gives it.
std::string services_display() {
  const char* file = std::getenv("KR_TEST_SERVICES_ENV");
  std::ifstream in(file != nullptr ? file : "");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("DISPLAY=")) return line.substr(8);
  }
  return {};
}

class StudioMenusLive : public testing::PresetsEditor {
 protected:
  void SetUp() override {
    // The test GPU of the fixture took DISPLAY away (its EGL is surfaceless);
    // the window needs it back.
    display_ = std::make_unique<kr::test::ScopedEnv>("DISPLAY", services_display());
    KR_TEST_SERVICES_OR_FAIL(services);
    ASSERT_FALSE(services.display.empty());
    auto opened = GalleryWindow::open("x11");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    window = std::move(*opened);
  }
  std::unique_ptr<kr::test::ScopedEnv> display_;
  std::unique_ptr<GalleryWindow> window;
};

// Compares `page` with its golden (KR_WRITE_GOLDEN=1 writes it anew); the
// run's picture lands in "studio_menus/".
void expect_golden(const Page& page) {
  const auto checked = ui::gallery::check_golden(page, kGoldens / (page.name + ".png"),
                                                 fs::current_path() / "studio_menus" / (page.name + ".png"));
  EXPECT_TRUE(checked.has_value()) << checked.error().text();
}

// `body` in a pop-up frame of the picker's (corner radius 10, entry 27
// inside a 1-point outline of entry 28, a margin of 6) at `at`, sized to
// what it draws.
void picker_popup(const char* name, ImVec2 at, const std::function<void()>& body) {
  ImGui::SetNextWindowPos(at);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {6, 6});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_imgui_u32(ui::palette_colour(ui::kTranslucent2)));
  ImGui::PushStyleColor(ImGuiCol_Border, ui::to_imgui_u32(ui::palette_colour(ui::kTranslucent3)));
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing);
  body();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
}

TEST_F(StudioMenusLive, TheStartScreenCardsTheSettingsMenuAndThePickerMenusInBothPalettes) {
  // The update section's title shows the program's version.
  const kr::test::ScopedEnv version("KR_FAKE_VERSION", "2.0.0");
  std::vector<fs::path> entries;
  for (const char* name : {"Trip to the coast.kestrova", "Product demo.kestrova", "Untitled.kestrova"}) {
    entries.push_back(folder / name);
    write_file(entries.back() / "project.json", "{}");
  }
  write_file(entries[1] / "QuickLook" / "Preview.png", "not loaded yet");
  const auto picture = landscape(640, 400);
  app::ProjectThumbnails thumbnails;
  thumbnails.textures[entries[0]] = app::ThumbnailTexture{ui::texture_store()->upload(picture.data(), 640, 400), 640, 400};
  thumbnails.refreshing.push_back(entries[0]);

  app::PickerAction action;
  ImVec2 grid{};
  ImVec2 header{};
  float right = 0;
  const auto cards = [&] {
    // The spinner of the card being refreshed stands still.
    ImGui::GetCurrentContext()->Time = 0.3;
    ImGui::BeginChild("recent projects", {600, 0}, false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysUseWindowPadding);
    header = ImGui::GetCursorScreenPos();
    right = header.x + ImGui::GetContentRegionAvail().x;
    ui::recent_projects_header([&](ui::RightToLeftRow& row) { home_actions(action, row); });
    ImGui::Dummy({0, 12});
    grid = ImGui::GetCursorScreenPos();
    project_card_grid(entries, &thumbnails, std::nullopt, action);
    ImGui::EndChild();
  };

  std::uint64_t countdown = 3000;
  app::Prefs prefs;
  const std::vector<update::UpdateState> states{
      update::UpdateState{}, update::UpdateState::Downloading{"2.1", 1, 3}, update::UpdateState::Ready{"2.1"},
      update::UpdateState::InstallFailed{"2.1", "https://example.org", "disk full"}};
  const auto settings_menus = [&] {
    for (std::size_t i = 0; i < states.size(); ++i) {
      const std::string name = "settings " + std::to_string(i);
      picker_popup(name.c_str(), {12 + static_cast<float>(i) * 246, 12}, [&] {
        settings_menu({ui::menu_colours(), countdown, prefs, action, states[i]});
      });
    }
  };

  const std::vector<app::DeviceChoice> cameras{{"/dev/video0", "Integrated camera"}, {"/dev/video2", "Desk camera"}};
  const std::vector<app::DeviceChoice> microphones{
      {"default", "System default (Built-in audio)"}, {"kr_sine", "Sine source"}, {"kr_pipe", "Pipe source"}};
  app::PickerState picker;
  picker.sources.devices = {{"ipad-1", "Kim's iPad"}, {"iphone-2", "Kim's iPhone"}};
  std::optional<std::string> camera = "/dev/video2";
  std::optional<std::string> microphone = "default";
  bool system_audio = true;
  audio::CaptureDeviceMemory memory;
  const auto picker_menus = [&] {
    const ui::MenuColours colours = ui::menu_colours();
    picker_popup("camera", {12, 12}, [&] { camera_menu(colours, cameras, camera); });
    picker_popup("microphone", {300, 12}, [&] { microphone_menu(colours, microphones, microphone, memory); });
    picker_popup("system audio", {12, 140}, [&] { system_audio_menu(colours, false, system_audio); });
    // The device menu keeps the toolkit's own pop-up look.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextWindowPos({300, 140});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
    ImGui::Begin("devices", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    device_chooser_menu(picker.sources.devices, picker, action);
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
  };

  for (const auto& [preference, suffix] :
       {std::pair{ui::ThemePreference::Dark, "-dark"}, std::pair{ui::ThemePreference::Light, "-light"}}) {
    SCOPED_TRACE(suffix);
    use_palette(preference);
    const std::string tail = suffix;
    window->capture("cards", 1000, 250, cards, {}, 2);
    const Page hovered = window->capture("cards-hovered" + tail, 1000, 250, cards, Pointer{{grid.x + 80, grid.y + 60}});
    expect_golden(hovered);
    EXPECT_GT(pixels_of(hovered, IM_COL32(90, 150, 230, 255)), 5000);  // the picture is drawn
    const float open_width = ui::home_action_card_size("Open").x;
    const ImVec2 open{right - open_width * 0.5f, header.y + ImGui::GetFrameHeight() * 0.5f};
    expect_golden(window->capture("cards-open-hovered" + tail, 1000, 250, cards, Pointer{open}));
    expect_golden(window->capture("settings-menus" + tail, 1000, 460, settings_menus));
    expect_golden(window->capture("picker-menus" + tail, 600, 260, picker_menus));
  }
  use_palette(ui::ThemePreference::Dark);
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(action));
  EXPECT_EQ(camera, "/dev/video2");
  EXPECT_FALSE(memory.remembered().has_value());
  ui::texture_store()->release(thumbnails.textures[entries[0]].texture);
}

TEST_F(StudioMenusLive, ThePresetsMenuAndAPresetSavedRenamedAndDeletedThroughTheDialog) {
  make_preset("Calm", 1);
  make_preset("Cinematic dark with film grain and a warm look", 2);
  make_preset("Warm", 3);

  ImVec2 menu{};
  app::PresetDialog shown{app::PresetDialogKind::SaveAs, {}, "Calm", "A preset called \u201CCalm\u201D already exists.", true};
  bool close = false;
  const auto editor_page = [&] {
    ImGui::BeginChild(1, {260, 200}, true);
    menu = ImGui::GetCursorScreenPos();
    presets_menu(*editor);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild(2, {400, 260}, true);
    preset_dialog(shown, ui::to_imgui_u32(ui::palette_colour(ui::kText)),
                  ui::to_imgui_u32(ui::palette_colour(ui::kError)), *editor, close);
    ImGui::EndChild();
  };
  window->capture("presets", 700, 280, editor_page, {}, 2);
  const Page page = window->capture("presets", 700, 280, editor_page, Pointer{{menu.x + 60, menu.y + 2 + 28 + 13}});
  save_picture(page);
  EXPECT_FALSE(close);
  EXPECT_TRUE(editor->undo_history.empty());

  // Save, rename and delete through the drawn dialog, confirmed with Enter.
  app::PresetDialog dialog{app::PresetDialogKind::SaveAs, {}, proposed_preset_name(std::chrono::system_clock::now()),
                      std::nullopt, false};
  // Draws the dialog; with `typed`, selects the name (Ctrl+A) and types it
  // over; then presses Enter.
  const auto run = [&](const std::string& name, const char* typed = nullptr) {
    close = false;
    const auto body = [&] {
      ImGui::BeginChild(3, {400, 260}, true);
      preset_dialog(dialog, IM_COL32_WHITE, IM_COL32(255, 80, 80, 255), *editor, close);
      ImGui::EndChild();
    };
    window->capture(name, 420, 280, body, {}, 2);
    if (typed) {
      SDL_SetModState(KMOD_LCTRL);
      press_key(SDL_SCANCODE_A);
      window->capture(name, 420, 280, body, {}, 1);
      release_key(SDL_SCANCODE_A);
      window->capture(name, 420, 280, body, {}, 1);
      SDL_SetModState(KMOD_NONE);
      press_key(SDL_SCANCODE_LCTRL);
      release_key(SDL_SCANCODE_LCTRL);
      type_text(typed);
      window->capture(name, 420, 280, body, {}, 2);
    }
    press_key(SDL_SCANCODE_RETURN);
    window->capture(name, 420, 280, body, {}, 1);
    release_key(SDL_SCANCODE_RETURN);
    return window->capture(name, 420, 280, body, {}, 1);
  };
  save_picture(run("dialog-save", "Serene"));
  ASSERT_TRUE(close);
  const fs::path serene = presets() / "Serene.kestrovapreset";
  EXPECT_TRUE(fs::is_regular_file(serene / "meta.json"));
  EXPECT_EQ(editor->notice->text, "Saved preset Serene");

  dialog = app::PresetDialog{app::PresetDialogKind::Rename, serene, "Serene", std::nullopt, false};
  run("dialog-rename", "Quiet");
  ASSERT_TRUE(close) << dialog.error.value_or("");
  const fs::path quiet = presets() / "Quiet.kestrovapreset";
  EXPECT_FALSE(fs::exists(serene));
  ASSERT_TRUE(fs::is_directory(quiet));
  EXPECT_EQ(project::load_preset(quiet)->meta.name, "Quiet");

  dialog = app::PresetDialog{app::PresetDialogKind::Delete, quiet, "Quiet", std::nullopt, false};
  close = false;
  save_picture(window->capture("dialog-delete", 420, 200, [&] {
    ImGui::BeginChild(4, {400, 180}, true);
    app::PresetDialog copy = dialog;
    bool ignored = false;
    preset_dialog(copy, IM_COL32_WHITE, IM_COL32(255, 80, 80, 255), *editor, ignored);
    ImGui::EndChild();
  }));
  run("dialog-delete-confirmed");
  EXPECT_TRUE(close);
  EXPECT_FALSE(fs::exists(quiet));
  EXPECT_EQ(editor->notice->text, "Deleted preset Quiet");
  EXPECT_EQ(project::list_presets(presets()).size(), 3u);
}

}  // namespace
}  // namespace kr::studio
