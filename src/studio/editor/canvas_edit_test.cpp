// Editing on the canvas through the widget driver: the crop rectangle, a
// mask's box, a title moved and rewritten in place, on an editor with a real
// compositor.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fake/dialogs.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/timeline/insert_commands.hpp"
#include "app/layers/canvas_item_rules.hpp"
#include "app/layers/item_inspector_rules.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "ui/testing/counting_textures.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

constexpr app::PointRect kRegion{0, 0, 1000, 700};
constexpr app::PointRect kAvailable{0, 38, 1000, 662};

struct EditFixture : app::testing::AgentEditorFixture {
  EditFixture() {
    ui::set_texture_store(&textures);
    editor().undo_history.clear();
    frame();
  }
  ~EditFixture() {
    editor().canvas.texture.reset();
    ui::set_texture_store(nullptr);
  }
  void draw() { editor_canvas(editor(), kRegion, dialogs); }
  void frame() {
    driver.frame([&] { draw(); });
  }
  // The picture as the canvas places it.
  app::PointRect picture() {
    return app::canvas_picture_rect(kAvailable, {editor().canvas.texture.width(), editor().canvas.texture.height()},
                                    editor().preview_scale);
  }
  // A drag from `from` to `to` in three moves, the pointer resting on `from`
  // for a frame first (hit areas take the pointer from the next frame on).
  void drag(ImVec2 from, ImVec2 to, bool release = true) {
    const auto body = [&] { draw(); };
    driver.hover(from, body);
    driver.press_at(from, body);
    for (int i = 1; i <= 3; ++i) {
      driver.move_to({from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3}, body);
    }
    if (release) driver.release_at(to, body);
  }
  std::string written() { return app::testing::written(editor()); }
  const project::Clip& title() {
    tracks = project::read_scene_tracks(editor().session.package.project.scenes.front());
    return *project::find_track_clip(tracks, title_id);
  }
  // Adds a title over the video at the playhead and draws it.
  void add_title() {
    app::run_insert_command(editor(), app::InsertEntry::TitleOverVideo, dialogs);
    title_id = *editor().selected_layer_item;
    editor().undo_history.clear();
    frame();
    frame();
  }
  ImVec2 title_centre() {
    const auto& r = editor().session.tracks.item_rects.at(title_id);
    const app::CanvasMapping m{picture(), double(editor().canvas.texture.width()),
                               double(editor().canvas.texture.height())};
    const app::PointRect at = m.pixels_to_points({r.x, r.y, r.w, r.h});
    return {at.x + at.width / 2, at.y + at.height / 2};
  }

  ui::testing::CountingTextures textures;
  ui::testing::WidgetDriver driver;
  platform::FakeDialogs dialogs;
  std::vector<project::Track> tracks;
  std::string title_id;
};

TEST(CanvasCrop, ADraggedRightEdgeAppliesWithEnterAsOneStep) {
  EditFixture f;
  const std::string opened = f.written();
  app::open_crop_dialog(f.editor());
  f.frame();
  f.frame();
  const app::PointRect p = f.picture();
  // 5 inside the right edge, which lies on the canvas's own edge.
  const ImVec2 right_edge{p.x + p.width - 5, p.y + p.height / 2};
  f.drag(right_edge, {right_edge.x - p.width * 0.2f, right_edge.y}, false);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);
  f.driver.release_at({right_edge.x - p.width * 0.2f, right_edge.y}, [&] { f.draw(); });
  ASSERT_TRUE(f.editor().crop_dialog);
  EXPECT_NEAR(f.editor().crop_dialog->rect.width, 0.8, 0.01);
  EXPECT_TRUE(f.editor().undo_history.empty()) << "moving the rectangle records nothing";
  f.driver.press(ImGuiKey_Enter, [&] { f.draw(); });
  EXPECT_FALSE(f.editor().crop_dialog);
  EXPECT_NEAR(f.editor().session.package.project.config.crop.rect01.width, 0.8, 0.01);
  ASSERT_EQ(f.editor().undo_history.size(), 1u);
  app::editor_undo(f.editor());
  EXPECT_EQ(f.written(), opened);
}

TEST(CanvasCrop, EnterOnAnUnchangedCropAndEscapeRecordNothing) {
  EditFixture f;
  app::open_crop_dialog(f.editor());
  f.frame();
  f.driver.press(ImGuiKey_Enter, [&] { f.draw(); });
  EXPECT_FALSE(f.editor().crop_dialog);
  app::open_crop_dialog(f.editor());
  f.frame();
  const app::PointRect p = f.picture();
  f.drag({p.x + p.width / 2, p.y + p.height / 2}, {p.x, p.y});
  f.driver.press(ImGuiKey_Escape, [&] { f.draw(); });
  EXPECT_FALSE(f.editor().crop_dialog);
  EXPECT_TRUE(f.editor().undo_history.empty());
  EXPECT_FALSE(f.editor().notice);
}

