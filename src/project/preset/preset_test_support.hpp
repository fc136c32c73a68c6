#pragma once
// Helpers for the preset tests: a temporary HOME with its presets folder,
// bundles written from JSON text, and configurations to save. (File contents
// and the fixture package come from the package tests' helpers.)

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/package/package_test_support.hpp"
#include "project/package/project_document.hpp"
#include "project/preset/preset.hpp"
#include "project/test_support.hpp"

namespace kr::project::testing {

namespace fs = std::filesystem;

// Points HOME at a fresh temporary folder for the test's lifetime; the old
// value comes back and the folder is removed at the end.
class TempHome : public ::testing::Test {
 protected:
  TempHome() {
    if (const char* old = std::getenv("HOME")) old_home_ = old;
    ::setenv("HOME", home_.path().c_str(), 1);
  }
  ~TempHome() override {
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  const fs::path& home() const { return home_.path(); }
  // The presets folder under this HOME (not created).
  fs::path presets() const { return home_ / "Documents" / "Kestrova Presets"; }

 private:
  kr::test::TempFolder home_{"kr-home"};
  std::optional<std::string> old_home_;
};

// A bundle folder `folder`/`name` whose meta.json is the envelope of the
// preset object `document` (JSON text).
inline fs::path write_bundle(const fs::path& folder, std::string_view name, std::string_view document) {
  const fs::path bundle = folder / name;
  auto text = core::encode_document_file(parse(document), {});
  EXPECT_TRUE(text);
  write_text(bundle / "meta.json", text ? *text : std::string());
  return bundle;
}

// The configuration of the golden project fixture, with extras and a
// colour grade, and a crop of its own.
inline Config golden_config() {
  auto file = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/project-golden.json");
  EXPECT_TRUE(file);
  auto envelope = core::read_envelope(file ? *file : std::string());
  EXPECT_TRUE(envelope);
  auto project = deserialize_project(envelope ? std::move(envelope->json) : Json());
  EXPECT_TRUE(project);
  return project ? project->config : default_config();
}

// A current-form preset object holding `config`, as compact text.
inline std::string current_form(const Config& config, std::string_view name_member = "") {
  std::string text = R"({"version": "4.0.0", "app": {"version": "4.0.4-4926"}, "projectConfig": )" +
                     compact(serialize_config(config));
  if (!name_member.empty()) text += ", " + std::string(name_member);
  return text + "}";
}

}  // namespace kr::project::testing
