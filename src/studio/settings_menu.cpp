#include "studio/settings_menu.hpp"

#include <array>
#include <utility>

#include "update/update_install.hpp"
#include "app/services/shell_open.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

namespace {

using Entry = SettingsMenuEntry;

struct AppearanceChoice {
  const char* label;
  app::Appearance value;
};
constexpr std::array<AppearanceChoice, 6> kAppearances{{
    {"Kestrova Dark", app::Appearance::Kestrova},
    {"Kestrova Light", app::Appearance::KestrovaLight},
    {"Match system", app::Appearance::System},
    {"Catppuccin Mocha", app::Appearance::Dark},
    {"Solarized Light", app::Appearance::Light},
    {"Osaka Jade", app::Appearance::OsakaJade},
}};

Entry section(std::string title) { return Entry{Entry::Kind::Section, std::move(title)}; }

Entry choice(std::string text, bool checked, std::optional<app::PickerAction> writes, std::string hover = {}) {
  Entry entry{Entry::Kind::Choice, std::move(text), std::move(hover), checked};
  entry.writes = std::move(writes);
  return entry;
}

void choose(const Entry& entry, const SettingsMenuInput& input, const SettingsMenuServices& services) {
  if (entry.writes) input.action = *entry.writes;
  switch (entry.click) {
    case update::UpdateClick::OpenPage:
      if (services.open_page) {
        services.open_page(entry.page);
      } else {
        app::open_with_shell(entry.page);
      }
      break;
    case update::UpdateClick::Install:
      if (services.install_update) {
        services.install_update();
      } else {
        update::install_update_and_restart();
      }
      break;
    case update::UpdateClick::None:
      break;
  }
}

}  // namespace

std::vector<SettingsMenuEntry> settings_menu_entries(const app::Prefs& prefs, const update::UpdateState& update) {
  std::vector<Entry> entries;
  entries.push_back(section("Recording countdown"));
  entries.push_back(Entry{Entry::Kind::Countdown});

  entries.push_back(section("Appearance"));
  for (const AppearanceChoice& appearance : kAppearances) {
    entries.push_back(choice(appearance.label, prefs.appearance == appearance.value,
                             app::PickerAction{app::picker_action::SetAppearance{appearance.value}}));
  }

  entries.push_back(section("Auto zoom"));
  entries.push_back(choice("Zooms follow typing", true, std::nullopt));

  entries.push_back(section(update::settings_menu_update_header()));
  update::UpdateMenuLine line = update::settings_menu_update_line(update);
  if (line.kind == update::UpdateMenuLine::Kind::Status) {
    entries.push_back(Entry{Entry::Kind::Status, std::move(line.text)});
  } else if (line.kind == update::UpdateMenuLine::Kind::Item) {
    Entry item = choice(std::move(line.text), false, std::nullopt, std::move(line.hover));
    item.click = line.click;
    item.page = std::move(line.page);
    entries.push_back(std::move(item));
  }
  if (update::settings_menu_offers_check(update)) {
    entries.push_back(choice(std::string(update::kCheckNowLabel), false, app::PickerAction{app::picker_action::CheckUpdatesNow{}}));
  }
  entries.push_back(choice(std::string(update::kCheckAutomaticallyLabel), prefs.check_updates,
                           app::PickerAction{app::picker_action::SetCheckUpdates{!prefs.check_updates}},
                           std::string(update::kCheckAutomaticallyHint)));

  entries.push_back(Entry{Entry::Kind::Separator});
  entries.push_back(choice("Quit Kestrova", false, app::PickerAction{app::picker_action::Quit{}}));
  return entries;
}

void settings_menu(const SettingsMenuInput& input, const SettingsMenuServices& services) {
  const ui::MenuStyle style = ui::apply_menu_style(input.colours);
  bool first_section = true;
  int index = 0;
  for (const Entry& entry : settings_menu_entries(input.prefs, input.update)) {
    ImGui::PushID(index++);
    switch (entry.kind) {
      case Entry::Kind::Section:
        ui::menu_section_header(entry.text, first_section);
        first_section = false;
        break;
      case Entry::Kind::Countdown:
        ui::countdown_selector(input.countdown_ms);
        break;
      case Entry::Kind::Status:
        ui::menu_status_line(entry.text);
        break;
      case Entry::Kind::Separator:
        ui::menu_separator();
        break;
      case Entry::Kind::Choice: {
        const ui::Response response = ui::check_menu_item_ref(entry.checked, entry.text);
        ui::detail::attach_hover_text(response, entry.hover);
        if (response.clicked) choose(entry, input, services);
        break;
      }
    }
    ImGui::PopID();
  }
}

}  // namespace kr::studio
