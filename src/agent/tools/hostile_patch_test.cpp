// Values that a model may send through patch_project, each tried on a real
// package under background music: whatever the tool does with a value
// (refuse it or take it), the package then saves, opens again, and every
// entry of its timeline lists reads back.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "agent/router.hpp"
#include "agent/testing/tool_test_support.hpp"
#include "core/json/json_value.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

namespace fs = std::filesystem;
using testing::compact;
using testing::Json;
using testing::parse;

const fs::path kFixture = fs::path(KR_SOURCE_DIR) / "tests/fixtures/project/Demo.kestrova";

// How many entries of the scene's stored list `key` do not read.
std::size_t unreadable_entries(const project::Scene& scene, std::string_view key) {
  const Json* stored = scene.extra.find_value(key);
  if (!stored || !stored->is_array()) return 0;
  std::size_t read = 0;
  if (key == project::kMusicClipsKey) read = project::read_scene_music_clips(scene).value_or(std::vector<project::MusicClip>{}).size();
  if (key == project::kAudioClipsKey) read = project::read_scene_audio_clips(scene).value_or(std::vector<project::AudioClip>{}).size();
  if (key == project::kTracksKey) read = project::read_scene_tracks(scene).size();
  if (key == project::kMediaKey) read = project::read_scene_media(scene).size();
  if (key == project::kChaptersKey) read = project::read_scene_chapters(scene).size();
  return stored->size() - read;
}

TEST(HostilePatchValues, EveryProjectStaysSaveableAndOpensWhole) {
  struct Case {
    const char* path;
    const char* value;
    const char* error;  // nullptr: the patch is taken
  };
  const Case cases[] = {
      {"/config/output/aspectRatio", R"("1e308/1e-308")",
       R"(the patched project is not valid: aspect ratio must be "auto" or width / height as a number, not "1e308/1e-308")"},
      {"/config/output/aspectRatio", "1e308", nullptr},
      {"/updatedAt", R"("9999-12-31T23:59:59-05:00")", "the patched project is not valid: input is out of range"},
      {"/lastSavedAt", R"("0000-01-01T00:00:00+01:00")", "the patched project is not valid: input is out of range"},
      {"/updatedAt", R"("9999-12-31T18:59:59-05:00")", nullptr},
      // Times and stretches no recording can give: the saved project would
      // not open again.
      {"/scenes/0/slices/0/timeScale", "1e308",
       "the patched project is not valid: the field `timeScale` of scenes.0.slices.0 is 1e+308, a stretch no "
       "recording is edited with (at most 10000)"},
      {"/scenes/0/slices/0/sourceEndMs", "1.7e308",
       "the patched project is not valid: the field `sourceEndMs` of scenes.0.slices.0 is 1.7e+308 ms, longer "
       "than any recording (a project's times are at most 10000000000 ms)"},
      {"/scenes/0/slices/1/krCard/durationMs", "1.7976931348623157e308",
       "the patched project is not valid: the field `durationMs` of scenes.0.slices.1.krCard is 1.79769e+308 ms, "
       "longer than any recording (a project's times are at most 10000000000 ms)"},
      {"/scenes/0/slices/0/timeScale", "1e300",
       "the patched project is not valid: the field `timeScale` of scenes.0.slices.0 is 1e+300, a stretch no "
       "recording is edited with (at most 10000)"},
      {"/scenes/0/slices/0/sourceEndMs", "1e9", nullptr},
      // Taken alone, but the music it carries would last longer than any
      // recording.
      {"/scenes/0/slices/0/sourceEndMs", "1e10",
       "the patched project is not valid: the field `durationMs` of scenes.0.krMusicClips.0 is 1e+10 ms, longer "
       "than any recording (a project's times are at most 10000000000 ms)"},
      {"/scenes/0/slices/0/timeScale", "5e-324", nullptr},
      {"/scenes/0/slices/0/timeScale", "-1e308", nullptr},
      {"/config/cursor/size", "-1.7976931348623157e308", nullptr},
      {"/config/audio/backgroundAudioVolume", "1e-320", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.value);
    test::TempFolder temp;
    const fs::path folder = temp.path() / "Demo.kestrova";
    fs::copy(kFixture, folder, fs::copy_options::recursive);
    auto package = project::read_package_files(folder);
    ASSERT_TRUE(package) << package.error().display();
    package->project.config.audio.backgroundAudioFileName = "loop.mp3";

    ToolContext context = testing::context_on(package->project);
    const Json input = parse(std::string(R"({"ops":[{"op":"replace","path":")") + c.path + R"(","value":)" +
                             c.value + "}]}");
    const Json before = project_to_value(context.project);
    const ToolAnswer answer = run_tool(context, "patch_project", input);
    if (c.error) {
      EXPECT_EQ(testing::error_of(answer), c.error);
      EXPECT_EQ(compact(project_to_value(context.project)), compact(before));
    } else {
      EXPECT_TRUE(answer) << answer.error();
    }

    package->project = context.project;
    auto saved = project::save_package(*package);
    ASSERT_TRUE(saved) << saved.error().display();
    auto reopened = project::read_package_files(folder);
    ASSERT_TRUE(reopened) << reopened.error().display();
    // The file holds whole numbers as integers.
    Json stored = project_to_value(reopened->project);
    Json held = project_to_value(context.project);
    core::integerize_json_numbers(stored);
    core::integerize_json_numbers(held);
    for (const char* key : {"updatedAt", "config", "scenes"}) EXPECT_EQ(compact(stored[key]), compact(held[key])) << key;
    for (const project::Scene& scene : reopened->project.scenes) {
      for (std::string_view key : {project::kTracksKey, project::kMediaKey, project::kAudioClipsKey,
                                   project::kMusicClipsKey, project::kChaptersKey}) {
        EXPECT_EQ(unreadable_entries(scene, key), 0u) << key;
      }
    }
  }
}

}  // namespace
}  // namespace kr::agent
