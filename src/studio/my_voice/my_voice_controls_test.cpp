// The own-voice controls driven in the headless toolkit: the row actions of
// an own voice, the recorder's button, the form's "Make my voice", and the
// enhance controls.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/editor/enhance_start.hpp"
#include "app/editor/my_voice_form.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "core/jobs.hpp"
#include "library/voices/enhance.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/timeline/voice_settings.hpp"
#include "studio/my_voice/enhance_controls.hpp"
#include "studio/my_voice/own_voice_actions.hpp"
#include "studio/my_voice/own_voice_form_rows.hpp"
#include "studio/my_voice/studio_voice_buttons.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"

namespace kr::studio {
namespace {

using ui::testing::WidgetDriver;

// The centre of the `n`th 14-point icon of a row at (10, 10).
ImVec2 icon_centre(int n) {
  const float step = 26 + ImGui::GetStyle().ItemSpacing.x;
  return {10 + 13 + step * static_cast<float>(n), 21};
}

TEST(OwnVoiceRowActions, DeleteAsksFirstAndCancelBringsTheIconsBack) {
  test::TempFolder temp;
  test::ScopedUserFolders users(temp.path() / "user");
  WidgetDriver ui;
  const library::MyVoice voice{"my_voice:gone", "Narrator", "", 12};
  std::optional<std::string> error = "earlier failure";
  app::MyVoiceState form;
  form.name_text = "typed";
  auto draw = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    my_voice_row_actions({true, &voice, ui::kWhite, &error, &form});
  };
  ui.frame(draw);
  ui.click(icon_centre(0), draw);
  EXPECT_TRUE(my_voice_confirming_delete(voice.id));
  ui.click({20, 20}, draw);  // "Cancel"
  EXPECT_FALSE(my_voice_confirming_delete(voice.id));
  EXPECT_EQ(error, "earlier failure") << "nothing deleted";

  // Confirmed for a voice whose folder is gone: no error, the question ends.
  ui.click(icon_centre(0), draw);
  ASSERT_TRUE(my_voice_confirming_delete(voice.id));
  const float delete_x = 10 + ui::text_width("Cancel", 14) + 28 + ImGui::GetStyle().ItemSpacing.x + 10;
  ui.click({delete_x, 20}, draw);
  EXPECT_FALSE(my_voice_confirming_delete(voice.id));
  EXPECT_EQ(error, std::nullopt);

  // "Make it again" and "Rename".
  ui.click(icon_centre(1), draw);
  EXPECT_TRUE(form.open);
  EXPECT_EQ(form.name_text, "Narrator");
  EXPECT_EQ(form.remake_id, voice.id);
  ui.click(icon_centre(2), draw);
  const std::string* renaming = ui::find_memory<std::string>(my_voice_rename_id(voice.id));
  ASSERT_NE(renaming, nullptr);
  EXPECT_EQ(*renaming, "Narrator");

  // A disabled row does nothing.
  form.open = false;
  auto disabled = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    my_voice_row_actions({false, &voice, ui::kWhite, &error, &form});
  };
  ui.click(icon_centre(1), disabled);
  EXPECT_FALSE(form.open);
}

TEST(OwnVoiceRowActions, TheChipsConfirmationClosesOnCancelAndOnDelete) {
  test::TempFolder temp;
  test::ScopedUserFolders users(temp.path() / "user");
  for (const bool delete_it : {false, true}) {
    WidgetDriver ui;
    std::optional<std::string> error = "earlier failure";
    bool open = true;
    ImVec2 buttons{0, 0};
    bool shown = false;
    auto draw = [&] {
      shown = false;
      if (open) ImGui::OpenPopup("delete voice");
      open = false;
      ImGui::SetNextWindowPos({100, 100});
      if (ImGui::BeginPopup("delete voice")) {
        shown = true;
        buttons = ImGui::GetCursorScreenPos();
        buttons.y += ImGui::GetTextLineHeightWithSpacing();
        delete_my_voice_confirm("my_voice:gone", "Narrator", error);
        ImGui::EndPopup();
      }
    };
    ui.frame(draw);
    ui.frame(draw);
    ASSERT_TRUE(shown);
    const float x = delete_it ? buttons.x + ui::text_width("Cancel", 14) + 28 + ImGui::GetStyle().ItemSpacing.x + 10
                              : buttons.x + 10;
    ui.click({x, buttons.y + 16}, draw);
    ui.frame(draw);
    EXPECT_FALSE(shown) << delete_it;
    EXPECT_EQ(error, delete_it ? std::nullopt : std::optional<std::string>("earlier failure"));
  }
}

