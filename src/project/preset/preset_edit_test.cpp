#include "project/preset/preset_edit.hpp"

#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "project/package/package_files.hpp"
#include "project/preset/preset_list.hpp"
#include "project/preset/preset_test_support.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;
using testing::compact;
using testing::parse;
using testing::read_text;
using testing::write_bundle;
using testing::write_text;

constexpr const char* kGolden = KR_SOURCE_DIR "/tests/fixtures/project/presets/night-blue.meta.json";

class PresetEdit : public testing::TempHome {
 protected:
  // A package folder holding the given asset files (name, content).
  fs::path package(std::string_view name,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> assets = {}) {
    const fs::path folder = home() / "Documents" / "Kestrova Projects" / name;
    fs::create_directories(folder);
    for (const auto& [file, content] : assets) write_text(folder / "assets" / file, content);
    return folder;
  }

  using Files = std::map<std::string, std::string>;
  // The files of a folder's `assets` folder (sub-folders as "<dir>").
  static Files assets_of(const fs::path& folder) {
    if (!fs::is_directory(folder / "assets")) return {};
    return testing::snapshot(folder / "assets");
  }

  // `config` with a crop, a camera crop and a background image of its own.
  static Config styled(Config config) {
    config.crop = CropConfig{Rect{0.1, 0.1, 0.5, 0.5}, JsonMap{{"krAspect", Json("4:3")}}};
    config.camera.crop01 = Rect{0.2, 0.2, 0.4, 0.4};
    config.styles.background.type = "image";
    config.styles.background.image = Json("backdrop.png");
    return config;
  }

  template <class T>
  static std::string error_text(const Result<T, core::ProjectError>& result) {
    return result ? "ok" : result.error().display();
  }
};

TEST_F(PresetEdit, SaveListRenameApplyDelete) {
  const fs::path source = testing::copy_fixture_package(home(), "Source.kestrova");
  write_text(source / "assets" / "backdrop.png", "blue");
  write_text(source / "assets" / "nested" / "inner.txt", "x");
  auto opened = read_package_files(source);
  ASSERT_TRUE(opened) << opened.error().display();
  const Config edited = styled(opened->project.config);
  auto saved = save_preset(presets(), "Night: blue", edited, source);
  ASSERT_TRUE(saved) << saved.error().display();
  const fs::path bundle = presets() / "Night blue.kestrovapreset";
  EXPECT_EQ(saved->preset.path, bundle);
  EXPECT_EQ(saved->preset.meta.name, "Night blue");
  ASSERT_EQ(saved->skipped_assets.size(), 1u);
  EXPECT_EQ(saved->skipped_assets[0].name, "nested");
  EXPECT_EQ(read_text(bundle / "meta.json"), read_text(kGolden));
  EXPECT_EQ(assets_of(bundle), (Files{{"backdrop.png", "blue"}}));  // the sub-folder is not copied

  auto listed = list_presets(presets());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(preset_name_from_path(listed[0]), "Night blue");
  EXPECT_EQ(compact(serialize_preset_meta(listed[0].meta)), compact(serialize_preset_meta(saved->preset.meta)));

  // A key this program does not know survives the rename, after `name`.
  Json document = parse(read_text(bundle / "meta.json"))["json"];
  document["author"] = parse(R"({"id": 7})");
  write_bundle(presets(), "Night blue.kestrovapreset", compact(document));
  Preset preset = *load_preset(bundle);
  ASSERT_EQ(error_text(rename_preset(preset, "Night: green")), "ok");
  const fs::path renamed = presets() / "Night green.kestrovapreset";
  EXPECT_EQ(preset.path, renamed);
  EXPECT_FALSE(fs::exists(bundle));
  Json stored = parse(read_text(renamed / "meta.json"))["json"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "app", "projectConfig", "name", "author"}));
  EXPECT_EQ(compact(stored["name"]), R"("Night green")");
  EXPECT_EQ(compact(stored["author"]), R"({"id":7})");
  EXPECT_EQ(assets_of(renamed), (Files{{"backdrop.png", "blue"}}));

  // Applying keeps the project's crops and never replaces one of its files.
  const fs::path target = package("Target.kestrova", {{"backdrop.png", "red"}});
  Config config = default_config();
  config.crop.rect01 = Rect{0, 0.25, 1, 0.5};
  config.camera.crop01 = Rect{0.3, 0, 0.4, 1};
  const Config before = config;
  ASSERT_EQ(error_text(apply_preset(config, preset, target)), "ok");
  EXPECT_EQ(assets_of(target), (Files{{"backdrop 2.png", "blue"}, {"backdrop.png", "red"}}));
  Config expected = edited;
  expected.crop = before.crop;
  expected.camera.crop01 = before.camera.crop01;
  expected.styles.background.image = Json("backdrop 2.png");
  EXPECT_EQ(compact(serialize_config(config)), compact(serialize_config(expected)));

  ASSERT_EQ(error_text(delete_preset(preset)), "ok");
  EXPECT_FALSE(fs::exists(renamed));
  EXPECT_TRUE(list_presets(presets()).empty());
  EXPECT_EQ(error_text(delete_preset(preset)), "I/O error at " + renamed.string() + ": No such file or directory");
}