TEST(CanvasTitle, ADragMovesTheTitleAndTheReleaseIsOneStep) {
  EditFixture f;
  f.add_title();
  const std::string opened = f.written();
  const project::Point before = f.title().text->position01;
  const app::PointRect p = f.picture();
  const ImVec2 from = f.title_centre();
  f.drag(from, {from.x + p.width * 0.1f, from.y - p.height * 0.1f});
  EXPECT_NEAR(f.title().text->position01.x, before.x + 0.1, 0.01);
  EXPECT_NEAR(f.title().text->position01.y, before.y - 0.1, 0.01);
  ASSERT_EQ(f.editor().undo_history.size(), 1u);
  app::editor_undo(f.editor());
  EXPECT_EQ(f.written(), opened);
}

TEST(CanvasTitle, UndoMidDragLeavesOneStepForTheDrag) {
  EditFixture f;
  f.add_title();
  const std::string opened = f.written();
  const ImVec2 from = f.title_centre();
  f.drag(from, {from.x + 40, from.y}, false);
  app::editor_undo(f.editor());  // as Ctrl+Z would, with the button held
  EXPECT_EQ(f.written(), opened);
  f.driver.move_to({from.x + 80, from.y}, [&] { f.draw(); });
  f.driver.release_at({from.x + 80, from.y}, [&] { f.draw(); });
  EXPECT_EQ(f.written(), opened) << "the drag ended with the undo";
  EXPECT_TRUE(f.editor().undo_history.empty());
  EXPECT_EQ(f.editor().redo_history.size(), 1u);
}

TEST(CanvasTitle, DoubleClickTypeHelloAndEscapeIsOneStep) {
  EditFixture f;
  f.add_title();
  f.editor().selected_layer_item.reset();
  f.frame();
  const std::string opened = f.written();
  const std::string words = f.title().text->content;
  const ImVec2 at = f.title_centre();
  const auto body = [&] { f.draw(); };
  f.driver.hover(at, body);
  f.driver.double_click(at, body);
  ASSERT_TRUE(f.editor().inline_title) << "the second click edits the title";
  f.frame();
  // The field got the focus and selects nothing: typing adds to the end.
  f.driver.press(ImGuiKey_End, body);
  for (const char c : std::string("Hello")) f.driver.type(std::string(1, c), body);
  EXPECT_EQ(f.title().text->content, words + "Hello");
  EXPECT_TRUE(f.editor().undo_history.empty());
  f.driver.press(ImGuiKey_Escape, body);
  EXPECT_FALSE(f.editor().inline_title);
  EXPECT_EQ(f.title().text->content, words + "Hello") << "Escape keeps the typing";
  ASSERT_EQ(f.editor().undo_history.size(), 1u);
  app::editor_undo(f.editor());
  EXPECT_EQ(f.written(), opened);
}

TEST(CanvasTitle, EnterBreaksTheLineAndCtrlEnterEnds) {
  EditFixture f;
  f.add_title();
  const std::string words = f.title().text->content;
  app::start_inline_title(f.editor(), f.title_id);
  const auto body = [&] { f.draw(); };
  f.frame();
  f.frame();
  f.driver.press(ImGuiKey_End, body);
  f.driver.press(ImGuiKey_Enter, body);
  f.driver.type("x", body);
  EXPECT_EQ(f.title().text->content, words + "\nx");
  EXPECT_TRUE(f.editor().inline_title);
  f.driver.hold_ctrl(true);
  f.driver.press(ImGuiKey_Enter, body);
  f.driver.hold_ctrl(false);
  EXPECT_FALSE(f.editor().inline_title);
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
}

