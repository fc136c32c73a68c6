#include "app/editor/editor_state.hpp"

#include <array>
#include <utility>

namespace kr::app {

namespace {

struct SectionKey {
  SidebarSection section;
  std::string_view key;
};

constexpr std::array kSectionKeys{
    SectionKey{SidebarSection::General, "general"},
    SectionKey{SidebarSection::Cursor, "cursor"},
    SectionKey{SidebarSection::CameraLayout, "camera-layout"},
    SectionKey{SidebarSection::CameraStyle, "camera-style"},
    SectionKey{SidebarSection::Captions, "captions"},
    SectionKey{SidebarSection::Audio, "audio"},
    SectionKey{SidebarSection::Narration, "narration"},
    SectionKey{SidebarSection::Shortcuts, "shortcuts"},
    SectionKey{SidebarSection::Animations, "animations"},
    SectionKey{SidebarSection::Device, "device"},
    SectionKey{SidebarSection::Chapters, "chapters"},
};

}  // namespace

project::Scene* first_scene(EditorState& editor) {
  std::vector<project::Scene>& scenes = editor.session.package.project.scenes;
  return scenes.empty() ? nullptr : &scenes.front();
}

const project::Scene* first_scene(const EditorState& editor) {
  const std::vector<project::Scene>& scenes = editor.session.package.project.scenes;
  return scenes.empty() ? nullptr : &scenes.front();
}

void clear_item_selection(EditorState& editor) {
  editor.selected_zoom.reset();
  editor.selected_mask.reset();
  editor.selected_layer_item.reset();
  editor.selected_audio_clip.reset();
  editor.selected_music_clip.reset();
  editor.selected_voice_over.reset();
  editor.selected_cut.reset();
}

void EditorStateDelete::operator()(EditorState* editor) const noexcept { delete editor; }

EditorState::EditorState(session::EditSession opened) : session(std::move(opened)) {}

std::string_view sidebar_section_key(SidebarSection section) {
  for (const SectionKey& entry : kSectionKeys) {
    if (entry.section == section) return entry.key;
  }
  return {};
}

std::optional<SidebarSection> sidebar_section_from_key(std::string_view key) {
  for (const SectionKey& entry : kSectionKeys) {
    if (entry.key == key) return entry.section;
  }
  return std::nullopt;
}

void show_notice(EditorState& editor, std::string text) {
  editor.notice = Notice{std::move(text), EditorClock::now()};
}

void note_unsaved_edit(EditorState& editor) {
  const EditorClock::time_point now = EditorClock::now();
  if (!editor.dirty || !editor.first_unsaved_edit_at) editor.first_unsaved_edit_at = now;
  editor.dirty = true;
  editor.last_edit_at = now;
}

bool blocking_dialog_shown(const EditorState& editor) {
  return editor.blocking_dialog_open || editor.preset_dialog.has_value() || export_panel_shown(editor.export_panel);
}

void select_layer_item(EditorState& editor, std::string id) {
  if (editor.selected_layer_item != id) {
    if (editor.sidebar_section == SidebarSection::Agent) editor.sidebar_section = SidebarSection::General;
    editor.sidebar_open = true;
  }
  clear_item_selection(editor);
  editor.selected_layer_item = std::move(id);
}

void select_mask(EditorState& editor, std::string id) {
  clear_item_selection(editor);
  editor.selected_mask = std::move(id);
}

void select_music_clip(EditorState& editor, std::string id) {
  clear_item_selection(editor);
  editor.selected_music_clip = std::move(id);
}

void select_voice_over(EditorState& editor, std::string id) {
  clear_item_selection(editor);
  editor.selected_voice_over = std::move(id);
}

void select_zoom(EditorState& editor, std::string id) {
  editor.selected_mask.reset();
  editor.selected_layer_item.reset();
  editor.selected_cut.reset();
  editor.selected_zoom = std::move(id);
}

}  // namespace kr::app
