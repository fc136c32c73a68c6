#pragma once
// The new-project screen as it is drawn: a dashed drop frame over the whole
// window that says a dropped video becomes a project, "Choose a video…" and
// "Back to projects", and a row where a Loom share link is pasted and
// imported. The window host installs it as the App's hook:
// `hooks.draw_new_project = draw_new_project_screen;`.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/shell/app.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

// Where everything of the screen goes, for a screen at `origin` of `size`
// points.
struct NewProjectLayout {
  ImVec2 frame_min, frame_max;  // the dashed drop frame
  float y0 = 0;                 // the top of the content
  float row_x = 0;              // the left edge of the button and link rows
  float row_width = 0;          // W: the rows' width
  float button_width = 0;       // each of the two buttons
  ImVec2 choose_at, back_at;    // the buttons' top-left corners
  float separator_y = 0;        // "or import from Loom"
  ImVec2 field_at;              // the link field's top-left corner
  float field_width = 0;
  ImVec2 import_at;  // the "Import" button's top-left corner
  float hint_top = 0;
};
NewProjectLayout new_project_layout(ImVec2 origin, ImVec2 size);

// The dashes of a line from `from` to `to`: `dash` long, `gap` apart,
// beginning with a dash; the last one is cut at the end.
std::vector<std::pair<ImVec2, ImVec2>> dash_segments(ImVec2 from, ImVec2 to, float dash, float gap);
// The rectangle's four edges clockwise from the top-left corner, each dashed
// on its own.
void paint_dashed_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, float width, float dash, float gap);

// Whether `link` is a Loom share link the import accepts.
bool loom_link_parses(std::string_view link);
// The hint under the link row and whether it is the error text.
struct LinkHint {
  std::string_view text;
  bool error = false;
};
LinkHint loom_link_hint(std::string_view link);

// Runs `draw` in a child area covering (x, y) to (x + width, y + height),
// whose controls are `height` high.
void place_in_rect(float x, float y, float width, float height, const std::function<void(ImVec2 size)>& draw);

// The screen's controls; each writes the screen's answer or submit flag.
void choose_video_button(app::NewProjectAnswer& answer, ImVec2 size = {0, 0});
void back_to_projects_button(app::NewProjectAnswer& answer, ImVec2 size = {0, 0});
// The link editor, `width` wide; Enter pressed as it loses the keyboard focus
// sets `submit` (never clears it).
void loom_link_field(float width, std::string& link, bool& submit);
// The plain "Import" button, disabled unless `enabled`.
ui::Response import_button(bool enabled, ImVec2 size = {0, 0});
// "Import" with its hover text; a click sets `submit`.
void loom_import_button(bool enabled, bool& submit, ImVec2 size = {0, 0});

// The screen for a frame: draws it and gives its answer. The link being typed
// is kept in the toolkit's memory from frame to frame.
app::NewProjectAnswer draw_new_project_screen(app::App& app, app::Frame& frame);

}  // namespace kr::studio
