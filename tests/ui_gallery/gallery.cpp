#include "ui_gallery/gallery.hpp"

#include "ui_gallery/gallery_window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "core/files.hpp"
#include "render/image.hpp"
#include "ui/colour_button.hpp"
#include "ui/icons.hpp"
#include "ui/image_loader.hpp"
#include "ui/image_tile.hpp"
#include "ui/imgui_context.hpp"
#include "ui/link_box.hpp"
#include "platform/fake/shell_open.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/progress.hpp"
#include "ui/shaped_text.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"

namespace kr::ui::gallery {
namespace {

void text(std::string_view s, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  ImGui::PopStyleColor();
}

// Every icon at 32 and 14 points with its number and name.
void icons_page() {
  const WidgetColours c = widget_colours();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const FontAtSize small = font_at_size(12);
  for (int i = 0; i < kIconKindCount; ++i) {
    const auto kind = static_cast<IconKind>(i);
    const float x = 12 + static_cast<float>(i % 8) * 122;
    const float y = 12 + static_cast<float>(i / 8) * 86;
    list->AddRectFilled({x, y}, {x + 114, y + 78}, c.surface2, 6);
    paint_icon(list, {x + 14, y + 10}, {x + 46, y + 42}, kind, c.text);
    paint_icon(list, {x + 62, y + 19}, {x + 76, y + 33}, kind, c.accent);
    paint_icon(list, {x + 86, y + 17}, {x + 104, y + 35}, kind, kWhite);
    const std::string label = std::to_string(i) + " " + std::string(icon_kind_name(kind));
    list->AddText(small.font, small.size, {x + 8, y + 54}, c.muted_text, label.c_str());
  }
}

struct WidgetValues {
  std::string empty;
  std::string title = "My first recording";
  std::string notes = "Intro, then the demo.\nEnd with the link.";
  bool clicks = true;
  bool cursor = false;
  double zoom = 1.5;
  double volume = 80;
  bool keep = true;
  bool ask = false;
  bool show_qr = true;
  HsvColour background{0.6f, 0.5f, 0.8f};
};

void widgets_page(WidgetValues& v) {
  const WidgetColours c = widget_colours();
  ImGui::BeginChild("left", {470, 0}, false, ImGuiWindowFlags_NoScrollbar);
  field_label("Buttons");
  primary_button("Export");
  ImGui::SameLine();
  secondary_button("Cancel");
  ImGui::SameLine();
  ImGui::BeginDisabled();
  primary_button("Disabled");
  ImGui::SameLine();
  secondary_button("Disabled");
  ImGui::EndDisabled();
  ImGui::SameLine();
  pill_button("Ask the agent");
  icon_button(IconKind::Folder, 18, "Projects", c.accent);
  ImGui::SameLine();
  icon_button(IconKind::Undo, 13, "Undo (Ctrl+Z)", c.text);
  ImGui::SameLine();
  icon_button(IconKind::Redo, 13, "Redo (Ctrl+Shift+Z)", c.text);
  ImGui::SameLine();
  copy_button("https://kestrova.app/s/0A1b2C3d4E5f", "Copy link");
  ImGui::SameLine();
  icon_menu_entry(IconKind::Plus, "New");
  ImGui::SameLine();
  tool_button(IconKind::Scissors, true, "Split at playhead (S)");
  ImGui::SameLine();
  tool_button(IconKind::BlurMask, false, "Add blur mask at playhead (M)");
  icon_label_button(IconKind::TitleCard, "Title card", false);
  ImGui::SameLine();
  icon_label_button(IconKind::Text, "Text", true);
  field_label("Fields");
  text_field(v.empty, "Search photos");
  ImGui::Dummy({0, 4});
  text_field(v.title, "Project name");
  ImGui::Dummy({0, 4});
  multiline_text_field(v.notes, "What should the video say?", 3);
  toggle_row("Show clicks", "Draw a ring where the mouse clicks", v.clicks);
  toggle_row("Hide the cursor", "", v.cursor);
  labeled_slider("Zoom", v.zoom, 1, 4, 2.0, "\xC3\x97");
  labeled_slider("Volume", v.volume, 0, 100, std::nullopt, " %");
  ImGui::EndChild();

  ImGui::SameLine(0, 30);
  ImGui::BeginChild("right", {470, 0}, false, ImGuiWindowFlags_NoScrollbar);
  field_label("Choices");
  const std::string_view modes[] = {"Auto", "Manual", "Follow the cursor", "Later"};
  const std::size_t later[] = {3};
  segmented_choice(1, modes, later, "Not available yet \xC2\xB7 on the product roadmap");
  ImGui::Dummy({0, 6});
  const std::string_view moods[] = {"Calm", "Upbeat", "Cinematic and rather long name of a mood that goes on"};
  chip_choice(0, moods);
  ImGui::BeginChild("narrow chips", {220, 76}, false, ImGuiWindowFlags_NoScrollbar);
  chip_choice(std::nullopt, moods);
  ImGui::EndChild();
  hint_text("Chips cut long names with an ellipsis; the full name is their hover text.");
  field_label("Menus");
  check_menu_item(true, "3 seconds");
  check_menu_item_string(false, "5 seconds");
  ImGui::BeginDisabled();
  check_menu_item_ref(true, std::string("10 seconds (disabled)"));
  ImGui::EndDisabled();
  round_checkbox(v.keep, "Keep the original recording");
  round_checkbox(v.ask, "Ask every time before a project is moved to the Trash, even when it was opened from a folder that is not the projects folder");
  field_label("Links");
  qr_code_view("https://kestrova.app/s/0A1b2C3d4E5f", nullptr);
  ImGui::Dummy({0, 4});
  qr_code_view("https://kestrova.app/s/0A1b2C3d4E5f", &v.show_qr);
  field_label("Labels");
  shaped_text_texture("Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu \xE2\x80\x94 plain Latin text", c.text);
  shaped_text_texture("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85", c.text);
  shaped_text_texture("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", c.text);
  shaped_text_texture("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE", c.text);
  hsv_colour_button("background", v.background);
  ImGui::SameLine();
  text("Background colour", c.text);
  ImGui::EndChild();
}

// The widgets that change when hovered, in one row.
struct StateRow {
  std::vector<std::pair<ImVec2, ImVec2>> rects;
  bool keep = false;
  bool toggle = true;
};

void states_row(StateRow& row) {
  const WidgetColours c = widget_colours();
  row.rects.clear();
  auto keep = [&](const Response& r) { row.rects.emplace_back(r.min, r.max); };
  ImGui::SetCursorScreenPos({12, 12});
  keep(icon_button(IconKind::Folder, 18, "Projects", c.accent));
  ImGui::SameLine();
  keep(tool_button(IconKind::Scissors, true, "Split at playhead (S)"));
  ImGui::SameLine();
  keep(tool_button(IconKind::Microphone, false, "Voice-over (R)"));
  ImGui::SameLine();
  keep(icon_menu_entry(IconKind::Plus, "New"));
  ImGui::SameLine();
  keep(icon_label_button(IconKind::Text, "Text", true));
  ImGui::SameLine();
  keep(pill_button("Ask the agent"));
  ImGui::SameLine();
  keep(copy_button("https://kestrova.app/s/state", "Copy link"));
  ImGui::SameLine();
  keep(secondary_button("Cancel"));
  ImGui::SameLine();
  ImGui::BeginGroup();
  keep(round_checkbox(row.keep, "Keep"));
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::BeginChild("menu", {150, 30});
  keep(check_menu_item(true, "3 seconds"));
  ImGui::EndChild();
}

// Pastes `from`'s pixels inside `rect` into `to`, moved down by `dy`.
void paste(const Page& from, Page& to, std::pair<ImVec2, ImVec2> rect, int dy) {
  const int x0 = std::max(0, static_cast<int>(std::floor(rect.first.x)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(rect.first.y)) - 1);
  const int x1 = std::min(static_cast<int>(from.width), static_cast<int>(std::ceil(rect.second.x)) + 1);
  const int y1 = std::min(static_cast<int>(from.height), static_cast<int>(std::ceil(rect.second.y)) + 1);
  for (int y = y0; y < y1; ++y) {
    if (y + dy < 0 || y + dy >= static_cast<int>(to.height)) continue;
    for (int x = x0; x < x1; ++x) {
      const std::size_t s = (static_cast<std::size_t>(y) * from.width + static_cast<std::size_t>(x)) * 4;
      const std::size_t d = (static_cast<std::size_t>(y + dy) * to.width + static_cast<std::size_t>(x)) * 4;
      std::copy_n(from.rgba.data() + s, 4, to.rgba.data() + d);
    }
  }
}

// Three rows: every widget at rest, each hovered in turn, and after a press
// (the copy button confirming, the checkbox flipped, the buttons held).
Page states_page(GalleryWindow& window) {
  constexpr int kWidth = 1000;
  constexpr int kRowHeight = 64;
  StateRow row;
  Page rest = window.capture("states", kWidth, kRowHeight * 3, [&] { states_row(row); });
  const auto rects = row.rects;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const ImVec2 centre{(rects[i].first.x + rects[i].second.x) * 0.5f,
                        (rects[i].first.y + rects[i].second.y) * 0.5f};
    StateRow hovered_row;
    const Page hovered = window.capture("hover", kWidth, kRowHeight, [&] { states_row(hovered_row); },
                                        Pointer{centre, false});
    paste(hovered, rest, rects[i], kRowHeight);
    StateRow pressed_row;
    window.draw([&] { states_row(pressed_row); }, Pointer{centre, true});
    window.draw([&] { states_row(pressed_row); }, Pointer{centre, false});
    const Page pressed = window.capture("press", kWidth, kRowHeight, [&] { states_row(pressed_row); },
                                        Pointer{centre, false}, 1);
    paste(pressed, rest, rects[i], 2 * kRowHeight);
  }
  return rest;
}

// The pictures the sidebar page shows, written for it into a folder of
// their own: a wide and a tall one, each with a disc in the middle and bands
// at its ends, so that the cover crop shows.
class GalleryPictures {
 public:
  GalleryPictures()
      : folder_(std::filesystem::temp_directory_path() / ("kr-ui-gallery-" + std::to_string(::getpid()))) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    write("wide.png", 200, 100, {255, 138, 92}, {120, 60, 160});
    write("tall.png", 100, 200, {80, 200, 140}, {20, 60, 90});
  }
  ~GalleryPictures() {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  GalleryPictures(const GalleryPictures&) = delete;
  GalleryPictures& operator=(const GalleryPictures&) = delete;

  std::filesystem::path wide() const { return folder_ / "wide.png"; }
  std::filesystem::path tall() const { return folder_ / "tall.png"; }

 private:
  void write(const char* name, int width, int height, Rgba8 from, Rgba8 to) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    const float cx = width * 0.5f;
    const float cy = height * 0.5f;
    const float disc = std::min(width, height) * 0.3f;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const float t = static_cast<float>(x + y) / static_cast<float>(width + height);
        std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        p[0] = static_cast<std::uint8_t>(from.r + (to.r - from.r) * t);
        p[1] = static_cast<std::uint8_t>(from.g + (to.g - from.g) * t);
        p[2] = static_cast<std::uint8_t>(from.b + (to.b - from.b) * t);
        p[3] = 255;
        const bool band = x < width / 10 || x >= width - width / 10 || y < height / 10 || y >= height - height / 10;
        if (std::hypot(x - cx, y - cy) < disc || band) p[0] = p[1] = p[2] = band ? 20 : 250;
      }
    }
    auto png = render::encode_png_rgba(rgba, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (png) {
      (void)core::atomic_write(folder_ / name,
                               std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    }
  }

  std::filesystem::path folder_;
};