// A title rewritten in place keeps its alignment in the field: with two
// lines of different lengths, the short line starts with the long one for
// "left", is centred under it for "center" and ends with it for "right".
TEST(CanvasTitle, EachLineOfTheFieldStandsByTheTitlesAlignment) {
  EditFixture f;
  f.add_title();
  const ImU32 text = ui::to_imgui_u32(ui::current_palette()[ui::kText]);
  // What the box over the title drew in the last frame.
  const auto box_vertices = [] {
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (window->Active && std::string_view(window->Name).find("##box") != std::string_view::npos) {
        return std::vector<ImDrawVert>(window->DrawList->VtxBuffer.begin(), window->DrawList->VtxBuffer.end());
      }
    }
    ADD_FAILURE() << "no box";
    return std::vector<ImDrawVert>{};
  };
  std::vector<float> short_line_left;
  for (const char* align : {"left", "center", "right"}) {
    project::Scene& scene = f.editor().session.package.project.scenes.front();
    std::vector<project::Track> tracks = project::read_scene_tracks(scene);
    project::Clip* clip = project::find_track_clip(tracks, f.title_id);
    clip->text->align = align;
    clip->text->content = "A much longer first line\nShort";
    clip->text->position01 = {0.5, 0.5};
    project::write_scene_tracks(scene, tracks);
    app::editor_after_edit(f.editor());
    // The picture drawn again, so that the title's drawn rectangle is the
    // new text's.
    for (int i = 0; i < 3; ++i) f.frame();
    app::start_inline_title(f.editor(), f.title_id);
    f.frame();
    f.frame();
    // The caret to the end, out of the way of the lines' left ends.
    f.driver.press(ImGuiKey_End, [&] { f.draw(); });
    f.frame();
    // The text colour's glyphs of the lower half of the field: the short line.
    const std::vector<ImDrawVert> drawn = box_vertices();
    float left = 1e9f;
    float top = 1e9f;
    float bottom = -1e9f;
    for (const ImDrawVert& v : drawn) {
      if (v.col != text) continue;
      top = std::min(top, v.pos.y);
      bottom = std::max(bottom, v.pos.y);
    }
    float long_left = 1e9f;
    for (const ImDrawVert& v : drawn) {
      if (v.col != text) continue;
      if (v.pos.y > (top + bottom) / 2 + 2) left = std::min(left, v.pos.x);
      else long_left = std::min(long_left, v.pos.x);
    }
    // How far right of the long line the short one starts.
    short_line_left.push_back(left - long_left);
    app::end_inline_title(f.editor());
    f.frame();
  }
  ASSERT_EQ(short_line_left.size(), 3u);
  EXPECT_NEAR(short_line_left[0], 0, 3) << "left: both lines start together";
  EXPECT_GT(short_line_left[1], 20) << "centred: the short line starts further right";
  EXPECT_GT(short_line_left[2], short_line_left[1] + 20) << "right: further still, ending with the long line";
}

TEST(CanvasMask, AnEdgeDragStoresWholePixelsTheTitleAboveWinsAndThePictureFollows) {
  EditFixture f;
  f.editor().playhead_ms = 1000;
  app::run_insert_command(f.editor(), app::InsertEntry::BlurMask, f.dialogs);
  ASSERT_TRUE(f.editor().selected_mask);
  f.editor().undo_history.clear();
  f.frame();
  f.frame();
  const std::string opened = f.written();
  const project::Rect box = f.editor().session.package.project.scenes.front().masks.back().bounds.front();
  const app::PointRect p = f.picture();
  const auto& screen = f.editor().session.frame_state.screen_rect;
  const double s = p.width / f.editor().canvas.texture.width();
  const auto [w, h] = std::pair{160.0, 90.0};
  const float left = p.x + float((screen.x + box.x / w * screen.width) * s);
  const float middle = p.y + float((screen.y + (box.y + box.height / 2) / h * screen.height) * s);
  const std::uint64_t renders = f.editor().canvas.renders;
  f.drag({left, middle}, {left - 30, middle}, false);
  const project::Rect dragged = f.editor().session.package.project.scenes.front().masks.back().bounds.front();
  EXPECT_LT(dragged.x, box.x);
  EXPECT_EQ(dragged.x + dragged.width, box.x + box.width) << "the right edge stays";
  EXPECT_EQ(dragged.x, std::round(dragged.x));
  EXPECT_EQ(dragged.width, std::round(dragged.width));
  EXPECT_GT(f.editor().canvas.renders, renders) << "the picture follows the drag";
  f.driver.release_at({left - 30, middle}, [&] { f.draw(); });
  ASSERT_EQ(f.editor().undo_history.size(), 1u);
  app::editor_undo(f.editor());
  EXPECT_EQ(f.written(), opened);
}

TEST(CanvasMask, ATitleOverTheMaskTakesThePress) {
  EditFixture f;
  f.editor().playhead_ms = 1000;
  f.add_title();
  app::change_layer_item(f.editor(), f.title_id, [](project::Clip& clip) {
    clip.text->position01 = {0.5, 0.5};
    clip.text->align = "center";
  });
  app::editor_after_edit(f.editor());
  app::run_insert_command(f.editor(), app::InsertEntry::BlurMask, f.dialogs);
  ASSERT_TRUE(f.editor().selected_mask);
  f.frame();
  f.frame();
  const project::Rect box = f.editor().session.package.project.scenes.front().masks.back().bounds.front();
  const ImVec2 from = f.title_centre();
  const project::Point start = f.title().text->position01;
  f.drag(from, {from.x + 40, from.y + 20});
  EXPECT_EQ(f.editor().selected_layer_item, f.title_id);
  EXPECT_GT(f.title().text->position01.x, start.x);
  EXPECT_EQ(f.editor().session.package.project.scenes.front().masks.back().bounds.front(), box);
}

}  // namespace
}  // namespace kr::studio
