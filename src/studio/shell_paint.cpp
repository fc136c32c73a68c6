#include "studio/shell_paint.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/text_wrap.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"

namespace kr::studio {
namespace {

bool key_pressed(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

const ImVec2 kDialogMargin{22, 20};
constexpr float kDialogRounding = 10;

// The frame in which a shell modal was last shown, kept under its popup id.
struct ModalSeen {
  int frame = -1;
};

// Marks that the current context closes unshown shell modals at the end of
// each frame.
struct ModalHookInstalled {};

ImGuiID modal_hook_key() { return ImHashStr("kestrova-shell-modal-hook"); }

// At the end of a frame: a shell modal still open that nobody showed this
// frame is closed (with every pop-up above it), so that it no longer blocks
// the windows under it.
void close_unshown_modals(ImGuiContext* context, ImGuiContextHook*) {
  ImGuiContext& g = *context;
  for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
    const ModalSeen* seen = ui::find_memory<ModalSeen>(g.OpenPopupStack[level].PopupId);
    if (seen != nullptr && seen->frame != g.FrameCount) {
      ImGui::ClosePopupToLevel(level, false);
      return;
    }
  }
}

void install_modal_hook() {
  if (ui::find_memory<ModalHookInstalled>(modal_hook_key()) != nullptr) return;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_EndFramePre;
  hook.Callback = close_unshown_modals;
  ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
  ui::store_memory(modal_hook_key(), ModalHookInstalled{});
}

// The lines of `text` as the painter lays them out: broken at line breaks
// and wrapped at spaces to `wrap_width` (when above 0).
std::vector<std::string_view> layout_lines(const ImFont* font, float size, std::string_view text, float wrap_width) {
  return ui::wrap_at_spaces(text, wrap_width, [font, size](std::string_view piece) {
    return font->CalcTextSizeA(size, FLT_MAX, 0, piece.data(), piece.data() + piece.size()).x;
  });
}

}  // namespace

ImU32 palette_u32(std::size_t entry) { return ui::to_imgui_u32(ui::palette_colour(entry)); }

void paint_text_centred(ImDrawList* painter, std::string_view text, float points, ImU32 colour, ImVec2 centre,
                        float wrap_width) {
  const ui::FontAtSize font = ui::font_at_size(points);
  const auto lines = layout_lines(font.font, font.size, text, wrap_width);
  float y = centre.y - font.size * static_cast<float>(lines.size()) * 0.5f;
  for (const std::string_view line : lines) {
    const float width =
        font.font->CalcTextSizeA(font.size, FLT_MAX, 0, line.data(), line.data() + line.size()).x;
    painter->AddText(font.font, font.size, {std::round(centre.x - width * 0.5f), std::round(y)}, colour, line.data(),
                     line.data() + line.size());
    y += font.size;
  }
}

void paint_text(ImDrawList* painter, std::string_view text, float points, ImU32 colour, ImVec2 at) {
  const ui::FontAtSize font = ui::font_at_size(points);
  painter->AddText(font.font, font.size, {std::round(at.x), std::round(at.y)}, colour, text.data(),
                   text.data() + text.size());
}

void vertical_space(float points) { ImGui::Dummy({0, points}); }

bool begin_modal_dialog(const char* id, ImU32 backdrop) {
  install_modal_hook();
  const ImGuiID popup_id = ImGui::GetID(id);
  ui::store_memory(popup_id, ModalSeen{ImGui::GetFrameCount()});
  if (!ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None)) ImGui::OpenPopup(id);
  // The toolkit paints the dimming behind the top-most modal when it renders
  // the frame, with the style's colour as it is then.
  ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImGui::ColorConvertU32ToFloat4(backdrop);
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(screen->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kDialogMargin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kDialogRounding);
  const bool open = ImGui::BeginPopupModal(id, nullptr,
                                           ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                               ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar(3);
  if (!open) return false;
  // The frame: the shadow outside the window, then the fill and the outline.
  const ImVec2 min = ImGui::GetWindowPos();
  const ImVec2 max{min.x + ImGui::GetWindowSize().x, min.y + ImGui::GetWindowSize().y};
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->PushClipRectFullScreen();
  const ui::Palette palette = ui::current_palette();
  ui::paint_shadow(painter, min, max, kDialogRounding, ui::window_shadow(palette));
  painter->AddRectFilled(min, max, ui::to_imgui_u32(palette[ui::kWindowBackground]), kDialogRounding);
  painter->AddRect(min, max, ui::to_imgui_u32(palette[ui::kSurface4]), kDialogRounding, 0, 1);
  painter->PopClipRect();
  return true;
}

void end_modal_dialog() {
  ui::repaint_until_fitted();
  ImGui::EndPopup();
}

bool modal_close_requested() {
  if (ImGui::GetTopMostPopupModal() != ImGui::GetCurrentWindow()) return false;
  if (escape_pressed()) return true;
  const ImVec2 min = ImGui::GetWindowPos();
  const ImVec2 max{min.x + ImGui::GetWindowSize().x, min.y + ImGui::GetWindowSize().y};
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsMouseHoveringRect(min, max, false);
}

bool escape_pressed() { return key_pressed(ImGuiKey_Escape); }

void take_keyboard_now(ImGuiID id) {
  // The activation keyboard navigation hands a field that it entered: the
  // field starts its editing in this frame's call.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  g.NavActivateInputId = id;
  g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
}

bool enter_pressed() { return key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter); }

}  // namespace kr::studio