struct SidebarValues {
  std::string script;
  std::string words = "Welcome to Kestrova. In the next minute you will see how a recording becomes a video.";
  ImVec2 hovered_tile{0, 0};  // the centre of the tile the pointer rests on
  platform::FakeShellOpener opener;
};

// A 100-point tile with the ring over it.
void ringed_tile(const std::optional<std::filesystem::path>& picture, const char* label, std::optional<float> fraction) {
  const Response tile = image_tile(picture, label, 100, false);
  paint_progress_ring(ImGui::GetWindowDrawList(), tile.min, tile.max, fraction);
}

// The sidebar's tiles, rings, bars, copy rows, step badges, script boxes and
// labels. The toolkit's clock stands still on this page, so that the
// spinners are drawn at the same angle on every run.
void sidebar_page(const GalleryPictures& pictures, SidebarValues& v) {
  ImGui::GetCurrentContext()->Time = 0.3;
  const WidgetColours c = widget_colours();
  ImGui::SetCursorScreenPos({12, 12});
  ImGui::BeginChild("tiles", {540, 0}, false, ImGuiWindowFlags_NoScrollbar);
  field_label("Tiles: wide, tall, placeholder, selected, hovered");
  image_tile(pictures.wide(), "wallpapers/wide-sunset.png", 96, false);
  ImGui::SameLine();
  image_tile(pictures.tall(), "wallpapers/tall-forest.png", 96, false);
  ImGui::SameLine();
  image_tile(std::nullopt, "photos/Harbour at dusk", 96, false);
  ImGui::SameLine();
  image_tile(pictures.wide(), "selected/wide-sunset.png", 96, true);
  ImGui::SameLine();
  const Response hovered = image_tile(pictures.tall(), "neon/deep-blue.jpg", 96, false);
  v.hovered_tile = {(hovered.min.x + hovered.max.x) * 0.5f, (hovered.min.y + hovered.max.y) * 0.5f};
  ImGui::Dummy({0, 30});
  field_label("Rings: spinner, 0, 0.42, 1");
  ringed_tile(pictures.wide(), "ring/spinner", std::nullopt);
  ImGui::SameLine();
  ringed_tile(pictures.tall(), "ring/zero", 0.0f);
  ImGui::SameLine();
  ringed_tile(pictures.wide(), "ring/part", 0.42f);
  ImGui::SameLine();
  ringed_tile(std::nullopt, "ring/done", 1.0f);
  field_label("Spinner and bars");
  const ImVec2 at = ImGui::GetCursorScreenPos();
  busy_spinner(ImGui::GetWindowDrawList(), {at.x + 10, at.y + 10}, 9.5f, c.muted_text, 3);
  ImGui::Dummy({24, 20});
  ImGui::SameLine();
  text("Opening Demo", c.muted_text);
  progress_bar_row(0.62f, c.accent);
  progress_bar_row(0.3f, c.faint_text);
  field_label("Steps");
  numbered_step_row(1, "Read this aloud");
  numbered_step_row(2, "Choose recordings");
  numbered_step_row(12, "");
  ImGui::EndChild();

  ImGui::SameLine(0, 24);
  ImGui::BeginChild("rows", {400, 0}, false, ImGuiWindowFlags_NoScrollbar);
  field_label("Copy rows");
  copy_value_row("Kestrova in five minutes", "Copy the title");
  copy_value_row("A tour of the editor.\r\n00:00 Start\n01:10 Sidebar", "Copy the description (with the chapters)");
  copy_value_row("", "Copy the tags");
  field_label("Script boxes");
  script_box(v.script, "Type what the voice should say\xE2\x80\xA6");
  script_box(v.words, "What the voice says");
  field_label("Labels");
  text("Photo by", c.muted_text);
  ImGui::SameLine();
  link_label("Ann Example", "https://unsplash.com/@ann", v.opener);
  ImGui::SameLine();
  text("on", c.muted_text);
  ImGui::SameLine();
  link_label("Unsplash", "https://unsplash.com/photos/abc", v.opener);
  link_label("file:///etc/passwd stays plain text", "file:///etc/passwd", v.opener);
  own_voice_info_line(false, "My voice", 23.4, c.muted_text);
  ImGui::BeginChild("narrow label", {220, 20}, false, ImGuiWindowFlags_NoScrollbar);
  own_voice_info_line(true, "A voice whose name is much too long for the row it is shown on", 0,
                      to_imgui_u32(current_palette()[kError]));
  ImGui::EndChild();
  ImGui::EndChild();
}

