#include "engine/keystrokes.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include "project/recording/input_events.hpp"

namespace kr::engine {
namespace {

ModifierKeys held(std::initializer_list<std::string_view> names) {
  ModifierKeys modifiers;
  for (std::string_view name : names) modifiers.set_by_name(name);
  return modifiers;
}

struct KeyCase {
  const char* what;
  ModifierKeys modifiers;
  std::optional<std::string_view> character;
  std::optional<std::uint32_t> key_code;
  bool single_letters;
  std::optional<std::vector<std::string>> keys;
};

using Keys = std::vector<std::string>;

TEST(ShortcutKeys, FollowTheKeyTablesAndTheSingleLetterSetting) {
  const KeyCase cases[] = {
      {"command z", held({"command"}), "z", 6, false, Keys{"⌘", "Z"}},
      {"all four, shift shown with command", held({"control", "shift", "command", "option"}), std::nullopt, 6,
       false, Keys{"⌃", "⌥", "⇧", "⌘", "Z"}},
      {"control shift command", held({"control", "shift", "command"}), std::nullopt, 6, false,
       Keys{"⌃", "⇧", "⌘", "Z"}},
      {"shift with a named key", held({"shift"}), std::nullopt, 48, false, Keys{"⇧", "⇥"}},
      {"shift letter, single letters", held({"shift"}), "A", 0, true, Keys{"A"}},
      {"shift letter, no single letters", held({"shift"}), "A", 0, false, std::nullopt},
      {"plain letter, single letters", {}, "a", 0, true, Keys{"A"}},
      {"plain letter, no single letters", {}, "a", 0, false, std::nullopt},
      {"option: the key table wins", held({"option"}), "å", 0, false, Keys{"⌥", "A"}},
      {"no code, accented character", {}, "é", std::nullopt, true, Keys{"É"}},
      {"no code, control character 1", held({"control"}), "\x01", std::nullopt, false, Keys{"⌃", "A"}},
      {"control character 26", held({"control"}), "\x1a", std::nullopt, false, Keys{"⌃", "Z"}},
      {"option backspace", held({"option"}), "\x08", std::nullopt, false, Keys{"⌥", "⌫"}},
      {"no code, no character", {}, std::nullopt, std::nullopt, true, std::nullopt},
      {"empty character, no code", held({"command"}), "", std::nullopt, true, std::nullopt},
      {"unnamed code 10 uses the character", {}, "§", 10, true, Keys{"§"}},
      {"other layout: the character decides", {}, "a", 12, true, Keys{"A"}},
      {"capitalised modifier sets nothing", held({"Command"}), "z", 6, false, std::nullopt},
      {"function key", held({"command"}), std::nullopt, 100, false, Keys{"⌘", "F8"}},
      {"F12 alone", {}, std::nullopt, 111, true, Keys{"F12"}},
      {"return by code", held({"shift"}), "\r", 76, false, Keys{"⇧", "⏎"}},
      {"arrow from the private-use character", held({"shift"}), "\xef\x9c\x80", std::nullopt, false,
       Keys{"⇧", "↑"}},
      {"space by character", {}, " ", std::nullopt, true, Keys{"Space"}},
      {"full upper case", {}, "ß", std::nullopt, true, Keys{"SS"}},
      {"upper case of y with diaeresis", {}, "ÿ", std::nullopt, true, Keys{"Ÿ"}},
      {"only the first character counts", held({"command"}), "ab", std::nullopt, false, Keys{"⌘", "A"}},
      {"control character without table entry or code", {}, "\x02", std::nullopt, true, std::nullopt},
      {"C1 control falls back to the code", {}, "\xc2\x85", 1, true, Keys{"S"}},
      {"unknown code, no character", held({"command"}), std::nullopt, 200, false, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(shortcut_keys(c.modifiers, c.character, c.key_code, c.single_letters), c.keys) << c.what;
  }
}

TEST(ShortcutKeys, LettersTableCoversItsRows) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {1, "S"}, {9, "V"}, {11, "B"}, {17, "T"}, {18, "1"}, {22, "6"}, {23, "5"}, {24, "="}, {29, "0"},
      {30, "]"}, {35, "P"}, {37, "L"}, {39, "'"}, {42, "\\"}, {47, "."}, {50, "`"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(shortcut_keys(held({"control"}), std::nullopt, code, false), (Keys{"⌃", name})) << code;
  }
  EXPECT_EQ(shortcut_keys(held({"control"}), std::nullopt, 10, false), std::nullopt);
  EXPECT_EQ(shortcut_keys(held({"control"}), std::nullopt, 51, false), (Keys{"⌃", "⌫"}));
}

// Keystrokes as the recorder writes them, read and prepared as a package
// opening does.
std::vector<KeystrokeItem> recorded_keystrokes(std::string_view file_text) {
  auto parsed = project::parse_input_events(file_text);
  EXPECT_TRUE(parsed);
  if (!parsed) return {};
  const auto timeline = build_input_timeline({}, {}, parsed->events, project::Rect{0, 0, 1, 1}, {}, 1000, 500);
  return timeline.keystrokes;
}

TEST(ShortcutLabels, LabelKeyDownsInTimeOrderWithoutRepeats) {
  const auto items = recorded_keystrokes(R"([
    {"type": "keyDown", "processTimeMs": 3000, "unixTimeMs": 0, "activeModifiers": ["command"],
     "character": "z", "keyCode": 6},
    {"type": "keyUp", "processTimeMs": 3050, "unixTimeMs": 0, "activeModifiers": ["command"],
     "character": "z", "keyCode": 6},
    {"type": "keyDown", "processTimeMs": 3100, "unixTimeMs": 0, "activeModifiers": ["command"],
     "character": "z", "keyCode": 6, "isARepeat": true},
    {"type": "keyDown", "processTimeMs": 2000, "unixTimeMs": 0, "activeModifiers": ["shift"],
     "keyCode": 48},
    {"type": "keyDown", "processTimeMs": 2000, "unixTimeMs": 0, "activeModifiers": [],
     "character": "a", "keyCode": 0},
    {"type": "keyDown", "processTimeMs": 2000, "unixTimeMs": 0, "activeModifiers": ["option"],
     "character": "\u00e5", "keyCode": 0}
  ])");
  ASSERT_EQ(items.size(), 5u);

  const auto labels = shortcut_labels(items, false);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].keys, (Keys{"⇧", "⇥"}));
  EXPECT_EQ(labels[0].time_ms, 1000);
  EXPECT_EQ(labels[1].keys, (Keys{"⌥", "A"}));
  EXPECT_EQ(labels[1].time_ms, 1000);
  EXPECT_EQ(labels[2].keys, (Keys{"⌘", "Z"}));
  EXPECT_EQ(labels[2].time_ms, 2000);

  // With single letters the plain "a" shows too, keeping its place among the
  // keystrokes of equal time.
  const auto with_letters = shortcut_labels(items, true);
  ASSERT_EQ(with_letters.size(), 4u);
  EXPECT_EQ(with_letters[1].keys, (Keys{"A"}));
  EXPECT_EQ(with_letters[2].keys, (Keys{"⌥", "A"}));

  KeystrokeItem repeat = items[1];
  ASSERT_TRUE(repeat.is_repeat);
  EXPECT_FALSE(keystroke_label(repeat, true));
  repeat.is_repeat = false;
  EXPECT_TRUE(keystroke_label(repeat, true));
}

}  // namespace
}  // namespace kr::engine
