// The Captions tab driven headless as a user does: what each kind of project
// shows, a transcription run with the tiny model from Generate to its
// result, Cancel, the style choices and the size slider's one step.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/captions/transcription_job.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/polling.hpp"
#include "app/testing/tiny_whisper_model.hpp"
#include "platform/fake/dialogs.hpp"
#include "project/editing/transcript_files.hpp"
#include "session/caption_layers.hpp"
#include "studio/sidebar/captions_panel.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::inspector_item_id;
using ui::testing::WidgetDriver;
using namespace std::chrono_literals;

// Gives the package a microphone transcript of two words and the session
// its captions, as a finished transcription does.
void add_transcript(app::EditorState& editor) {
  std::vector<project::TranscriptItem> items(2);
  items[0].text = "Hello";
  items[0].startMs = 500;
  items[0].endMs = 900;
  items[1].text = "there";
  items[1].startMs = 1000;
  items[1].endMs = 1400;
  items[1].index = 1;
  auto saved = project::save_transcript(
      project::new_microphone_transcript(0, project::Generator{.type = "whisper"}, std::move(items)),
      editor.package_path());
  ASSERT_TRUE(saved) << saved.error().display();
  session::EditSession& session = editor.session;
  session.captions = session::build_captions(session.package, session.sources, session.segments, &session.transcripts);
  ASSERT_FALSE(session.captions.lines.empty());
}

class CaptionsPanel : public ::testing::Test, public testing::SidebarFixture {
 protected:
  CaptionsPanel() {
    editor().sidebar_section = app::SidebarSection::Captions;
    editor().transcription.settings = app::testing::tiny_whisper_settings();
  }
  project::CaptionsConfig& captions() { return editor().session.package.project.config.captions; }
  void body() {
    ImGui::SetCursorScreenPos(testing::kSidebarAt);
    ImGui::BeginChild("sidebar", ImVec2(testing::kSidebarSize.x, 760), false, ImGuiWindowFlags_NoScrollbar);
    app::poll_transcription_job(editor());
    captions_panel(editor(), dialogs);
    ImGui::EndChild();
  }
  void frame() { gui.frame([&] { body(); }); }
  // Where the item at `path` is, scrolled into view first; none when it is
  // not drawn.
  std::optional<ImRect> rect_of(std::initializer_list<testing::IdPart> path) {
    return visible([&] { return inspector_item_id(path); });
  }
  // Items out of view are not laid out: the tab is scrolled down in steps
  // until the item shows.
  std::optional<ImRect> visible(const std::function<ImGuiID()>& id) {
    frame();
    ImGuiWindow* window = testing::inspector_window();
    ImGui::SetScrollY(window, 0);
    for (float scroll = 0;; scroll += 200) {
      ImGui::SetScrollY(window, scroll);
      for (int i = 0; i < 2; ++i) frame();
      std::optional<ImRect> rect = testing::inspector_item_rect(id(), [&] { frame(); });
      if (rect && rect->Max.y <= window->InnerClipRect.Max.y) return rect;
      if (scroll > window->ScrollMax.y + 200) return std::nullopt;
    }
  }
  bool click(std::initializer_list<testing::IdPart> path) {
    const std::optional<ImRect> rect = rect_of(path);
    if (!rect) return false;
    gui.click(rect->GetCenter(), [&] { body(); });
    return true;
  }
  bool shows(const char* label) { return rect_of({"captions-panel", label}).has_value(); }
  WidgetDriver gui;
  platform::FakeDialogs dialogs;
};

