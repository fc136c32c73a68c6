#pragma once
// Drives the timeline panel's menus in the headless toolkit as a user does:
// opens a menu as a lane or row opens it, finds its rows, hovers a submenu
// row open, clicks rows, and reads the project as saved (which the live
// tests do too).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "app/editor/editor_save.hpp"
#include "app/timeline/panel_frame.hpp"
#include "studio/timeline/menu_rows_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio::testing {

// Saves `editor`'s project quietly; the first scene of the saved
// project.json.
inline core::Json saved_first_scene(app::EditorState& editor) {
  app::editor_save_project(editor, app::SaveForm::Quiet);
  auto json = core::parse_json(core::read_file(editor.package_path() / "project.json").value_or(""));
  return json ? (*json)["json"]["scenes"][0] : core::Json{};
}

struct MenuDriver {
  using Rows = std::map<std::string, ImVec2>;

  app::EditorState& editor;
  std::function<void()> body;  // one frame's drawing with the panel
  ui::testing::WidgetDriver driver = ui::testing::WidgetDriver();

  // The rows `labels` of the innermost open menu.
  Rows rows_of(const std::vector<std::string>& labels) {
    ImGuiWindow* menu = open_menu_window();
    if (menu == nullptr) {
      ADD_FAILURE() << "no menu open";
      return {};
    }
    return find_menu_rows(menu, labels, [&](ImVec2 p) { driver.hover(p, body); });
  }
  // The menu of `kind` and `id` opened at `time_ms`, as its lane opens it.
  Rows open_menu(std::string_view kind, const std::string& id, double time_ms, const std::vector<std::string>& labels) {
    app::open_timeline_menu(editor.timeline, {std::string(kind), id, std::nullopt}, time_ms);
    driver.frame(body);
    return rows_of(labels);
  }
  // Hovers the submenu row `label` open; the rows `labels` of the submenu.
  Rows submenu(const Rows& rows, const std::string& label, const std::vector<std::string>& labels) {
    driver.hover(rows.at(label), body);
    driver.frame(body);
    driver.frame(body);
    EXPECT_EQ(open_menu_depth(), 2) << label;
    return rows_of(labels);
  }
  void click(ImVec2 at) {
    driver.hover(at, body);
    driver.click(at, body);
    driver.frame(body);
  }
  // Saves quietly; the first scene of the saved project.json.
  core::Json saved_scene() { return saved_first_scene(editor); }
  bool menu_open() const { return open_menu_window() != nullptr; }
};

}  // namespace kr::studio::testing
