#include "app/editor/undoable_edits.hpp"

#include <utility>
#include <vector>

#include "engine/slice_edit.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {


template <class Item>
void erase_with_id(std::vector<Item>& items, std::string_view id) {
  std::erase_if(items, [&](const Item& item) { return item.id == id; });
}

}  // namespace

void remove_zoom_by_id(EditorState& editor, std::string_view id) {
  undoable_edit(editor, [&] { erase_with_id(first_scene(editor)->zooms, id); });
}

void remove_mask_by_id(EditorState& editor, std::string_view id) {
  undoable_edit(editor, [&] { erase_with_id(first_scene(editor)->masks, id); });
}

void delete_clip_at(EditorState& editor, std::size_t index) {
  undoable_edit(editor, [&] {
    std::vector<project::Slice>& slices = first_scene(editor)->slices;
    slices = engine::remove_slice(slices, index);
  });
}

void set_clip_transition(EditorState& editor, std::string kind, std::size_t index) {
  undoable_edit(editor, [&] {
    std::vector<project::Slice>& slices = first_scene(editor)->slices;
    if (index < slices.size()) slices[index].krTransition = project::Transition{std::move(kind), kClipTransitionMs};
  });
}

void set_background_image(EditorState& editor, std::string image) {
  undoable_edit(editor, [&] {
    project::Background& background = editor.session.package.project.config.styles.background;
    background.type = "image";
    background.image = core::Json(std::move(image));
  });
}

}  // namespace kr::app
