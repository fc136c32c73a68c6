#pragma once
// The narration commands' controls that the narration panel and the
// voice-over clip panel place in their layouts. The labels, hover texts,
// enabled rules and the readings they start are the narration library's
// (library/narration/narration_commands.hpp); these only draw and hand a
// click on. Each returns what the toolkit saw of it, keeps no state and runs
// on the GUI thread. A disabled control is greyed, ignores clicks and still
// shows its hover text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/timeline.hpp"
#include "library/narration/narration_commands.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

// How the panel reads: its voice, language (none: English) and speed, into
// the open package, with the services the reading job uses.
struct NarrationReading {
  std::string voice;
  std::optional<std::string> language;
  double speed = 1.0;
  std::filesystem::path package_folder;
  library::NarrationServices services;
};

// "Add at m:ss.ss" (the playhead): a click reads `script` into a new take
// starting at the source time shown at the playhead. `enabled`:
// `library::read_script_enabled`.
ui::Response read_script_button(bool enabled, double playhead_ms, const engine::SegmentList& segments,
                                std::string_view script, const NarrationReading& reading,
                                library::NarrationJob& job);

// "Read all with <voice label>": a click reads every take of `takes` again
// in one job, each in its place. `enabled`: no narration job runs.
ui::Response read_all_takes_button(bool enabled, std::string_view voice_label,
                                   std::vector<library::TakeToReread> takes, const NarrationReading& reading,
                                   library::NarrationJob& job);

// "Read again": a click leaves (voice, edited script) in `pending` for the
// clip panel to read in the same frame. `enabled`:
// `library::read_again_enabled`; the hover text says why when it is not.
ui::Response read_again_button(bool enabled, std::string_view voice, std::string_view edited_script,
                               std::optional<library::PendingRead>& pending);

// "Remove download"; the panel acts on the click. `enabled`: no narration
// job runs.
ui::Response remove_voice_model_button(bool enabled);

// One ticked row per narration language, the one of `current` (none:
// English) ticked. Gives the code of a clicked row other than the ticked one.
std::optional<std::string> narration_language_menu(std::optional<std::string_view> current);

}  // namespace kr::studio
