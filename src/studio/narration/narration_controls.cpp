#include "studio/narration/narration_controls.hpp"

#include <utility>

#include "studio/voice_over/row_layout.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

ui::Response read_script_button(bool enabled, double playhead_ms, const engine::SegmentList& segments,
                                std::string_view script, const NarrationReading& reading,
                                library::NarrationJob& job) {
  const ui::Response response =
      enabled_primary_button(enabled, library::read_script_label(playhead_ms), library::kReadScriptHover);
  if (response.clicked) {
    library::read_script_at_playhead(job, reading.package_folder, playhead_ms, segments, script, reading.voice,
                                     reading.language, reading.speed, reading.services);
  }
  return response;
}

ui::Response read_all_takes_button(bool enabled, std::string_view voice_label,
                                   std::vector<library::TakeToReread> takes, const NarrationReading& reading,
                                   library::NarrationJob& job) {
  const ui::Response response =
      enabled_button(enabled, library::read_all_label(voice_label), library::kReadAllHover);
  if (response.clicked) {
    library::read_all_takes(job, reading.package_folder, std::move(takes), reading.voice, reading.language,
                            reading.speed, reading.services);
  }
  return response;
}

ui::Response read_again_button(bool enabled, std::string_view voice, std::string_view edited_script,
                               std::optional<library::PendingRead>& pending) {
  const ui::Response response = enabled_primary_button(enabled, "Read again", library::read_again_hover(enabled));
  if (response.clicked) pending = library::PendingRead{std::string(voice), std::string(edited_script)};
  return response;
}

ui::Response remove_voice_model_button(bool enabled) {
  return enabled_button(enabled, library::kRemoveVoiceModelLabel, library::kRemoveVoiceModelHover);
}

std::optional<std::string> narration_language_menu(std::optional<std::string_view> current) {
  std::optional<std::string> chosen;
  for (const library::LanguageMenuEntry& entry : library::narration_language_entries(current)) {
    if (ui::check_menu_item(entry.ticked, entry.name).clicked) {
      chosen = library::language_menu_choice(current, entry.code);
    }
  }
  return chosen;
}

}  // namespace kr::studio
