#include "studio/sidebar/photo_credit_row.hpp"

#include <string_view>

#include <imgui.h>

#include "library/photos/photo.hpp"
#include "ui/widgets_sidebar.hpp"

namespace kr::studio {
namespace {

void label(std::string_view text) {
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::SameLine();
}

}  // namespace

void photo_credit_row(const core::Json& value, platform::ShellOpener& opener) {
  const library::PhotoCredit credit = library::photo_credit(value);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4, ImGui::GetStyle().ItemSpacing.y});
  label("Photo by");
  if (!credit.author) {
    label(library::kUnnamedPhotographer);
  } else if (credit.author_link) {
    ui::link_label(*credit.author, *credit.author_link, opener);
    ImGui::SameLine();
  } else {
    label(*credit.author);
  }
  label("on");
  ui::link_label("Unsplash", credit.photo_link, opener);
  ImGui::PopStyleVar();
}

}  // namespace kr::studio
