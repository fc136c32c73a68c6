#include "ui/text_edit.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "ui/testing/widget_driver.hpp"

namespace kr::ui {
namespace {

using testing::WidgetDriver;

// A place away from the fields: a click there takes the keyboard from them.
const ImVec2 kNowhere{1000, 700};

// One field of each kind at the top left, the multi-line one below.
struct Fields {
  std::string single;
  std::string multi;
  ImVec2 single_at{}, multi_at{};

  void draw() {
    input_text("##single", single);
    single_at = ImGui::GetItemRectMin();
    input_text_multiline("##multi", multi, {300, 60});
    multi_at = ImGui::GetItemRectMin();
  }
};

class TextEdit : public ::testing::Test {
 protected:
  void draw() { ui.frame(body); }
  // A click `right` points into the field at `at`.
  void click(ImVec2 at, float right = 5) { ui.click({at.x + right, at.y + 5}, body); }
  void ctrl(ImGuiKey key, bool shift = false) {
    ui.hold_ctrl(true);
    ui.hold_shift(shift);
    ui.press(key, body);
    ui.hold_ctrl(false);
    ui.hold_shift(false);
    draw();
  }
  void type(std::string_view text) { ui.type(text, body); }

  WidgetDriver ui;
  Fields fields;
  std::function<void()> body = [this] { fields.draw(); };
};

// A field whose text the program replaced while it had the keyboard, or
// while it was idle and then took the keyboard back, edits the new text:
// Ctrl+Z has none of the old text's edits to replay (which wrote past the
// end of the new one), and typing goes to the end of the new text.
TEST_F(TextEdit, AFieldEditsTheTextTheProgramGaveIt) {
  struct Case {
    const char* name;
    bool multi_line;
    bool idle_meanwhile;  // the keyboard elsewhere while the text changes
    const char* replaced_by;
  };
  for (const Case& c : {Case{"multi, emptied while idle", true, true, ""},
                        Case{"single, renamed while idle", false, true, "Other"},
                        Case{"single, emptied while editing", false, false, ""},
                        Case{"single, renamed while editing", false, false, "Other"},
                        Case{"multi, emptied while editing", true, false, ""}}) {
    SCOPED_TRACE(c.name);
    fields = {};
    draw();
    std::string& text = c.multi_line ? fields.multi : fields.single;
    const auto field_at = [&] { return c.multi_line ? fields.multi_at : fields.single_at; };
    click(field_at());
    type("a long request to the agent");
    ASSERT_EQ(text, "a long request to the agent");
    if (c.idle_meanwhile) click(kNowhere);
    text = c.replaced_by;
    draw();
    // Past the end of the text, where the click puts the cursor.
    if (c.idle_meanwhile) click(field_at(), 150);
    EXPECT_EQ(text, c.replaced_by) << "the field wrote its old text back";
    for (int i = 0; i < 3; ++i) ctrl(ImGuiKey_Z);
    EXPECT_EQ(text, c.replaced_by) << "Ctrl+Z replayed the old text's edits";
    type("xy");
    EXPECT_EQ(text, std::string(c.replaced_by) + "xy");
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->CurLenA, static_cast<int>(text.size()));
  }
}

// The text the field itself wrote keeps its edit state: its undo still
// takes back the last typed letter, also after the field was left and
// entered again.
TEST_F(TextEdit, ItsOwnEditsStayUndoable) {
  draw();
  click(fields.single_at);
  type("ab");
  ctrl(ImGuiKey_Z);
  EXPECT_EQ(fields.single, "a");
  click(kNowhere);
  click(fields.single_at);
  ctrl(ImGuiKey_Z);
  EXPECT_EQ(fields.single, "");
}

// Ctrl+Z (Ctrl+Shift+Z) belongs to the project only while the field with the
// keyboard is empty and has nothing of its own to undo (redo).
TEST_F(TextEdit, AnEmptyFieldWithNothingToUndoPassesTheUndoOn) {
  EXPECT_FALSE(active_field_passes_undo(false)) << "no field has the keyboard";
  draw();
  click(fields.single_at);
  EXPECT_TRUE(active_field_passes_undo(false));
  EXPECT_TRUE(active_field_passes_undo(true));
  type("a");
  EXPECT_FALSE(active_field_passes_undo(false)) << "a field with text";
  ui.press(ImGuiKey_Backspace, body);
  draw();
  ASSERT_EQ(fields.single, "");
  EXPECT_FALSE(active_field_passes_undo(false)) << "the typing can be undone";
  ctrl(ImGuiKey_Z);
  ctrl(ImGuiKey_Z);
  ASSERT_EQ(fields.single, "");
  EXPECT_TRUE(active_field_passes_undo(false)) << "all undone";
  EXPECT_FALSE(active_field_passes_undo(true)) << "the typing can be redone";
  fields.single = "sent";
  draw();
  fields.single.clear();
  draw();
  EXPECT_TRUE(active_field_passes_undo(false)) << "emptied by the program";
  EXPECT_TRUE(active_field_passes_undo(true));
}

}  // namespace
}  // namespace kr::ui