TEST_F(CaptionsPanel, GenerateRunsToTheResultAndOffersTheStyle) {
  ASSERT_TRUE(shows("Generate transcript"));
  EXPECT_FALSE(shows("Export captions (.srt / .vtt)\u2026"));
  ASSERT_TRUE(click({"captions-panel", "Generate transcript"}));
  ASSERT_TRUE(editor().transcription.job);
  EXPECT_TRUE(shows("Cancel"));
  EXPECT_FALSE(shows("Generate transcript"));
  ASSERT_TRUE(app::testing::poll_while(
      [&] {
        frame();
        return editor().transcription.job.has_value();
      },
      60s));
  ASSERT_TRUE(editor().transcription.last_result);
  ASSERT_TRUE(*editor().transcription.last_result) << editor().transcription.last_result->error();
  // The random model's words may be none; the style section needs lines.
  if (editor().session.captions.lines.empty()) add_transcript(editor());
  EXPECT_TRUE(shows("Re-generate transcript"));
  EXPECT_TRUE(shows("Export captions (.srt / .vtt)\u2026"));
  EXPECT_TRUE(editor().undo_history.empty());
}

TEST_F(CaptionsPanel, CancelEndsWithCancelled) {
  std::promise<void> go;
  editor().transcription.settings = app::testing::tiny_whisper_settings(go.get_future().share());
  ASSERT_TRUE(click({"captions-panel", "Generate transcript"}));
  ASSERT_TRUE(click({"captions-panel", "Cancel"}));
  EXPECT_TRUE(editor().transcription.job) << "running until the job stops";
  go.set_value();
  ASSERT_TRUE(app::testing::poll_while(
      [&] {
        frame();
        return editor().transcription.job.has_value();
      },
      60s));
  EXPECT_EQ(app::transcription_result_line(editor().transcription)->text, "Cancelled.");
  EXPECT_TRUE(shows("Generate transcript"));
}

TEST_F(CaptionsPanel, StyleChoicesAndTheSizeSlider) {
  add_transcript(editor());
  captions().font = "sans-serif";
  captions().wordsReveal = "line-by-line";
  // The option shown selected: no step.
  ASSERT_TRUE(click({"captions-panel", "style", 0, "Boxed"}));
  EXPECT_TRUE(editor().undo_history.empty());
  ASSERT_TRUE(click({"captions-panel", "style", 1, "Highlight"}));
  EXPECT_EQ(captions().krStyle, "highlight");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // The highlight rows replace the colour row from the next frame on.
  EXPECT_TRUE(rect_of({"captions-panel", "highlight", 0, "Red"}));
  EXPECT_FALSE(rect_of({"captions-panel", "color", 0, "Light"}));
  EXPECT_FALSE(rect_of({"captions-panel", "growth", 0, "Full line"}));
  ASSERT_TRUE(click({"captions-panel", "reveal", 1, "Word by word"}));
  EXPECT_TRUE(rect_of({"captions-panel", "growth", 0, "Full line"}));

  const std::size_t steps = editor().undo_history.size();
  captions().sizeRatio = 0.05;
  frame();
  const std::optional<ImRect> slider =
      visible([] { return testing::labeled_slider_id({"captions-panel"}, "Caption size"); });
  ASSERT_TRUE(slider);
  const auto x_of = [&](double value) {
    return slider->Min.x + 8 + static_cast<float>((value - 0.05) / 0.075) * (slider->GetWidth() - 16);
  };
  const float y = slider->GetCenter().y;
  gui.press_at({x_of(0.05), y}, [&] { body(); });
  for (const double to : {0.07, 0.09, 0.1}) gui.move_to({x_of(to), y}, [&] { body(); });
  gui.release_at({x_of(0.1), y}, [&] { body(); });
  frame();
  EXPECT_NEAR(captions().sizeRatio, 0.1, 0.003);
  EXPECT_EQ(editor().undo_history.size(), steps + 1);
  app::editor_undo(editor());
  EXPECT_EQ(captions().sizeRatio, 0.05);
}

TEST_F(CaptionsPanel, WithoutAnythingToTranscribeOnlyTheHintShows) {
  for (auto& recorder : editor().session.package.recording->recorders) recorder.sessions.clear();
  editor().session.package.project.scenes.front().voiceOvers.clear();
  EXPECT_FALSE(shows("Generate transcript"));
  EXPECT_FALSE(rect_of({"captions-panel", "style", 0, "Boxed"}));
}

}  // namespace
}  // namespace kr::studio
