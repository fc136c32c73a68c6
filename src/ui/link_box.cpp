#include "ui/link_box.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include <imgui_internal.h>
#include <qrcodegen/QrCode.hpp>

#include "core/log.hpp"
#include "ui/text_edit.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"

namespace kr::ui {
namespace {

// The last code drawn under an id, so that a link is encoded once, not on
// every frame.
struct CachedQr {
  std::string link;
  std::optional<QrModules> modules;
};

const std::optional<QrModules>& cached_qr(ImGuiID id, std::string_view link) {
  CachedQr* cached = find_memory<CachedQr>(id);
  if (cached == nullptr || cached->link != link) {
    cached = &store_memory(id, CachedQr{std::string(link), encode_qr(link)});
  }
  return cached->modules;
}

void draw_qr(const QrModules& code) {
  const float available = ImGui::GetContentRegionAvail().x;
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 min{cursor.x + std::max((available - kQrSide) * 0.5f, 0.0f), cursor.y};
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy({kQrSide, kQrSide});
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, {min.x + kQrSide, min.y + kQrSide}, kWhite, 2);
  const float m = kQrSide / static_cast<float>(code.size + 8);
  for (int i = 0; i < code.size; ++i) {
    for (int j = 0; j < code.size; ++j) {
      if (!code.at(i, j)) continue;
      const ImVec2 at{min.x + 4 * m + static_cast<float>(j) * m,
                      min.y + 4 * m + static_cast<float>(i) * m};
      list->AddRectFilled(at, {at.x + m + 0.3f, at.y + m + 0.3f}, kBlack, 0);
    }
  }
}

}  // namespace

std::optional<QrModules> encode_qr(std::string_view link) {
  try {
    const std::vector<std::uint8_t> bytes(link.begin(), link.end());
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeBinary(bytes, qrcodegen::QrCode::Ecc::MEDIUM);
    QrModules modules;
    modules.size = code.getSize();
    modules.dark.resize(static_cast<std::size_t>(modules.size) * static_cast<std::size_t>(modules.size));
    for (int row = 0; row < modules.size; ++row) {
      for (int column = 0; column < modules.size; ++column) {
        modules.dark[static_cast<std::size_t>(row * modules.size + column)] = code.getModule(column, row);
      }
    }
    return modules;
  } catch (const std::exception&) {
    // Too long for the largest code: the box shows no code.
    return std::nullopt;
  }
}

Response link_box_row(std::string_view link, bool* show_qr, ImU32 text_colour,
                  platform::ShellOpener& opener) {
  const WidgetColours c = widget_colours();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, ImGui::GetStyle().ItemSpacing.y});
  const float buttons = show_qr != nullptr ? 3 : 2;
  const float field_width = std::max(ImGui::GetContentRegionAvail().x - 27 * buttons, 40.0f);
  std::string shown(link);
  Response field;
  {
    const ScopedFontSize size(13);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, text_colour);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, (32 - ImGui::GetFontSize()) * 0.5f});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::SetNextItemWidth(field_width);
    input_text("##link", shown, ImGuiInputTextFlags_ReadOnly);
    field.id = ImGui::GetItemID();
    field.min = ImGui::GetItemRectMin();
    field.max = ImGui::GetItemRectMax();
    field.hovered = ImGui::IsItemHovered();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", shown.c_str());
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
  }
  // The 21-point-high buttons sit in the middle of the 32-point row.
  const float row_top = ImGui::GetItemRectMin().y;
  auto next_button = [&] {
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, row_top + (32 - 21) * 0.5f});
  };
  next_button();
  copy_button(link, "Copy link");
  if (show_qr != nullptr) {
    next_button();
    const bool shown_now = *show_qr;
    if (icon_button(IconKind::QrCode, 13, shown_now ? "Hide the QR code" : "Show a QR code to scan",
                    shown_now ? c.accent : c.text)
            .clicked) {
      *show_qr = !*show_qr;
    }
  }
  next_button();
  if (icon_button(IconKind::ExternalLink, 13, "Open in the browser", c.text).clicked) {
    if (auto opened = opener.open(link); !opened) {
      core::logger("kr_ui::link_box")->warn("Could not open the link: {}", opened.error().text());
    }
  }
  ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, row_top + 32});
  ImGui::PopStyleVar();
  return field;
}

void qr_code_view(std::string_view link, bool* show_qr, platform::ShellOpener& opener) {
  ImGui::PushID("qr-code-view");
  const ImGuiID id = detail::id_of(link);
  detail::field_frame(32, [&] { link_box_row(link, show_qr, widget_colours().text, opener); });
  if (show_qr != nullptr && *show_qr) {
    ImGui::Dummy({0, 8});
    if (const auto& code = cached_qr(id, link)) draw_qr(*code);
  }
  ImGui::PopID();
}

}  // namespace kr::ui