TEST(OwnVoiceFormRows, RecordReadsStopWhileRecordingAndMakeWaitsForEnough) {
  WidgetDriver ui;
  const ui::WidgetColours c = ui::widget_colours();
  for (const bool recording : {false, true}) {
    ui::Response r;
    ui.frame([&] { r = record_stop_button(recording); });
    EXPECT_EQ(ui.count_colour(c.accent) > 0, !recording) << recording;
  }
  // "Make my voice" disabled with 9,999 ms: hover explains, a click starts nothing.
  app::MyVoiceState form;
  form.consent = true;
  auto draw = [&](double ms) {
    return [&form, ms] {
      ImGui::SetCursorScreenPos({10, 10});
      form_action_row(false, form, ms);
    };
  };
  ui.hover({30, 20}, draw(9'999));
  ui.hover({30, 20}, draw(9'999));
  EXPECT_TRUE(ui.tooltip_shown());
  ui.click({30, 20}, draw(9'999));
  EXPECT_FALSE(library::my_voice_job_running(form.job));
  ui.hover({30, 20}, draw(10'000));
  ui.hover({30, 20}, draw(10'000));
  EXPECT_FALSE(ui.tooltip_shown());
}

TEST(OwnVoiceFormRows, TheThrowAwayIconOnlyForTakesRecordedHereWhileIdle) {
  WidgetDriver ui;
  const app::VoiceSample sample{"/s/take.wav", std::nullopt, 7'250};
  std::vector<std::filesystem::path> chosen;
  struct Case {
    bool recorded_here;
    bool recording;
    bool thrown;
  };
  for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    std::optional<app::VoiceSample> throw_away;
    auto draw = [&] {
      ImGui::SetCursorScreenPos({10, 10});
      take_row({c.recorded_here, c.recording, &throw_away, &sample, &chosen, "Take 1"});
    };
    ui.frame(draw);
    ui.click({10 + 12, 20}, draw);
    EXPECT_EQ(throw_away.has_value(), c.thrown) << c.recorded_here << c.recording;
  }
}

class EnhanceControls : public ::testing::Test {
 protected:
  EnhanceControls() {
    project::VoiceOver take;
    take.id = "v1";
    take.fileName = "voiceover-1.wav";
    take.source = core::Json::object();
    project::voice_over_apply_enhanced(take.fileName, take.source, "voiceover-1-clean.wav", "clean");
    shell.editor().session.package.project.scenes.front().voiceOvers.push_back(take);
  }
  app::EditorState& editor() { return shell.editor(); }
  app::testing::EditorApp shell;
  WidgetDriver ui;
};

TEST_F(EnhanceControls, ADisabledButtonSaysWhyAndStartsNothing) {
  const project::VoiceOver& take = editor().session.package.project.scenes.front().voiceOvers.back();
  const bool already = app::enhance_already(take, std::nullopt);
  ASSERT_TRUE(already);
  EnhanceButton button{std::nullopt, already, app::enhance_button_text(std::nullopt), "v1", !already};
  bool started = false;
  auto draw = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    started = enhance_button(button, editor());
  };
  ui.hover({30, 20}, draw);
  ui.hover({30, 20}, draw);
  EXPECT_TRUE(ui.tooltip_shown());
  ui.click({30, 20}, draw);
  EXPECT_FALSE(started);
  EXPECT_FALSE(editor().enhance);
  // Re-voice of that take is not "already"; while another job runs it is
  // disabled all the same.
  EXPECT_FALSE(app::enhance_already(take, std::string("el_eric")));
}

TEST_F(EnhanceControls, ThePickerShowsYoursOnlyWithAStudioVoiceAndIgnoresInputWhileAJobRuns) {
  speech::CloudVoiceCatalogue catalogue;
  bool revoice = false;
  std::string chosen = "el_nobody";
  const ui::WidgetColours c = ui::widget_colours();
  float bottom = 0;
  auto draw = [&](bool enabled) {
    return [&, enabled] {
      ImGui::SetCursorScreenPos({10, 10});
      enhance_voice_picker(enabled, revoice, c.muted_text, chosen, catalogue);
      bottom = ImGui::GetCursorScreenPos().y;
    };
  };
  ui.frame(draw(false));
  const float revoice_x = 10 + ImGui::CalcTextSize("Clean up").x + 24 + 6 + 10;
  ui.click({revoice_x, 20}, draw(false));
  EXPECT_FALSE(revoice) << "disabled";
  ui.click({revoice_x, 20}, draw(true));
  ASSERT_TRUE(revoice);
  // A voice that is not in the catalogue selects no chip.
  ui.frame(draw(true));
  EXPECT_EQ(ui.count_colour(c.accent_lighter), 0);
  const float without = bottom;
  speech::set_cloned_cloud_voice("Studio me", catalogue);
  ui.frame(draw(true));
  EXPECT_GT(bottom, without + 30) << "the Yours row";
  EXPECT_EQ(chosen, "el_nobody");
}

TEST(StudioVoiceButtons, UseChoosesTheStudioVoiceAndRemoveWaitsForARunningJob) {
  WidgetDriver ui;
  library::StudioVoiceJob job;
  auto [tx, rx] = core::make_channel<Result<void>>();
  job.running = std::move(rx);
  std::string chosen = "my_voice:a";
  auto draw = [&] {
    ImGui::SetCursorScreenPos({10, 10});
    studio_voice_actions(job, chosen);
  };
  ui.frame(draw);
  ui.click({20, 20}, draw);
  EXPECT_EQ(chosen, "el_my_voice");
  const float remove_x = 10 + ui::text_width("Use studio version", 14) + 28 + ImGui::GetStyle().ItemSpacing.x + 10;
  job.last_error = "kept";
  ui.click({remove_x, 20}, draw);
  EXPECT_EQ(job.last_error, "kept") << "no second job";
  ui.frame([] { studio_voice_working_note(); });
}

}  // namespace
}  // namespace kr::studio
