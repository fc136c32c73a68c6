#pragma once
// The start picker's recent-projects panel above the bar: the "Open" and
// "New" actions, the strip of project cards with their thumbnails and, when
// the strip scrolls, page dots under it. Also the thumbnails' upkeep (the
// loaders started, their pictures made into textures) and the panel's
// closing and the short grace after it closes.

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/shell/app.hpp"
#include "app/picker/picker_state.hpp"
#include "studio/picker/start_picker.hpp"

namespace kr::studio {

// After the panel closed its height is kept this long, and while the
// pointer stays over the bar.
inline constexpr std::chrono::milliseconds kPanelCloseGrace{450};
// The panel's text without recent projects.
inline constexpr std::string_view kNoProjectsText = "No projects yet. Record something or open a project.";

// The App's recent projects that exist on disk, in list order.
std::vector<std::filesystem::path> existing_recent_projects(const app::App& app);

// The thumbnails' step of a frame: on the first frame the loader state is
// made and one loader started for every existing recent project; packages
// whose preview is being rendered are loaded again once it is done; the
// pictures that arrived become textures (replacing a package's older one).
// Asks for a repaint after 50 ms while a loader runs or a package waits.
void keep_thumbnails(const app::App& app, app::PickerState& picker, const PickerEnvironment& environment,
                     app::AppHost& host);

// Opens or closes the panel (the recent-projects button's click); a close
// notes when.
void toggle_recent_panel(app::PickerState& picker, PickerClock::time_point now, app::AppHost& host);

// Draws the open panel above `picker.bar_rect` and keeps its rectangle;
// without an open panel forgets the rectangle.
void recent_panel(const app::App& app, app::PickerState& picker, app::PickerAction& action, app::AppHost& host);

// Whether the panel's height is still kept after a close: within the grace,
// or while the pointer is over the bar (a repaint every 100 ms meanwhile);
// forgets the close once neither holds.
bool keep_panel_height(app::PickerState& picker, PickerClock::time_point now, app::AppHost& host);

// Closes the open panel, when `toggled` did not just open it, on Escape, on
// an action other than `MoveToTrash`, on a click ending outside it, or while
// a pop-up menu is open.
void close_recent_panel_when_left(app::PickerState& picker, const app::PickerAction& action, bool toggled,
                                  PickerClock::time_point now, app::AppHost& host);

}  // namespace kr::studio
