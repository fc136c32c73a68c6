// The Narration tab and the voice-over take inspector in a real window on
// the test's X server, driven as a user does with xdotool: a voice picked,
// a script typed and read into a take at the playhead by the stand-in voice
// model, the new take selected with its script in the inspector, and an edit
// of it enabling "Read again". The tab, its status rows and the inspector's
// two sections are read off the screen ("screenshots/narration-*.png").

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "app/editor/editor_edit.hpp"
#include "core/testing/scoped_env.hpp"
#include "library/narration/narration_commands.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/editing/voice_overs.hpp"
#include "speech/model_files.hpp"
#include "speech/testing/stand_in_pins.hpp"
#include "studio/testing/sidebar_live_support.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::IdPart;
using testing::xdotool;

// The stand-in voice model's files, in place as if downloaded.
void install_stand_in_model(const fs::path& models) {
  for (const speech::ModelFile& file : speech::kokoro_model_files()) {
    const fs::path to = models / "kokoro-v1.0" / file.relative_name;
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(KR_TTS_MODEL_DIR) / file.relative_name, to, fs::copy_options::overwrite_existing);
  }
}

class NarrationLive : public ::testing::Test {
 protected:
  void shoot(const char* name) { live.shoot(name); }
  ::testing::AssertionResult click(std::initializer_list<IdPart> path) { return live.click(path); }
  bool frames_until(const std::function<bool()>& done) { return live.frames_until(done); }

  app::EditorState& editor() { return fx->editor(); }
  project::Scene& scene() { return fx->scene(); }

  // Made once the test services are known: the quiet editor it opens
  // changes the sound server's variables.
  std::unique_ptr<testing::SidebarFixture> fx;
  testing::SidebarLiveWindow live;
};

TEST_F(NarrationLive, AScriptReadIntoATakeIsSelectedAndCanBeReadAgain) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  fx = std::make_unique<testing::SidebarFixture>();
  const fs::path models = fs::path(fx->folder / "models");
  test::ScopedEnv models_env("KR_WHISPER_MODELS", models.string());
  test::ScopedUserFolders users(fs::path(fx->folder / "user"));
  install_stand_in_model(models);
  ASSERT_TRUE(speech::kokoro_model_installed());
  speech::testing::StandInPins pins;
  pins.add_folder("kokoro-v1.0", models / "kokoro-v1.0");
  const speech::testing::ScopedStoreTable pinned(pins);
  editor().sidebar_section = app::SidebarSection::Narration;
  editor().playhead_ms = 2000;

  test::ScopedEnv display("DISPLAY", services.display);
  ASSERT_TRUE(live.open(services.display, editor()));

  shoot("narration-tab-fresh");
  // Puck, the third male voice on this computer.
  ASSERT_TRUE(click({"narration-panel", "voice-picker", "panel", "Male", 2, "chip"})) << "no Puck chip";
  auto& audio = editor().session.package.project.config.audio;
  ASSERT_TRUE(frames_until([&] { return audio.krNarrationVoice == "am_puck"; }));
  EXPECT_EQ(editor().undo_history.size(), 1u);
  shoot("narration-tab");

  ASSERT_TRUE(click({"narration-panel", IdPart::address(&editor().narration_script), "##text"})) << "no script box";
  ASSERT_TRUE(frames_until([&] { return ImGui::GetIO().WantTextInput; })) << "the script box took no typing";
  xdotool("type --delay 20 'Hello from the narration tab.'");
  ASSERT_TRUE(frames_until([&] { return editor().narration_script == "Hello from the narration tab."; }))
      << editor().narration_script;
  // "Add at 0:02.00" reads the take; the status row shows under it meanwhile.
  const std::size_t takes_before = scene().voiceOvers.size();
  ASSERT_TRUE(click({"narration-panel", library::read_script_label(2000).c_str()})) << "no read button";
  ASSERT_TRUE(frames_until([&] { return library::narration_job_running(editor().narration) || scene().voiceOvers.size() > takes_before; }));
  ASSERT_TRUE(frames_until([&] { return !library::narration_job_running(editor().narration); }));
  ASSERT_FALSE(editor().narration.error) << *editor().narration.error;
  ASSERT_EQ(scene().voiceOvers.size(), takes_before + 1);
  const std::string take_id = scene().voiceOvers.back().id;
  EXPECT_EQ(editor().selected_voice_over, take_id);
  for (int i = 0; i < 3; ++i) live.frame();
  EXPECT_EQ(editor().take_script.text, "Hello from the narration tab.");
  EXPECT_EQ(editor().take_script.take_id, take_id);
  ImGui::SetScrollY(testing::inspector_window(), 0);
  shoot("narration-take-inspector");

  // An edit of the script enables "Read again".
  ASSERT_TRUE(click({"voice-over-inspector", IdPart::address(&editor().take_script.text), "##text"}));
  ASSERT_TRUE(frames_until([&] { return ImGui::GetIO().WantTextInput; })) << "the take's script took no typing";
  xdotool("key End");
  xdotool("type --delay 20 ' Again.'");
  ASSERT_TRUE(frames_until([&] { return editor().take_script.text == "Hello from the narration tab. Again."; }))
      << editor().take_script.text;
  EXPECT_TRUE(library::read_again_enabled(editor().narration, editor().take_script.text,
                                          "Hello from the narration tab."));
  shoot("narration-read-again");

  // The status rows as each kind of job shows them.
  editor().selected_voice_over.reset();
  // The job's ends are kept, so that the sidebar's poll sees it running.
  library::NarrationJobStart download =
      library::begin_narration_job(editor().narration, library::NarrationActivity::ModelDownload);
  editor().narration.progress = library::NarrationProgress{120'000'000, 334'765'658};
  shoot("narration-status-download");
  library::cancel_narration_job(editor().narration);
  editor().narration = {};
  library::NarrationJobStart reading =
      library::begin_narration_job(editor().narration, library::NarrationActivity::Reading);
  editor().narration.take_count = 1;
  shoot("narration-status-reading");
  editor().narration = {};

  // Without the voice model: its size, the download button, and where a copy
  // the user already has goes.
  ASSERT_TRUE(speech::remove_kokoro_model());
  ASSERT_TRUE(frames_until([&] { return !speech::kokoro_model_installed(); }));
  shoot("narration-no-model");

  // The cloud engine with its language, and a recorded take's enhance section.
  audio.krNarrationVoice = "el_es_alberto";
  audio.krNarrationLanguage = "es";
  shoot("narration-cloud");
  project::VoiceOver recorded = project::new_recorded_voice_over("m.wav", 1000, 1500);
  recorded.id = "recorded";
  scene().voiceOvers.push_back(recorded);
  app::editor_after_edit(editor());
  app::select_voice_over(editor(), "recorded");
  ImGui::SetScrollY(testing::inspector_window(), 0);
  shoot("narration-enhance-inspector");
}

}  // namespace
}  // namespace kr::studio