// Draws the page once so that its pictures are asked for, waits for the
// loader without drawing (the frame count stays the same on every run) and
// captures it with the pointer on the hovered tile.
Page capture_sidebar(GalleryWindow& window, const GalleryPictures& pictures, SidebarValues& values) {
  window.draw([&] { sidebar_page(pictures, values); }, {});
  wait_for_image_loads(std::chrono::seconds(10));
  return window.capture("sidebar", 1000, 700, [&] { sidebar_page(pictures, values); },
                        Pointer{values.hovered_tile, false});
}

// The places on the picker page that are drawn again under the pointer, and
// the part of the page each such drawing gives (the place itself, or more
// when its hover text shows).
struct PickerHovers {
  struct Hover {
    std::pair<ImVec2, ImVec2> place;
    std::pair<ImVec2, ImVec2> shown;
  };
  std::vector<Hover> hovers;
  void keep(ImVec2 min, ImVec2 max) { hovers.push_back({{min, max}, {min, max}}); }
  void keep(const Response& r) { keep(r.min, r.max); }
};

// A floating panel of the picker: corner radius 10, entry 27 inside a
// 1-point outline of entry 28.
void floating_panel(ImVec2 min, ImVec2 max) {
  const Palette palette = current_palette();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, to_imgui_u32(palette[kTranslucent2]), 10);
  list->AddRect({min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f}, to_imgui_u32(palette[kTranslucent3]), 10, 0, 1);
}

