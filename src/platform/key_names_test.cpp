#include "platform/key_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::array kAllShortcuts{
    Shortcut::Undo,          Shortcut::Redo,      Shortcut::Save,        Shortcut::Export,
    Shortcut::ExportDialog,  Shortcut::Agent,     Shortcut::ToggleSidebar, Shortcut::SidebarSections,
    Shortcut::Delete,        Shortcut::LayerUp,   Shortcut::LayerDown,   Shortcut::LayerUpDown,
    Shortcut::NewLine,
};

// The Mac's key symbols, each in the forms a source can write it: the UTF-8
// bytes themselves, the byte escapes and the universal character name.
struct MacSymbol {
  std::string_view name;
  std::string_view utf8;
  std::string_view bytes_escape;
  std::string_view code_point_escape;
};
constexpr std::array kMacSymbols{
    MacSymbol{"command", "\u2318", "\\xe2\\x8c\\x98", "\\u2318"},
    MacSymbol{"option", "\u2325", "\\xe2\\x8c\\xa5", "\\u2325"},
    MacSymbol{"shift", "\u21E7", "\\xe2\\x87\\xa7", "\\u21e7"},
    MacSymbol{"erase", "\u232B", "\\xe2\\x8c\\xab", "\\u232b"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The Mac symbol `text` names in any of its forms, or empty.
std::string_view mac_symbol_in(std::string_view text) {
  const std::string folded = lower(text);
  for (const MacSymbol& symbol : kMacSymbols) {
    if (text.find(symbol.utf8) != std::string_view::npos ||
        folded.find(symbol.bytes_escape) != std::string::npos ||
        folded.find(symbol.code_point_escape) != std::string::npos) {
      return symbol.name;
    }
  }
  return {};
}

// The string literals of a C++ source, as written between their quotes
// (escapes left as they are); comments and character literals are skipped.
std::vector<std::string> string_literals(std::string_view source) {
  std::vector<std::string> literals;
  std::size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (source.substr(i, 2) == "//") {
      i = source.find('\n', i);
      if (i == std::string_view::npos) break;
    } else if (source.substr(i, 2) == "/*") {
      i = source.find("*/", i + 2);
      if (i == std::string_view::npos) break;
      i += 2;
    } else if (c == 'R' && source.substr(i, 2) == "R\"" && (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1])))) {
      const std::size_t open = source.find('(', i + 2);
      const std::string close = ")" + std::string(source.substr(i + 2, open - i - 2)) + "\"";
      const std::size_t end = source.find(close, open);
      literals.emplace_back(source.substr(open + 1, end - open - 1));
      i = end + close.size();
    } else if (c == '\'' && i > 0 && std::isdigit(static_cast<unsigned char>(source[i - 1]))) {
      ++i;  // a digit separator (1'000)
    } else if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < source.size() && source[j] != c) j += source[j] == '\\' ? 2 : 1;
      if (c == '"') literals.emplace_back(source.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      ++i;
    }
  }
  return literals;
}

TEST(KeyNames, ThisKeyboardNamesItsOwnKeys) {
  EXPECT_EQ(kThisKeyboard, Keyboard::Linux);
  for (const Shortcut shortcut : kAllShortcuts) {
    const std::string_view linux_name = shortcut_name(shortcut);
    SCOPED_TRACE(linux_name);
    EXPECT_FALSE(linux_name.empty());
    EXPECT_EQ(mac_symbol_in(linux_name), "");
    EXPECT_EQ(shortcut_name(shortcut, Keyboard::Windows), linux_name);
    EXPECT_NE(shortcut_name(shortcut, Keyboard::Mac), linux_name);
  }
  struct Case {
    Shortcut shortcut;
    std::string_view linux_name;
    std::string_view mac_name;
  };
  for (const Case& c : {Case{Shortcut::Undo, "Ctrl+Z", "\u2318Z"}, Case{Shortcut::Redo, "Ctrl+Shift+Z", "\u21E7\u2318Z"},
                        Case{Shortcut::ExportDialog, "Ctrl+Shift+E", "\u21E7\u2318E"},
                        Case{Shortcut::LayerUpDown, "Alt+\u2191/\u2193", "\u2325\u2191\u2193"},
                        Case{Shortcut::Delete, "Backspace", "\u232B"}, Case{Shortcut::ToggleSidebar, "Ctrl+\\", "\u2318\\"}}) {
    EXPECT_EQ(shortcut_name(c.shortcut), c.linux_name);
    EXPECT_EQ(shortcut_name(c.shortcut, Keyboard::Mac), c.mac_name);
  }
  EXPECT_EQ(with_shortcut("Undo", Shortcut::Undo), "Undo (Ctrl+Z)");
  EXPECT_EQ(with_shortcut("Agent", Shortcut::Agent, Keyboard::Mac), "Agent (\u2318L)");
}

// Every text the program shows takes its key names from the table: no
// string literal of the program's sources names a Mac key symbol, except the
// table itself and the key caps of the keystrokes recorded in a video, which
// follow the recorder's own key names.
TEST(KeyNames, NoProgramTextNamesAMacKey) {
  const fs::path source_root = fs::path(KR_SOURCE_DIR);
  const std::array<fs::path, 3> allowed{source_root / "src/platform/key_names.cpp",
                                        source_root / "src/engine/keystrokes.cpp",
                                        source_root / "src/engine/keystrokes.hpp"};
  std::size_t sources = 0;
  for (const fs::path& folder : {source_root / "src", source_root / "tests/ui_gallery"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const fs::path& path = entry.path();
      const std::string name = path.filename().string();
      if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
      if (name.ends_with("_test.cpp") || std::find(allowed.begin(), allowed.end(), path) != allowed.end()) continue;
      std::ifstream in(path, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++sources;
      for (const std::string& literal : string_literals(text)) {
        EXPECT_EQ(mac_symbol_in(literal), "") << path.string() << ": \"" << literal << "\"";
      }
    }
  }
  EXPECT_GT(sources, 100u) << "the sources were not found under " << source_root;
}

TEST(KeyNames, TheLiteralScanSeesEveryForm) {
  const std::string source =
      "// a comment: \xE2\x8C\x98Z\n"
      "const char* a = \"Undo (\\xE2\\x8C\\x98Z)\"; char q = '\"';\n"
      "auto b = \"Layer (\\u2325\\u2191)\"; /* \"\xE2\x8C\xAB\" */ auto c = R\"x(\xE2\x87\xA7 raw)x\";\n"
      "auto d = \"plain \\\" quote\"; int e = 1'000;\n";
  const std::vector<std::string> literals = string_literals(source);
  ASSERT_EQ(literals.size(), 4u);
  EXPECT_EQ(mac_symbol_in(literals[0]), "command");
  EXPECT_EQ(mac_symbol_in(literals[1]), "option");
  EXPECT_EQ(mac_symbol_in(literals[2]), "shift");
  EXPECT_EQ(literals[3], "plain \\\" quote");
}

}  // namespace
}  // namespace kr::platform
