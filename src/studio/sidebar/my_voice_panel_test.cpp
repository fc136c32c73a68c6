// The Narration tab's My voice section and its recorder form, driven headless
// as a user does over a real package and real own-voice folders.

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/editor/my_voice_form.hpp"
#include "app/sidebar/my_voice_rules.hpp"
#include "library/voices/studio_voice.hpp"
#include "library/voices/voice_test_support.hpp"
#include "speech/cloud_voices.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/icons.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_memory.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::IdPart;
using testing::inspector_item_id;
using testing::middle;
using ui::testing::WidgetDriver;

class MyVoiceSidebar : public ::testing::Test, public testing::SidebarFixture {
 protected:
  MyVoiceSidebar() {
    editor().sidebar_section = app::SidebarSection::Narration;
    editor().microphones.emplace();  // no sound server asked
    voice() = "my_voice";
  }
  ~MyVoiceSidebar() override { speech::set_cloned_cloud_voice(std::nullopt); }

  std::optional<std::string>& voice() { return editor().session.package.project.config.audio.krNarrationVoice; }
  void frame() { gui.frame([&] { draw(); }); }
  std::optional<ImRect> rect_of(std::initializer_list<IdPart> path) {
    return testing::scrolled_item_rect(path, [&] { frame(); });
  }
  bool click(std::initializer_list<IdPart> path) {
    const std::optional<ImRect> rect = rect_of(path);
    if (!rect) return false;
    gui.click(middle(*rect), [&] { draw(); });
    frame();
    return true;
  }

  library::testing::VoiceFolders voices;
  WidgetDriver gui;
};

TEST_F(MyVoiceSidebar, RenameInTheRowKeepsFortyCharactersAndTheStudioVersionIsChosen) {
  voices.add_voice("a", R"({"name":"Ann","createdAt":"2025-01-01T00:00:00Z"})");
  voices.add_voice("b", R"({"name":"Bea","createdAt":"2025-01-02T00:00:00Z"})");
  // "my_voice" stands for the first voice: its row is the one shown.
  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "my_voice:a", static_cast<int>(ui::IconKind::Pencil),
                     "Rename"}));
  for (int i = 0; i < 3 && !ImGui::GetIO().WantTextInput; ++i) frame();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the rename field takes the keyboard";
  gui.press(ImGuiKey_End, [&] { draw(); });
  gui.type(std::string(45, 'z'), [&] { draw(); });
  gui.press(ImGuiKey_Enter, [&] { draw(); });
  frame();
  EXPECT_EQ(library::read_my_voice("my_voice:a")->name, "Ann" + std::string(37, 'z'));
  EXPECT_EQ(library::read_my_voice("my_voice:b")->name, "Bea");
  EXPECT_FALSE(editor().my_voice.making_error);

  // With the studio version of this voice, "Use studio version" makes it the
  // narration voice (one undo step).
  library::save_studio_voice("my_voice:a", "Ann studio");
  speech::set_cloned_cloud_voice("Ann studio");
  const std::size_t steps = editor().undo_history.size();
  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "Use studio version"}));
  EXPECT_EQ(voice(), "el_my_voice");
  EXPECT_EQ(editor().undo_history.size(), steps + 1);
}

TEST_F(MyVoiceSidebar, TheFormListsTakesThrowsOneAwayAndEndsALongTake) {
  app::MyVoiceState& form = editor().my_voice;
  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "add a voice"})) << "no Add a voice chip";
  ASSERT_TRUE(form.open);
  const fs::path kept = voices.temp.path() / "kept.wav";
  const fs::path thrown = voices.temp.path() / "thrown.wav";
  form.recordings = {{kept, std::nullopt, 12'000, false, false}, {thrown, std::nullopt, 3'000, false, false}};
  form.chosen = {kept, thrown};
  frame();
  EXPECT_TRUE(click({"narration-panel", "my-voice-panel", "my-voice-recorder", thrown.native().c_str(),
                     static_cast<int>(ui::IconKind::Trash), "Throw this recording away"}));
  ASSERT_EQ(form.recordings.size(), 1u);
  EXPECT_EQ(form.chosen, std::vector<fs::path>{kept});
  EXPECT_TRUE(app::missing_steps_text(false, 12'000, form.consent));

  // A take that has run for a minute ends by itself and is judged.
  audio::MicrophoneTake take;
  take.sample_rate = 16000;
  take.capture = std::make_shared<audio::TakeCaptureCell>();
  take.capture->capture.samples.assign(16000 * 3, 0.1f);
  take.capture->capture.voiced_windows = 40;
  take.level = std::make_shared<audio::InputLevel>();
  take.started_at = std::chrono::steady_clock::now() - std::chrono::seconds(61);
  form.take = std::move(take);
  frame();
  EXPECT_FALSE(form.take);
  ASSERT_EQ(form.recordings.size(), 2u);
  EXPECT_NEAR(form.recordings[1].duration_ms, 3000, 1);

  // Cancel closes the form; its recordings stay.
  ASSERT_TRUE(click({"narration-panel", "my-voice-panel", "my-voice-recorder", "Cancel"}));
  EXPECT_FALSE(form.open);
  EXPECT_EQ(form.recordings.size(), 2u);
}

}  // namespace
}  // namespace kr::studio