// The menu of the picker page: its rows in the picker menus' look, 260
// points wide inside a margin of 6.
void picker_menu(PickerHovers& hovers, std::uint64_t& countdown) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  floating_panel(at, {at.x + 272, at.y + 312});
  ImGui::SetCursorScreenPos({at.x + 6, at.y + 6});
  ImGui::BeginChild("picker menu", {260, 300}, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  {
    const MenuStyle style = apply_menu_style(menu_colours());
    menu_section_header("Recording countdown", true);
    const ImVec2 row = ImGui::GetCursorScreenPos();
    countdown_selector(countdown);
    // The current segment ("5s") under the pointer.
    const float off = text_width("Off", 13) + 20 + 4;
    const float three = text_width("3s", 13) + 20 + 4;
    const float five = text_width("5s", 13) + 20;
    hovers.keep({row.x + 6 + off + three, row.y}, {row.x + 6 + off + three + five, row.y + 24});
    menu_section_header("Camera", false);
    check_menu_item(false, "Don't record camera");
    check_menu_item(true, "Desk camera");
    hovers.keep(check_menu_item(false, "Studio camera"));
    menu_section_header("System audio", false);
    check_menu_item(false, "Don't record system audio");
    ImGui::BeginDisabled();
    check_menu_item(true, "Record system audio from all apps");
    ImGui::EndDisabled();
    menu_section_header("Updates \xC2\xB7 v2.0", false);
    menu_status_line("Checking\xE2\x80\xA6");
    menu_separator();
    check_menu_item(false, "Quit Kestrova");
  }
  ImGui::EndChild();
}

