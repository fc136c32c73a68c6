#include "project/preset/preset_list.hpp"

#include <gtest/gtest.h>

#include "project/preset/preset_test_support.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;
using testing::current_form;
using testing::write_bundle;
using testing::write_text;

class PresetList : public testing::TempHome {
 protected:
  // A valid current-form bundle, with a stored name when `name_member` is
  // given ("\"name\": \"Sunset\"").
  fs::path bundle(std::string_view folder_name, std::string_view name_member = "") {
    return write_bundle(presets(), folder_name, current_form(default_config(), name_member));
  }

  std::vector<std::string> shown() {
    std::vector<std::string> names;
    for (const Preset& preset : list_presets(presets())) names.push_back(preset_name_from_path(preset));
    return names;
  }
};

TEST_F(PresetList, FolderFollowsHome) {
  EXPECT_EQ(presets_dir(), presets());
  ::unsetenv("HOME");
  EXPECT_EQ(presets_dir(), std::nullopt);
}

TEST_F(PresetList, ListsLoadableBundlesSortedByLowerCasedName) {
  EXPECT_TRUE(list_presets(presets()).empty());  // no folder yet

  bundle("Calm.kestrovapreset");
  bundle("bright.kestrovapreset");
  bundle("Dark.ruzadevoridipreset");
  bundle("x.kestrovapreset", R"("name": "Sunset")");
  bundle("My look.final.kestrovapreset");
  // Full Unicode lower-casing: "ÉTÉ" sorts as "été", after "éa"; by ASCII
  // letters alone it would come first.
  bundle("ÉTÉ.kestrovapreset");
  bundle("éa.kestrovapreset");
  // Not bundles, or not loadable: left out.
  bundle("Loud.KESTROVAPRESET");
  bundle(".kestrovapreset");
  bundle("Backup.kestrovapreset.bak");
  bundle("NoExtension");
  write_text(presets() / "Broken.kestrovapreset" / "meta.json", R"({"json": {"app": {}}})");
  fs::create_directories(presets() / "Empty.kestrovapreset");
  write_text(presets() / "File.kestrovapreset", "{}");

  EXPECT_EQ(shown(), (std::vector<std::string>{"bright", "Calm", "Dark", "My look.final", "Sunset",
                                               "éa", "ÉTÉ"}));
}

TEST_F(PresetList, DisplayNames) {
  struct Case {
    std::optional<std::string> name;
    fs::path path;
    std::string shown;
  };
  const Case cases[] = {
      {"Sunset", "/p/x.kestrovapreset", "Sunset"},
      {"", "/p/x.kestrovapreset", ""},
      {std::nullopt, "/p/My look.final.kestrovapreset", "My look.final"},
      {std::nullopt, "/p/.hidden", ".hidden"},
      {std::nullopt, "/p/.a.b", ".a"},
      {std::nullopt, "/p/plain", "plain"},
      {std::nullopt, "/p/trailing.kestrovapreset/", "trailing"},
      {std::nullopt, "/p/caf\xff.kestrovapreset", "caf\xEF\xBF\xBD"},
      {std::nullopt, "/p/..", ""},
      {std::nullopt, "/", ""},
  };
  for (const Case& c : cases) {
    Preset preset;
    preset.meta.name = c.name;
    preset.path = c.path;
    EXPECT_EQ(preset_name_from_path(preset), c.shown) << c.path;
  }
}

TEST_F(PresetList, NewBundlePathsAreSanitized) {
  EXPECT_EQ(preset_path("/p", "Night: blue"), fs::path("/p/Night blue.kestrovapreset"));
  EXPECT_EQ(preset_path("/p", " ../x "), fs::path("/p/..x.kestrovapreset"));
  EXPECT_EQ(preset_path("/p", "?/:"), fs::path("/p/.kestrovapreset"));
}

TEST_F(PresetList, NameTakenFoldsAsciiLettersOnly) {
  bundle("Calm.kestrovapreset");
  bundle("x.kestrovapreset", R"("name": "Sunset")");
  bundle("Café.kestrovapreset");
  struct Case {
    const char* name;
    bool taken;
  };
  const Case cases[] = {
      {"calm", true},     {"CALM?", true},  {" Calm ", true}, {"sUNSET", true},
      {"X", true},        {"Café", true},   {"CAFÉ", false},  {"café", true},
      {"Calm 2", false},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(preset_name_taken(presets(), c.name), c.taken) << c.name;
  EXPECT_FALSE(preset_name_taken(home() / "missing", "calm"));
}

}  // namespace
}  // namespace kr::project
