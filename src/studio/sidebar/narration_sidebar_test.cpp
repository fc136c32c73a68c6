// The Narration tab, its voice picker and status row, the voice-over take
// inspector and the device menu body, driven headless as a user does over a
// real package.

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/shell/app.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/narration/narration_panel_rules.hpp"
#include "core/files.hpp"
#include "library/narration/voice_list_refresh.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/editing/voice_overs.hpp"
#include "studio/sidebar/device_menu_body.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_memory.hpp"

namespace kr::studio {
namespace {

using testing::IdPart;
using testing::inspector_item_id;
using testing::middle;
using ui::testing::WidgetDriver;

class NarrationSidebar : public ::testing::Test, public testing::SidebarFixture {
 protected:
  void frame() { gui.frame([&] { draw(); }); }
  // Where the item at `path` lies, scrolled into the sidebar first.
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
  // A take read by `voice` from `text`, selected.
  std::string add_read_take(const std::string& text, const std::string& voice = "am_puck") {
    project::VoiceOver take = project::new_recorded_voice_over("read.wav", 1000, 2000);
    take.source = core::Json{{"type", "kokoro"}, {"text", text}, {"voiceId", voice}};
    scene().voiceOvers.push_back(take);
    app::editor_after_edit(editor());
    editor().undo_history.clear();
    app::select_voice_over(editor(), take.id);
    return take.id;
  }

  WidgetDriver gui;
};

TEST_F(NarrationSidebar, TakeLevelsAreOneUndoStepEach) {
  const std::string id = add_read_take("Hello");
  const auto take = [&] { return scene().voiceOvers.back(); };
  // Volume: a drag from 1 to about 1.5.
  frame();
  double* value = ui::find_memory<double>(inspector_item_id({"voice-over-inspector", "Volume"}));
  ASSERT_NE(value, nullptr);
  const std::optional<ImRect> volume = rect_of({"voice-over-inspector", IdPart::address(value), "##slider"});
  ASSERT_TRUE(volume);
  const float y = middle(*volume).y;
  const auto x_of = [&](double v) { return volume->Min.x + 8 + static_cast<float>(v / 2) * (volume->GetWidth() - 16); };
  gui.press_at({x_of(1), y}, [&] { draw(); });
  for (int i = 1; i <= 4; ++i) gui.move_to({x_of(1 + 0.125 * i), y}, [&] { draw(); });
  gui.release_at({x_of(1.5), y}, [&] { draw(); });
  frame();
  EXPECT_NEAR(take().volume, 1.5, 0.05);
  EXPECT_EQ(editor().undo_history.size(), 1u);

  // Mute, then "+6 dB".
  frame();
  bool* muted = ui::find_memory<bool>(ui::memory_id("voice_over_mute", id));
  ASSERT_NE(muted, nullptr);
  ASSERT_TRUE(click({"voice-over-inspector", IdPart::address(muted), "switch"}));
  EXPECT_TRUE(take().isDisabled);
  EXPECT_EQ(editor().undo_history.size(), 2u);
  ASSERT_TRUE(click({"voice-over-inspector", "boost", 1, "chip"}));
  EXPECT_DOUBLE_EQ(take().krBoostDb, 6);
  EXPECT_EQ(editor().undo_history.size(), 3u);
  for (const double volume_after : {1.0}) {
    app::editor_undo(editor());
    app::editor_undo(editor());
    app::editor_undo(editor());
    EXPECT_DOUBLE_EQ(take().volume, volume_after);
    EXPECT_FALSE(take().isDisabled);
    EXPECT_DOUBLE_EQ(take().krBoostDb, 0);
  }
}

TEST_F(NarrationSidebar, ReadAgainWaitsForARealChangeOfTheScript) {
  const std::string id = add_read_take("Hello there");
  frame();
  EXPECT_EQ(editor().take_script.text, "Hello there");
  const std::optional<ImRect> read_again = rect_of({"voice-over-inspector", "Read again"});
  ASSERT_TRUE(read_again);
  // Without a voice model folder a started reading fails at once: its error
  // tells that it started.
  for (const char* edited : {"  Hello there\n", "   ", "Hello there, again"}) {
    editor().take_script.text = edited;
    gui.click(middle(*read_again), [&] { draw(); });
    frame();
    const bool changed = std::string(edited) == "Hello there, again";
    EXPECT_EQ(library::narration_job_running(editor().narration) || editor().narration.error.has_value(), changed)
        << edited;
  }
  // A reading of this take shows its status row here, with Cancel.
  library::NarrationJobStart ends = library::begin_narration_job(editor().narration, library::NarrationActivity::Reading);
  editor().narration.busy_take_id = id;
  editor().narration.take_count = 1;
  const std::optional<ImRect> cancel = rect_of({"voice-over-inspector", "narration-status", "Cancel"});
  ASSERT_TRUE(cancel);
  gui.click(middle(*cancel), [&] { draw(); });
  EXPECT_TRUE(ends.cancel.is_cancelled());
}

// The cloud-voice list an earlier run saved is applied by the program's
// start-up: the Narration tab offers its voices from the first frame, with no
// change of the language to fetch them.
TEST_F(NarrationSidebar, TheCloudVoicesAnEarlierRunSavedShowFromTheStart) {
  test::ScopedUserFolders users(folder / "user");
  std::string voices;
  for (const char* id : {"el_eric", "el_brian", "el_george", "el_daniel"}) {
    voices += std::string(R"({"id":")") + id + R"(","name":"N"},)";
  }
  for (const char* id : {"el_sarah", "el_matilda", "el_alice", "el_jessica"}) {
    voices += std::string(R"({"id":")") + id + R"(","name":"N","female":true},)";
  }
  voices += R"({"id":"el_wren","name":"Wren"})";
  const std::optional<std::filesystem::path> saved = library::voice_catalog_path();
  ASSERT_TRUE(saved);
  std::filesystem::create_directories(saved->parent_path());
  ASSERT_TRUE(core::atomic_write(*saved, R"({"voices":[)" + voices + "]}"));

  // Before the start-up the picker has only the built-in voices.
  editor().sidebar_section = app::SidebarSection::Narration;
  editor().session.package.project.config.audio.krNarrationVoice = "el_eric";
  frame();
  EXPECT_FALSE(rect_of({"narration-panel", "voice-picker", "panel", "Male", 4, "chip"}));

  app::default_app_services().start_voice_services();
  frame();
  ASSERT_TRUE(click({"narration-panel", "voice-picker", "panel", "Male", 4, "chip"}))
      << "the saved voice shows no chip";
  EXPECT_EQ(editor().session.package.project.config.audio.krNarrationVoice, "el_wren");
}

TEST_F(NarrationSidebar, DeviceMenuIsAtLeast260Wide) {
  WidgetDriver ui;
  float width = 0;
  const auto body = [&] {
    ImGui::OpenPopup("microphones");
    if (ImGui::BeginPopup("microphones")) {
      device_menu_body({IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255)}, 180, editor());
      width = ImGui::GetWindowWidth();
      ImGui::EndPopup();
    }
  };
  for (int i = 0; i < 3; ++i) ui.frame(body);
  EXPECT_GE(width, 260);
  EXPECT_LT(width, 300);
}

}  // namespace
}  // namespace kr::studio