// The picker's widgets: the bar's dividers and source tiles (at rest,
// selected, hovered, hovered and selected), the recent-projects header with
// the "Open" card hovered (with its hover text) and the "New" card at rest,
// a menu with section titles, ticked, unticked, hovered and greyed rows, a
// status line and a separator, and the countdown row at each of its values,
// once hovered.
void picker_page(PickerHovers& hovers) {
  hovers.hovers.clear();
  const WidgetColours c = widget_colours();
  floating_panel({12, 12}, {12 + 388, 12 + 62});
  ImGui::SetCursorScreenPos({26, 23});
  toolbar_divider();
  ImGui::SetCursorScreenPos({37, 20});
  source_kind_tile(IconKind::Display, "Display", false);
  ImGui::SameLine(0, 10);
  source_kind_tile(IconKind::WindowFrame, "Window", true);
  ImGui::SameLine(0, 10);
  hovers.keep(source_kind_tile(IconKind::AreaSelect, "Area", false));
  ImGui::SameLine(0, 10);
  hovers.keep(source_kind_tile(IconKind::Phone, "Device", true));
  ImGui::SameLine(0, 10);
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({after.x, after.y + 3});
  toolbar_divider();

  ImGui::SetCursorScreenPos({12, 92});
  ImGui::BeginChild("recent projects", {388, 40}, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  recent_projects_header([&](RightToLeftRow& row) {
    row.place(home_action_card_size("Open"));
    const Response open = home_action_card(IconKind::Folder, "Open", "Open a project, or import a Ruzadevoridi project");
    // Its hover text shows below and right of the pointer.
    hovers.hovers.push_back({{open.min, open.max}, {open.min, {800, open.max.y + 40}}});
    row.place(home_action_card_size("New"));
    home_action_card(IconKind::Plus, "New", "A new project from a screencast or video you already have");
  });
  ImGui::EndChild();

  std::uint64_t menu_countdown = 5000;
  ImGui::SetCursorScreenPos({12, 168});
  picker_menu(hovers, menu_countdown);

  ImGui::SetCursorScreenPos({320, 168});
  ImGui::BeginChild("countdowns", {300, 240}, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  for (const CountdownChoice& choice : kCountdownChoices) {
    text(std::string("Countdown ") + std::string(choice.label), c.muted_text);
    std::uint64_t value = choice.milliseconds;
    const ImVec2 row = ImGui::GetCursorScreenPos();
    countdown_selector(value);
    if (choice.milliseconds == 0) {
      // "3s" under the pointer while "Off" is current.
      const float x = row.x + 6 + text_width("Off", 13) + 20 + 4;
      hovers.keep({x, row.y}, {x + text_width("3s", 13) + 20, row.y + 24});
    }
  }
  ImGui::EndChild();
}

// The picker page with each of its hovered places drawn under the pointer.
Page capture_picker(GalleryWindow& window, std::string name) {
  constexpr int kWidth = 800;
  constexpr int kHeight = 540;
  PickerHovers hovers;
  Page page = window.capture(std::move(name), kWidth, kHeight, [&] { picker_page(hovers); });
  const auto places = hovers.hovers;
  for (const auto& [place, shown] : places) {
    const ImVec2 centre{(place.first.x + place.second.x) * 0.5f, (place.first.y + place.second.y) * 0.5f};
    PickerHovers again;
    const Page hovered =
        window.capture("hover", kWidth, kHeight, [&] { picker_page(again); }, Pointer{centre, false});
    paste(hovered, page, shown, 0);
  }
  return page;
}

}  // namespace

void use_palette(ThemePreference preference) {
  process_theme().set_palettes(kestrova_dark_palette(), kestrova_light_palette(), preference);
  process_theme().apply_theme();
}

Result<std::vector<Page>> render_gallery(const std::string& video_driver,
                                         const platform::ScreenshotService* screen) {
  KR_TRY_ASSIGN(auto window, GalleryWindow::open(video_driver));
  std::vector<Page> pages;
  pages.push_back(window->capture("icons", 988, 616, icons_page));
  if (screen != nullptr) {
    KR_TRY_ASSIGN(Page shot, window->screenshot("icons-on-screen", 988, 616, icons_page, *screen));
    pages.push_back(std::move(shot));
  }
  WidgetValues values;
  pages.push_back(window->capture("widgets", 1000, 1000, [&] { widgets_page(values); }));
  pages.push_back(states_page(*window));
  const GalleryPictures pictures;
  SidebarValues sidebar;
  pages.push_back(capture_sidebar(*window, pictures, sidebar));
  if (screen != nullptr) {
    KR_TRY_ASSIGN(Page shot, window->screenshot("sidebar-on-screen", 1000, 700,
                                                [&] { sidebar_page(pictures, sidebar); }, *screen,
                                                Pointer{sidebar.hovered_tile, false}));
    pages.push_back(std::move(shot));
  }
  pages.push_back(capture_picker(*window, "picker-dark"));
  use_palette(ThemePreference::Light);
  pages.push_back(capture_picker(*window, "picker-light"));
  use_palette(ThemePreference::Dark);
  return pages;
}

Result<void> with_gallery_window(const std::string& video_driver, const std::function<void(const CapturePage&)>& use) {
  KR_TRY_ASSIGN(auto window, GalleryWindow::open(video_driver));
  use([&](std::string name, int width, int height, const std::function<void()>& body, int frames) {
    return window->capture(std::move(name), width, height, body, {}, frames);
  });
  return {};
}

Result<std::vector<Page>> render_scenes(const std::string& video_driver, const std::vector<Scene>& scenes) {
  KR_TRY_ASSIGN(auto window, GalleryWindow::open(video_driver));
  std::vector<Page> pages;
  for (const Scene& scene : scenes) pages.push_back(window->capture_scene(scene));
  return pages;
}

Result<void> write_page_png(const Page& page, const std::filesystem::path& folder) {
  auto png = render::encode_png_rgba(page.rgba, page.width, page.height);
  if (!png) return fail_with("The page " + page.name + " could not be encoded.");
  const auto path = folder / (page.name + ".png");
  const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto written = core::atomic_write(path, bytes); !written) return fail_with(path.string() + " could not be written.");
  return {};
}