TEST_F(PresetEdit, SaveNeverOverwritesAndFailsStructurally) {
  const fs::path plain = package("Plain.kestrova");
  ASSERT_TRUE(save_preset(presets(), "Calm", default_config(), plain));
  const fs::path calm = presets() / "Calm.kestrovapreset";
  EXPECT_EQ(assets_of(calm), Files{});
  EXPECT_TRUE(fs::is_directory(calm / "assets"));
  const std::string first = read_text(calm / "meta.json");

  const fs::path with_assets = package("Assets.kestrova", {{"a.png", "1"}});
  struct Case {
    fs::path folder;
    const char* name;
    std::string error;
  };
  const Case cases[] = {
      {presets(), "Calm", "I/O error at " + calm.string() + ": a preset with this name already exists"},
      {presets(), " Calm:", "I/O error at " + calm.string() + ": a preset with this name already exists"},
      {presets(), "?/:", "I/O error at " + (presets() / ".kestrovapreset").string() + ": empty preset name"},
      // A file where the presets folder should be.
      {plain / "project.json", "Calm",
       "I/O error at " + (plain / "project.json" / "Calm.kestrovapreset").string() + ": Not a directory"},
  };
  write_text(plain / "project.json", "{}");
  for (const Case& c : cases) {
    auto saved = save_preset(c.folder, c.name, default_config(), with_assets);
    EXPECT_EQ(saved ? "ok" : saved.error().display(), c.error) << c.name;
  }
  EXPECT_EQ(read_text(calm / "meta.json"), first);
  EXPECT_EQ(assets_of(calm), Files{});

  // The cut at 100 characters leaves no blank at the end of the name.
  const std::string long_name = std::string(99, 'a') + " " + std::string(20, 'b');
  auto cut = save_preset(presets(), long_name, default_config(), plain);
  ASSERT_TRUE(cut) << cut.error().display();
  EXPECT_EQ(cut->preset.meta.name, std::string(99, 'a'));
  EXPECT_EQ(cut->preset.path, presets() / (std::string(99, 'a') + ".kestrovapreset"));
}

