#include "project/preset/preset.hpp"

#include <gtest/gtest.h>

#include "project/preset/preset_test_support.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;
using testing::compact;
using testing::current_form;
using testing::golden_config;
using testing::parse;
using testing::write_bundle;
using testing::write_text;

class LoadPreset : public testing::TempHome {};

Config with_neutral_crops(Config config) {
  clear_preset_crops(config);
  return config;
}

// The configuration the project reader makes of a flat configuration.
Config migrated(std::string_view flat) {
  auto project = deserialize_project(parse(std::string(R"({"version": "3.0.0", "id": "x", "name": "x",
      "createdAt": "2020-01-01T00:00:00Z", "updatedAt": "2020-01-01T00:00:00Z", "scenes": [], "config": )") +
                                           std::string(flat) + "}"));
  EXPECT_TRUE(project) << project.error().display();
  return project ? project->config : Config{};
}

// The loaded record as compact text without its configuration, or the
// error's kind and text.
std::string outcome(const Result<Preset, core::ProjectError>& preset) {
  if (!preset) {
    const char* kind = preset.error().kind() == core::ProjectError::Kind::Json ? "Json" : "other";
    return std::string(kind) + ": " + preset.error().text();
  }
  Json written = serialize_preset_meta(preset->meta);
  written["projectConfig"] = "...";
  return compact(written);
}

TEST_F(LoadPreset, ReadsTheCurrentAndTheOlderForm) {
  Config golden = golden_config();
  const std::string structured = compact(serialize_config(golden));
  const std::string head = R"({"version": "4.0.0", "app": {"version": "4.0.4-4926"}, "projectConfig": )" + structured;
  const Config defaults = with_neutral_crops(default_config());
  const Config from_nothing = with_neutral_crops(migrated("{}"));
  golden = with_neutral_crops(golden);

  struct Case {
    std::string document;
    std::string expected;
    const Config* config = nullptr;
  };
  const Case cases[] = {
      // Current form: extras kept in file order, name optional.
      {head + R"(, "name": "Calm", "author": {"n": 1}, "z": [1.5]})",
       R"({"version":"4.0.0","app":{"version":"4.0.4-4926"},"projectConfig":"...","name":"Calm","author":{"n":1},"z":[1.5]})",
       &golden},
      {R"({"krNote": 1, "app": ["9.9"], "version": "", "name": null, "projectConfig": )" + structured + "}",
       R"({"version":"","app":{"version":"9.9"},"projectConfig":"...","krNote":1})", &golden},
      {R"({"version": "4.0.0", "app": {"version": "1"}})", "Json: missing field `projectConfig`"},
      {R"({"app": {"version": "1"}, "projectConfig": )" + structured + "}", "Json: missing field `version`"},
      {R"({"version": "4.0.0", "app": null, "projectConfig": {}})",
       "Json: invalid type: null, expected struct AppInfo"},
      {R"({"version": "4.0.0", "app": {}, "projectConfig": {}})", "Json: missing field `version`"},
      {R"({"version": "4.0.0", "app": [], "projectConfig": {}})",
       "Json: invalid length 0, expected struct AppInfo with 1 element"},
      {R"({"version": "4.0.0", "app": ["1", "2"], "projectConfig": {}})",
       "Json: invalid length 2, expected fewer elements in array"},
      {R"({"version": "4.0.0", "app": {"version": "1"}, "projectConfig": {}})", "Json: missing field `crop`"},
      {head + R"(, "name": 7})", "Json: invalid type: integer `7`, expected a string"},
      // Older form: rebuilt around its configuration, other keys dropped.
      {R"({"version": "3.1", "name": "Old", "other": 1, "projectConfig": )" + structured + "}",
       R"({"version":"4.0.0","app":{"version":"3.1"},"projectConfig":"...","name":"Old"})", &golden},
      {R"({"version": 3, "projectConfig": {"audio": {}}})",
       R"({"version":"4.0.0","app":{"version":"unknown"},"projectConfig":"..."})", &defaults},
      {R"({"version": "2.0"})", R"({"version":"4.0.0","app":{"version":"2.0"},"projectConfig":"..."})",
       &from_nothing},
      {"5", R"({"version":"4.0.0","app":{"version":"unknown"},"projectConfig":"..."})", &from_nothing},
      {R"([{"app": 1}])", R"({"version":"4.0.0","app":{"version":"unknown"},"projectConfig":"..."})",
       &from_nothing},
      {R"({"name": 7, "projectConfig": {}})", "Json: invalid type: integer `7`, expected a string"},
  };
  for (const Case& c : cases) {
    const auto bundle = write_bundle(home(), "case.kestrovapreset", c.document);
    auto preset = load_preset(bundle);
    EXPECT_EQ(outcome(preset), c.expected) << c.document;
    if (preset && c.config) {
      EXPECT_EQ(compact(serialize_config(preset->meta.projectConfig)), compact(serialize_config(*c.config)))
          << c.document;
    }
    if (preset) {
      EXPECT_EQ(preset->path, bundle);
    }
  }
}