double differing_share(const Page& a, const Page& b, int channel_tolerance) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (std::abs(int{a.rgba[i + k]} - int{b.rgba[i + k]}) > channel_tolerance) {
        ++differing;
        break;
      }
    }
  }
  return a.rgba.empty() ? 0 : static_cast<double>(differing) / static_cast<double>(a.rgba.size() / 4);
}

bool writing_goldens() { return std::getenv("KR_WRITE_GOLDEN") != nullptr; }

Result<void> check_golden(const Page& page, const std::filesystem::path& golden, const std::filesystem::path& actual) {
  std::error_code error;
  if (writing_goldens()) {
    std::filesystem::create_directories(golden.parent_path(), error);
    return write_page_png(Page{golden.stem().string(), page.width, page.height, page.rgba}, golden.parent_path());
  }
  std::filesystem::create_directories(actual.parent_path(), error);
  KR_TRY(write_page_png(Page{actual.stem().string(), page.width, page.height, page.rgba}, actual.parent_path()));
  auto bytes = core::read_file(golden);
  if (!bytes) return fail_with("The golden " + golden.string() + " could not be read.");
  auto image = render::decode_image_rgba({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!image) return fail_with("The golden " + golden.string() + " is no picture.");
  const Page expected{page.name, image->width, image->height,
                      std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.end())};
  const double share = differing_share(page, expected, kGoldenChannelTolerance);
  if (share > kGoldenDifferingShare) {
    return fail_with(std::to_string(share * 100) + " % of the pixels differ from " + golden.string() +
                     "; this run's picture is " + actual.string() + ".");
  }
  return {};
}

}  // namespace kr::ui::gallery
