#include "engine/keystrokes.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <utility>

#include "core/float_order.hpp"
#include "core/utf8.hpp"

namespace kr::engine {

namespace {

// A key's name and whether it names a key rather than a letter or a typed
// character (only a named key shows a lone shift).
struct KeyName {
  std::string text;
  bool named = false;
};

KeyName named(std::string text) { return {std::move(text), true}; }
KeyName plain(std::string text) { return {std::move(text), false}; }

std::optional<KeyName> named_key_of_code(std::uint32_t code) {
  switch (code) {
    case 36:
    case 76: return named("⏎");
    case 48: return named("⇥");
    case 49: return named("Space");
    case 51: return named("⌫");
    case 53: return named("⎋");
    case 115: return named("↖");
    case 116: return named("⇞");
    case 117: return named("⌦");
    case 119: return named("↘");
    case 121: return named("⇟");
    case 123: return named("←");
    case 124: return named("→");
    case 125: return named("↓");
    case 126: return named("↑");
    default: return std::nullopt;
  }
}

std::optional<KeyName> function_key_of_code(std::uint32_t code) {
  static constexpr std::array<std::pair<std::uint32_t, int>, 12> kFunctionKeys{{
      {122, 1}, {120, 2}, {99, 3}, {118, 4}, {96, 5}, {97, 6},
      {98, 7}, {100, 8}, {101, 9}, {109, 10}, {103, 11}, {111, 12},
  }};
  for (const auto& [key, number] : kFunctionKeys) {
    if (key == code) return named("F" + std::to_string(number));
  }
  return std::nullopt;
}

// The US layout's character keys, codes 0 to 50; an empty entry has no name
// here (10 is unnamed, 36, 48 and 49 are named keys).
std::optional<KeyName> letter_of_code(std::uint32_t code) {
  static constexpr std::array<std::string_view, 51> kLetters{
      "A", "S", "D", "F", "H", "G", "Z", "X", "C", "V",            // 0-9
      "",  "B", "Q", "W", "E", "R", "Y", "T",                      // 10-17
      "1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0",  // 18-29
      "]", "O", "U", "[", "I", "P",                                // 30-35
      "",  "L", "J", "'", "K", ";", "\\", ",", "/", "N", "M", ".", // 36-47
      "",  "",  "`",                                               // 48-50
  };
  if (code >= kLetters.size() || kLetters[code].empty()) return std::nullopt;
  return plain(std::string(kLetters[code]));
}

std::optional<KeyName> name_of_code(std::optional<std::uint32_t> code) {
  if (!code) return std::nullopt;
  if (auto name = named_key_of_code(*code)) return name;
  if (auto name = function_key_of_code(*code)) return name;
  return letter_of_code(*code);
}

// Control characters and the private-use codes of the arrow and navigation
// keys that a keystroke's character may hold.
std::optional<KeyName> symbol_of_character(char32_t c) {
  switch (c) {
    case 3:
    case 10:
    case 13: return named("⏎");
    case 8:
    case 127: return named("⌫");
    case 9:
    case 25: return named("⇥");
    case 27: return named("⎋");
    case 32: return named("Space");
    case 0xF700: return named("↑");
    case 0xF701: return named("↓");
    case 0xF702: return named("←");
    case 0xF703: return named("→");
    case 0xF728: return named("⌦");
    case 0xF729: return named("↖");
    case 0xF72B: return named("↘");
    case 0xF72C: return named("⇞");
    case 0xF72D: return named("⇟");
    default: return std::nullopt;
  }
}

// `c` under the full Unicode upper-case mapping, which may give more than one
// character (ß gives SS).
std::string upper_case(char32_t c) {
  UChar source[U16_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U16_APPEND(source, length, U16_MAX_LENGTH, static_cast<UChar32>(c), error);
  std::string out;
  if (error) {
    core::append_utf8(out, c);
    return out;
  }
  // No single character upper-cases to more than three.
  UChar upper[16];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t upper_length = u_strToUpper(upper, 16, source, length, "", &status);
  if (U_FAILURE(status)) {
    core::append_utf8(out, c);
    return out;
  }
  for (int32_t i = 0; i < upper_length;) {
    UChar32 cp = 0;
    U16_NEXT(upper, i, upper_length, cp);
    core::append_utf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

std::optional<KeyName> key_name(const ModifierKeys& modifiers, std::optional<std::string_view> character,
                                std::optional<std::uint32_t> key_code) {
  std::optional<KeyName> from_code = name_of_code(key_code);
  const bool control_or_option = modifiers.control || modifiers.option;
  if (from_code && (from_code->named || control_or_option)) return from_code;
  if (!character || character->empty()) return from_code;

  std::size_t i = 0;
  const char32_t c = core::next_code_point(*character, i);
  if (control_or_option) {
    if (c == 8) return named("⌫");
    if (c == 9) return named("⇥");
    if (c == 13) return named("⏎");
    if (c >= 1 && c <= 26) return plain(std::string(1, static_cast<char>(c + 64)));
  }
  if (auto symbol = symbol_of_character(c)) return symbol;
  if (c < 32 || (c >= 127 && c <= 159)) return from_code;
  return plain(upper_case(c));
}

}  // namespace

void ModifierKeys::set_by_name(std::string_view name) {
  if (name == "control") control = true;
  else if (name == "option") option = true;
  else if (name == "shift") shift = true;
  else if (name == "command") command = true;
}

std::optional<std::vector<std::string>> shortcut_keys(ModifierKeys modifiers,
                                                      std::optional<std::string_view> character,
                                                      std::optional<std::uint32_t> key_code,
                                                      bool single_letters) {
  std::optional<KeyName> name = key_name(modifiers, character, key_code);
  if (!name) return std::nullopt;
  std::vector<std::string> keys;
  if (modifiers.command || modifiers.control || modifiers.option || (modifiers.shift && name->named)) {
    if (modifiers.control) keys.emplace_back("⌃");
    if (modifiers.option) keys.emplace_back("⌥");
    if (modifiers.shift) keys.emplace_back("⇧");
    if (modifiers.command) keys.emplace_back("⌘");
  } else if (!single_letters) {
    return std::nullopt;
  }
  keys.push_back(std::move(name->text));
  return keys;
}

std::optional<ShortcutLabel> keystroke_label(const KeystrokeItem& item, bool single_letters) {
  if (item.is_repeat) return std::nullopt;
  ModifierKeys modifiers;
  for (const std::string& name : item.modifiers) modifiers.set_by_name(name);
  std::optional<std::string_view> character;
  if (item.character) character = *item.character;
  auto keys = shortcut_keys(modifiers, character, item.key_code, single_letters);
  if (!keys) return std::nullopt;
  return ShortcutLabel{std::move(*keys), item.time_ms};
}

std::vector<ShortcutLabel> shortcut_labels(std::span<const KeystrokeItem> items, bool single_letters) {
  std::vector<ShortcutLabel> labels;
  for (const KeystrokeItem& item : items) {
    if (auto label = keystroke_label(item, single_letters)) labels.push_back(std::move(*label));
  }
  std::stable_sort(labels.begin(), labels.end(), [](const ShortcutLabel& a, const ShortcutLabel& b) {
    return core::float_total_less(a.time_ms, b.time_ms);
  });
  return labels;
}

}  // namespace kr::engine