TEST_F(PresetEdit, RenameRefusesAndKeepsItsExtension) {
  const fs::path plain = package("Plain.kestrova");
  ASSERT_TRUE(save_preset(presets(), "Other", default_config(), plain));
  Preset calm = save_preset(presets(), "Calm", default_config(), plain)->preset;
  const std::string stored = read_text(calm.path / "meta.json");

  struct Case {
    const char* name;
    std::string error;
  };
  const Case refused[] = {
      {"?/:", "I/O error at " + calm.path.string() + ": empty preset name"},
      {"  ", "I/O error at " + calm.path.string() + ": empty preset name"},
      {"Other", "I/O error at " + (presets() / "Other.kestrovapreset").string() +
                    ": a preset with this name already exists"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(error_text(rename_preset(calm, c.name)), c.error) << c.name;
    EXPECT_EQ(calm.meta.name, "Calm");
    EXPECT_EQ(read_text(calm.path / "meta.json"), stored);
  }

  // Its own name: rewritten in place.
  ASSERT_EQ(error_text(rename_preset(calm, "Calm")), "ok");
  EXPECT_EQ(calm.path, presets() / "Calm.kestrovapreset");
  EXPECT_EQ(read_text(calm.path / "meta.json"), stored);

  // The other recorder's older-form bundle becomes the current form and
  // stays a bundle of its kind.
  const fs::path old = write_bundle(presets(), "Old.ruzadevoridipreset",
                                    R"({"version": "3.2", "name": "Old", "extra": 1})");
  Preset older = *load_preset(old);
  ASSERT_EQ(error_text(rename_preset(older, "Older")), "ok");
  EXPECT_EQ(older.path, presets() / "Older.ruzadevoridipreset");
  Json written = parse(read_text(older.path / "meta.json"));
  EXPECT_EQ(compact(written["json"]["app"]), R"({"version":"3.2"})");
  EXPECT_EQ(compact(written["json"]["version"]), R"("4.0.0")");
  EXPECT_EQ(compact(written["json"]["name"]), R"("Older")");
  EXPECT_FALSE(written["json"].contains("extra"));
  EXPECT_FALSE(written.contains("meta"));

  // meta.json cannot be written (a folder with files stands in its place):
  // the record has the new name, the folder keeps the old one.
  fs::remove(calm.path / "meta.json");
  fs::create_directories(calm.path / "meta.json" / "child");
  EXPECT_EQ(error_text(rename_preset(calm, "Quiet")).rfind("I/O error at " + (calm.path / "meta.json").string(), 0),
            0u);
  EXPECT_EQ(calm.meta.name, "Quiet");
  EXPECT_EQ(calm.path, presets() / "Calm.kestrovapreset");
}

TEST_F(PresetEdit, ApplyPreservesTheProjectsFiles) {
  // The preset brings a picture, a photo, music and a look-up table; the
  // package already holds files of the same names.
  Config look = styled(testing::golden_config());
  look.styles.background.image = Json("assets/bg.png");
  look.styles.background.unsplash = parse(R"({"image": "photo.jpg", "id": "u1"})");
  look.audio.backgroundAudioFileName = "Music/song.mp3";
  look.camera.lut = "film.cube";
  const fs::path source = package("Source.kestrova", {{"bg.png", "new"}, {"bg 2.png", "two"},
                                                      {"photo.jpg", "same"}, {"song.mp3", "tune"},
                                                      {"film.cube", "lut"}});
  Preset preset = save_preset(presets(), "Styled", look, source)->preset;

  const fs::path target = package("Target.kestrova", {{"bg.png", "old"}, {"photo.jpg", "same"},
                                                      {"song.mp3", "mine"}});
  fs::create_directories(target / "assets" / "film.cube");
  Config config = default_config();
  ASSERT_EQ(error_text(apply_preset(config, preset, target)), "ok");
  const Files applied = {{"bg.png", "old"},         {"bg 2.png", "two"},      {"bg 3.png", "new"},
                         {"film.cube", "<dir>"},    {"film 2.cube", "lut"},   {"photo.jpg", "same"},
                         {"song.mp3", "mine"},      {"song 2.mp3", "tune"}};
  EXPECT_EQ(assets_of(target), applied);
  EXPECT_EQ(compact(*config.styles.background.image), R"("assets/bg 3.png")");
  EXPECT_EQ(compact(*config.styles.background.unsplash), R"({"image":"photo.jpg","id":"u1"})");
  EXPECT_EQ(config.audio.backgroundAudioFileName, "Music/song 2.mp3");
  EXPECT_EQ(config.camera.lut, "film 2.cube");

  // Applying again changes nothing on disk.
  ASSERT_EQ(error_text(apply_preset(config, preset, target)), "ok");
  EXPECT_EQ(assets_of(target), applied);
}

TEST_F(PresetEdit, ApplyWithoutAssetsOrWithoutRoom) {
  Preset preset = save_preset(presets(), "Plain", styled(testing::golden_config()), package("Source.kestrova"))->preset;
  fs::remove_all(preset.path / "assets");
  const fs::path target = package("Target.kestrova");
  Config config = default_config();
  ASSERT_EQ(error_text(apply_preset(config, preset, target)), "ok");
  EXPECT_FALSE(fs::exists(target / "assets"));
  EXPECT_EQ(config.styles.background.type, "image");

  // A file where the package's assets folder should be: the configuration
  // is replaced all the same.
  fs::create_directories(preset.path / "assets");
  write_text(target / "assets", "not a folder");
  config = default_config();
  EXPECT_EQ(error_text(apply_preset(config, preset, target)).rfind("I/O error at " + (target / "assets").string(), 0),
            0u);
  EXPECT_EQ(config.styles.background.type, "image");
  EXPECT_EQ(compact(serialize_crop_config(config.crop)), compact(serialize_crop_config(default_config().crop)));

  // A package deleted while it was open is not made again for the assets.
  fs::remove_all(target);
  config = default_config();
  EXPECT_EQ(error_text(apply_preset(config, preset, target)),
            "I/O error at " + target.string() + ": the project folder no longer exists");
  EXPECT_FALSE(fs::exists(target));
}

// Bundles and packages come from elsewhere: an asset that is a link is never
// followed (its target could be any file of the user's), and what is not a
// regular file is not copied; both come back by name.
TEST_F(PresetEdit, AssetsAreCopiedOnlyAsRegularFilesAndWhatIsSkippedIsNamed) {
  write_text(home() / "private.key", "-----BEGIN PRIVATE KEY-----");
  auto hostile_assets = [&](const fs::path& assets) {
    write_text(assets / "real.png", "ok");
    fs::create_symlink(home() / "private.key", assets / "bg.png");
    ASSERT_EQ(::mkfifo((assets / "pipe.cube").c_str(), 0644), 0);
    fs::create_directories(assets / "sub");
  };
  const auto skipped_text = [](const std::vector<SkippedAsset>& skipped) {
    std::map<std::string, std::string> by_name;
    for (const SkippedAsset& asset : skipped) by_name[asset.name] = asset.reason;
    return by_name;
  };
  const std::map<std::string, std::string> expected_skips = {
      {"bg.png", "a symbolic link, which is not followed here"},
      {"pipe.cube", "a named pipe, not a regular file"},
      {"sub", "a folder"},
  };

  const fs::path source = package("Source.kestrova");
  hostile_assets(source / "assets");
  auto saved = save_preset(presets(), "Hostile", default_config(), source);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(assets_of(saved->preset.path), (Files{{"real.png", "ok"}}));
  EXPECT_EQ(skipped_text(saved->skipped_assets), expected_skips);

  Preset preset = saved->preset;
  fs::remove_all(preset.path / "assets");
  fs::create_directories(preset.path / "assets");
  hostile_assets(preset.path / "assets");
  const fs::path target = package("Target.kestrova");
  Config config = default_config();
  auto applied = apply_preset(config, preset, target);
  ASSERT_TRUE(applied) << applied.error().display();
  EXPECT_EQ(assets_of(target), (Files{{"real.png", "ok"}}));
  EXPECT_EQ(skipped_text(*applied), expected_skips);
}

}  // namespace
}  // namespace kr::project