TEST_F(LoadPreset, OlderFlatBundlesLoadMigrated) {
  const fs::path fixture = KR_SOURCE_DIR "/tests/fixtures/project/presets/Old look.ruzadevoridipreset";
  auto preset = load_preset(fixture);
  ASSERT_TRUE(preset) << preset.error().display();
  EXPECT_EQ(outcome(preset),
            R"({"version":"4.0.0","app":{"version":"3.9.2"},"projectConfig":"...","name":"Old look"})");
  auto migrated_file = core::read_envelope(
      testing::read_text(KR_SOURCE_DIR "/tests/fixtures/project/flat/project.migrated.json"));
  ASSERT_TRUE(migrated_file);
  auto expected = deserialize_config(std::move(migrated_file->json["config"]));
  ASSERT_TRUE(expected) << expected.error().message;
  ASSERT_NE(compact(serialize_crop_config(expected->crop)), compact(serialize_crop_config(neutral_crop())));
  EXPECT_EQ(compact(serialize_config(preset->meta.projectConfig)),
            compact(serialize_config(with_neutral_crops(*expected))));

  // A flat configuration holding `crop` instead of `recordingCrop` is still
  // the flat form: its settings are migrated, not dropped for the defaults.
  Json flat = parse(testing::read_text(fixture / "meta.json"))["json"];
  auto& config = *flat["projectConfig"].get_ptr<Json::object_t*>();
  ASSERT_TRUE(swap_remove(config, "recordingCrop"));
  config.emplace_back("crop", parse(R"({"x": 0, "y": 0})"));
  auto with_crop = load_preset(write_bundle(home(), "crop.kestrovapreset", compact(flat)));
  ASSERT_TRUE(with_crop) << with_crop.error().display();
  EXPECT_EQ(compact(serialize_styles_config(with_crop->meta.projectConfig.styles)),
            compact(serialize_styles_config(preset->meta.projectConfig.styles)));
}

TEST_F(LoadPreset, ClearsBothCropsWhateverTheFileHolds) {
  Config cropped = golden_config();
  cropped.crop = CropConfig{Rect{0.1, 0.1, 0.5, 0.5}, JsonMap{{"krAspect", Json("4:3")}}};
  cropped.camera.crop01 = Rect{0.2, 0.2, 0.4, 0.4};
  const std::string structured = compact(serialize_config(cropped));
  for (const std::string& document :
       {current_form(cropped), R"({"version": "3", "projectConfig": )" + structured + "}"}) {
    auto preset = load_preset(write_bundle(home(), "cropped.kestrovapreset", document));
    ASSERT_TRUE(preset) << preset.error().display();
    EXPECT_EQ(compact(serialize_config(preset->meta.projectConfig)),
              compact(serialize_config(with_neutral_crops(golden_config()))));
    EXPECT_EQ(compact(serialize_crop_config(preset->meta.projectConfig.crop)),
              R"({"rect01":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}})");
    EXPECT_FALSE(preset->meta.projectConfig.camera.crop01);
  }
}

TEST_F(LoadPreset, FileErrorsNameMetaJson) {
  const fs::path bundle = home() / "x.kestrovapreset";
  const fs::path file = bundle / "meta.json";
  auto missing = load_preset(bundle);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "I/O error at " + file.string() + ": No such file or directory");

  struct Case {
    std::string text;
    std::string display;
  };
  const Case cases[] = {
      {"", "JSON error in " + file.string() + ": EOF while parsing a value at line 1 column 0"},
      {"{\"json\": {\"name\": \"caf\xe9\"}}",
       "I/O error at " + file.string() + ": stream did not contain valid UTF-8"},
      {R"({"json": {"version": "4.0.0"}, "meta": {"values": {"version": ["Date"]}}} x)",
       "JSON error in " + file.string() + ": trailing characters at line 1 column 75"},
      {R"({"json": "x", "meta": [{"app": ["Date"]}, 1]})", "ok"},
  };
  for (const Case& c : cases) {
    write_text(file, c.text);
    auto preset = load_preset(bundle);
    EXPECT_EQ(preset ? std::string("ok") : preset.error().display(), c.display) << c.text;
  }
  // A folder where meta.json should be.
  fs::remove(file);
  fs::create_directories(file);
  auto folder = load_preset(bundle);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind(), core::ProjectError::Kind::Io);
  EXPECT_EQ(folder.error().path(), file);
}

}  // namespace
}  // namespace kr::project
