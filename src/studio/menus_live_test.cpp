// The start screen's cards, the settings menu, the presets menu and the
// preset dialog drawn in a real window on the test's X server (SDL's x11
// driver, Dear ImGui's OpenGL 3 back end on llvmpipe), with their pictures
// left in the build folder ("studio_menus/*.png") to look at; and a preset
// saved, renamed and deleted on disk through the drawn dialog and the keyboard.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "render/image.hpp"
#include "studio/home_cards.hpp"
#include "studio/preset_dialog.hpp"
#include "studio/presets_menu.hpp"
#include "studio/presets_test_support.hpp"
#include "studio/settings_menu.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using ui::gallery::GalleryWindow;
using ui::gallery::Page;
using ui::gallery::Pointer;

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

TEST_F(StudioMenusLive, TheStartScreenCardsAndTheSettingsMenu) {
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
  const auto cards = [&] {
    home_actions(action);
    ImGui::Dummy({0, 12});
    grid = ImGui::GetCursorScreenPos();
    project_card_grid(entries, &thumbnails, std::nullopt, action);
  };
  window->capture("cards", 620, 340, cards, {}, 2);
  const Page hovered = window->capture("cards", 620, 340, cards, Pointer{{grid.x + 80, grid.y + 60}});
  save_picture(hovered);
  EXPECT_GT(pixels_of(hovered, IM_COL32(90, 150, 230, 255)), 5000);  // the picture is drawn
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(action));

  std::uint64_t countdown = 3000;
  app::Prefs prefs;
  const std::vector<update::UpdateState> states{
      update::UpdateState{}, update::UpdateState::Downloading{"2.1", 1, 3}, update::UpdateState::Ready{"2.1"},
      update::UpdateState::InstallFailed{"2.1", "https://example.org", "disk full"}};
  const auto menus = [&] {
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (i > 0) ImGui::SameLine();
      ImGui::BeginChild(static_cast<ImGuiID>(i + 1), {240, 640}, true);
      settings_menu({ui::to_imgui_u32(ui::palette_colour(ui::kText)), ui::to_imgui_u32(ui::palette_colour(ui::kMutedText)),
                     countdown, prefs, action, states[i]});
      ImGui::EndChild();
    }
  };
  save_picture(window->capture("settings-menus", 1000, 660, menus));
  EXPECT_TRUE(std::holds_alternative<app::picker_action::None>(action));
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
