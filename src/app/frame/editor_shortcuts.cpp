#include "app/frame/editor_shortcuts.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "audio/audio_player.hpp"
#include "app/agent/agent_run.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/editor/editor_save.hpp"
#include "app/timeline/insert_commands.hpp"
#include "app/voice_over/voice_over_takes.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/editor/export_panel_state.hpp"
#include "app/timeline/cut_jump.hpp"
#include "app/timeline/panel_frame.hpp"

namespace kr::app {
namespace {

// A key with the modifiers a row names.
struct Combo {
  Key key;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

constexpr Combo plain(Key key) { return {key}; }
constexpr Combo ctrl(Key key) { return {key, true}; }
constexpr Combo shifted(Key key) { return {key, false, true}; }
constexpr Combo ctrl_shift(Key key) { return {key, true, true}; }
constexpr Combo alt(Key key) { return {key, false, false, true}; }

// What a row does with the keyboard's auto-repeat.
enum class Repeats : bool { Ignored, Taken };

bool matches(const KeyPress& press, const Combo& combo, Repeats repeats) {
  if (press.repeat && repeats == Repeats::Ignored) return false;
  return press.key == combo.key && press.ctrl == combo.ctrl && (!combo.shift || press.shift) &&
         (!combo.alt || press.alt);
}

// Uses up the first press that matches the row's first alternative that was
// pressed; true when one did.
bool take(std::vector<KeyPress>& presses, std::initializer_list<Combo> row, Repeats repeats = Repeats::Ignored) {
  for (const Combo& combo : row) {
    const auto found =
        std::find_if(presses.begin(), presses.end(), [&](const KeyPress& p) { return matches(p, combo, repeats); });
    if (found != presses.end()) {
      presses.erase(found);
      return true;
    }
  }
  return false;
}

// Runs `move` once for each press of the row (the auto-repeat included).
template <class Move>
void each(std::vector<KeyPress>& presses, std::initializer_list<Combo> row, Move&& move) {
  while (take(presses, row, Repeats::Taken)) move();
}

// The shortcuts the table collects, run after it in this order.
struct Collected {
  bool play = false;
  bool take = false;
  std::optional<InsertEntry> insert;
  bool split = false;
  bool remove = false;
  bool undo = false;
  bool redo = false;
  bool save = false;
  bool open_export = false;
  bool previous_cut = false;
  bool next_cut = false;
  bool toggle_sidebar = false;
  std::optional<std::int32_t> layer_direction;
  std::optional<SidebarSection> section;
  bool agent_prompt = false;
};

// The lane-item key of the selected audio clip, voice-over or music clip.
std::optional<std::string> selected_lane_item_key(const EditorState& editor) {
  if (editor.selected_audio_clip) return *editor.selected_audio_clip;
  if (editor.selected_voice_over) return "vo:" + *editor.selected_voice_over;
  if (editor.selected_music_clip) return "mu:" + *editor.selected_music_clip;
  return std::nullopt;
}

// Digits in the order in which they win over each other.
constexpr std::array<Key, 10> kDigitPriority = {Key::Digit0, Key::Digit9, Key::Digit8, Key::Digit7, Key::Digit5,
                                                Key::Digit4, Key::Digit3, Key::Digit2, Key::Digit1, Key::Digit6};

void test_table(EditorState& editor, std::vector<KeyPress>& presses, Collected& out) {
  const double end = editor.timeline_end_ms();
  double& playhead = editor.playhead_ms;
  out.agent_prompt = take(presses, {ctrl(Key::L)});
  const bool down = take(presses, {alt(Key::Down)});
  const bool up = take(presses, {alt(Key::Up)});
  if (up) out.layer_direction = -1;
  else if (down) out.layer_direction = 1;
  out.play = take(presses, {plain(Key::Space)});
  out.take = take(presses, {plain(Key::R)});
  const bool title = take(presses, {plain(Key::T)});
  const bool image = take(presses, {plain(Key::I)});
  const bool mask = take(presses, {plain(Key::M)});
  if (mask) out.insert = InsertEntry::BlurMask;
  else if (image) out.insert = InsertEntry::ImageOrVideo;
  else if (title) out.insert = InsertEntry::TitleOverVideo;
  each(presses, {shifted(Key::Left)}, [&] { playhead = std::max(playhead - kShortcutSecondMs, 0.0); });
  each(presses, {shifted(Key::Right)}, [&] { playhead = std::min(playhead + kShortcutSecondMs, end); });
  each(presses, {plain(Key::Left)}, [&] { playhead = std::max(playhead - kShortcutFrameMs, 0.0); });
  each(presses, {plain(Key::Right)}, [&] { playhead = std::min(playhead + kShortcutFrameMs, end); });
  if (take(presses, {ctrl(Key::Left), plain(Key::Home)})) playhead = 0;
  if (take(presses, {ctrl(Key::Right), plain(Key::End)})) playhead = end;
  out.split = take(presses, {plain(Key::S), plain(Key::C), ctrl(Key::B)});
  out.remove = take(presses, {plain(Key::Delete), plain(Key::Backspace)});
  out.redo = take(presses, {ctrl_shift(Key::Z)}, Repeats::Taken);
  out.undo = take(presses, {ctrl(Key::Z)}, Repeats::Taken);
  out.save = take(presses, {ctrl(Key::S)});
  out.open_export = take(presses, {ctrl_shift(Key::E), ctrl(Key::E)});
  out.previous_cut = take(presses, {plain(Key::LeftBracket)}, Repeats::Taken);
  out.next_cut = take(presses, {plain(Key::RightBracket)}, Repeats::Taken);
  out.toggle_sidebar = take(presses, {ctrl(Key::Backslash)});
  each(presses, {ctrl(Key::Equals)}, [&] { zoom_timeline_in(editor.timeline); });
  each(presses, {ctrl(Key::Minus)}, [&] { zoom_timeline_out(editor.timeline); });
  std::array<bool, 10> digits{};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (shortcut_digit_section(kDigitPriority[i])) digits[i] = take(presses, {ctrl(kDigitPriority[i])});
  }
  for (std::size_t i = 0; i < digits.size() && !out.section; ++i) {
    if (digits[i]) out.section = shortcut_digit_section(kDigitPriority[i]);
  }
}

void run_collected(EditorState& editor, const Collected& run, platform::Dialogs& dialogs) {
  if (run.play) toggle_playback(editor);
  if (run.take && !editor.voice_over_take) start_voice_over_recording(editor);
  if (run.insert) run_insert_command(editor, *run.insert, dialogs);
  if (run.split) split_at_playhead(editor);
  if (run.remove) delete_selection(editor);
  if (run.undo) editor_undo(editor);
  if (run.redo) editor_redo(editor);
  if (run.save) editor_save_project(editor, SaveForm::Asked);
  if (run.open_export) editor.export_panel.open = true;
  if (run.previous_cut) nearest_segment_edge(editor, false);
  if (run.next_cut) nearest_segment_edge(editor, true);
  if (run.toggle_sidebar) editor.sidebar_open = !editor.sidebar_open;
  if (run.layer_direction) {
    if (const std::optional<std::string> key = selected_lane_item_key(editor)) {
      move_item_to_adjacent_layer(editor, *key, *run.layer_direction);
    }
  }
  if (run.section) {
    editor.sidebar_section = *run.section;
    editor.sidebar_open = true;
  }
  if (run.agent_prompt) open_agent_tab(editor);
}

}  // namespace

bool editor_shortcuts_listen(const EditorState& editor, bool text_focused) {
  return !text_focused && !export_panel_shown(editor.export_panel);
}

void run_field_undo_shortcuts(EditorState& editor, std::vector<KeyPress>& presses, bool undo_passes,
                              bool redo_passes) {
  if (export_panel_shown(editor.export_panel)) return;
  // In the order pressed; Shift tells redo from undo (the table's Ctrl+Z
  // row would also take a Ctrl+Shift+Z the field keeps).
  for (auto press = presses.begin(); press != presses.end();) {
    const bool z = press->key == Key::Z && press->ctrl;
    if (z && (press->shift ? redo_passes : undo_passes)) {
      if (press->shift) editor_redo(editor);
      else editor_undo(editor);
      press = presses.erase(press);
    } else {
      ++press;
    }
  }
}

std::optional<SidebarSection> shortcut_digit_section(Key digit) {
  switch (digit) {
    case Key::Digit1: return SidebarSection::Agent;
    case Key::Digit2: return SidebarSection::General;
    case Key::Digit3: return SidebarSection::Cursor;
    case Key::Digit4: return SidebarSection::CameraLayout;
    case Key::Digit5: return SidebarSection::CameraStyle;
    case Key::Digit7: return SidebarSection::Captions;
    case Key::Digit8: return SidebarSection::Audio;
    case Key::Digit9: return SidebarSection::Narration;
    case Key::Digit0: return SidebarSection::Shortcuts;
    default: return std::nullopt;
  }
}

void run_editor_shortcuts(EditorState& editor, std::vector<KeyPress>& presses, platform::Dialogs& dialogs) {
  if (editor.voice_over_take) {
    if (take(presses, {plain(Key::Space), plain(Key::Escape)})) add_voice_over_take(editor);
    return;
  }
  if (editor.voice_over_window_open && take(presses, {plain(Key::Escape)})) editor.voice_over_window_open = false;
  if (editor.crop_dialog) {
    if (take(presses, {plain(Key::Return)})) set_crop(editor);
    else if (take(presses, {plain(Key::Escape)})) cancel_crop_dialog(editor);
  }
  Collected collected;
  test_table(editor, presses, collected);
  run_collected(editor, collected, dialogs);
  if (!editor.playing) audio::player_seek(editor.audio, editor.playhead_ms);
}

}  // namespace kr::app
