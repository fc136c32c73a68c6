#pragma once
// Keystroke labels: what the shortcut overlay shows for a key the user pressed
// while recording, as separate key caps ("⌘" "⇧" "Z"), or a single key when
// single letters are shown.
//
// Key codes follow the recorder's virtual key numbering (the US layout's
// physical keys: A is 0, S is 1, Return is 36). The key's name comes from the
// key code where a table names the key, and otherwise from the character the
// keystroke produced. Pure computations, nothing fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_timeline.hpp"

namespace kr::engine {

// The modifier keys held at a keystroke.
struct ModifierKeys {
  bool control = false;
  bool option = false;
  bool shift = false;
  bool command = false;

  // Sets the flag whose recorder name is exactly `name` ("control", "option",
  // "shift", "command"); any other text, "Command" included, sets nothing.
  void set_by_name(std::string_view name);
};

// What is shown for one keystroke, from `time_ms` on (recording time).
struct ShortcutLabel {
  // The symbols of the held modifiers in the order ⌃ ⌥ ⇧ ⌘, then the key's
  // name; never empty.
  std::vector<std::string> keys;
  double time_ms = 0;
};

// The key caps of one key-down that is not an auto-repeat: `character` is
// the text the key produced (absent or empty when it produced none) and
// `key_code` the key in the recorder's numbering.
//
// A key with command, control or option, or shift with a named key (arrows,
// Return, Tab, F1...), always gets its modifiers and name. Any other key gets
// its name alone when `single_letters` (the captions setting
// `showShortcutsWithSingleLetters`) is set, and nothing otherwise; so plain
// typing shows nothing by default. Absent also when no name can be found.
std::optional<std::vector<std::string>> shortcut_keys(ModifierKeys modifiers,
                                                      std::optional<std::string_view> character,
                                                      std::optional<std::uint32_t> key_code,
                                                      bool single_letters);

// The label of one keystroke of an input timeline, at its time: none for an
// auto-repeated key-down, otherwise as `shortcut_keys` gives it for the
// keystroke's modifiers, character and key code.
std::optional<ShortcutLabel> keystroke_label(const KeystrokeItem& item, bool single_letters);

// The labels of `items` (the input timeline's keystrokes), sorted by time
// with a stable sort: keystrokes of equal times keep their order.
std::vector<ShortcutLabel> shortcut_labels(std::span<const KeystrokeItem> items, bool single_letters);

}  // namespace kr::engine
