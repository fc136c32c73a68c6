#include "engine/keystrokes.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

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

}  // namespace
}  // namespace kr::engine
