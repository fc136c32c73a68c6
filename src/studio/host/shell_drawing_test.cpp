// The shell's drawn screens and dialogs in a headless toolkit context: the
// import card's texts and controls, the loading screen, the error dialog,
// the Trash dialogs and top-bar buttons, the new-project screen and the drop
// prompt, partly driven through the App's own frame steps.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "studio/drop_prompt_paint.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "studio/error_dialog.hpp"
#include "studio/host/tray_and_overlays.hpp"
#include "app/screens/finished_recording.hpp"
#include "studio/loading_card.hpp"
#include "studio/new_project_screen.hpp"
#include "studio/shell_paint.hpp"
#include "studio/trash_dialogs.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"

namespace kr::studio {
namespace {

using ui::testing::WidgetDriver;

constexpr int kEscapeKey = 300;
constexpr int kEnterKey = 301;
constexpr char kLink[] = "https://www.loom.com/share/0123456789abcdef0123456789abcdef";

// A headless toolkit whose Escape and Enter keys can be pressed.
class Gui {
 public:
  Gui() {
    driver.io().KeyMap[ImGuiKey_Escape] = kEscapeKey;
    driver.io().KeyMap[ImGuiKey_Enter] = kEnterKey;
  }
  // One frame with `key` held (pressed in this frame).
  void press(int key, const std::function<void()>& body) {
    driver.io().KeysDown[key] = true;
    driver.frame(body);
    driver.io().KeysDown[key] = false;
  }
  WidgetDriver driver;
};

app::LoadingView card(double fraction, std::uint64_t done, std::uint64_t total) {
  app::LoadingView view;
  view.show_card = true;
  view.fraction = fraction;
  view.done = done;
  view.total = total;
  view.source = "/videos/Demo.mp4";
  return view;
}

ImVec2 middle(ImVec2 min, ImVec2 max) { return ui::testing::centre_of(min, max); }

float button_width(const char* label) { return ui::text_width(label, 14) + 28; }

TEST(ImportCard, StatusTexts) {
  app::LoadingView loom = card(0.499, 499, 1000);
  loom.loom = true;
  loom.video_like = true;
  EXPECT_EQ(card_progress_text(loom), "Downloading the video…");
  EXPECT_EQ(card_percentage(loom.fraction), "50%");
  loom.done = 500;
  EXPECT_EQ(card_progress_text(loom), "Making the project…");

  EXPECT_EQ(card_progress_text(card(0.5, 1'500'000'000, 3'000'000'000)), "1.50 of 3.00 GB");
  app::LoadingView video = card(0.5, 30'000, 60'000);
  video.video_like = true;
  EXPECT_EQ(card_progress_text(video), "30s of 1 min");

  const std::pair<std::uint64_t, const char*> durations[] = {
      {0, "1s"}, {400, "1s"}, {30'000, "30s"}, {59'400, "59s"}, {60'000, "1 min"}, {61'000, "2 min"}, {180'000, "3 min"}};
  for (const auto& [ms, text] : durations) EXPECT_EQ(media_duration_text(ms), text) << ms;
}

TEST(ImportCard, Estimates) {
  struct Case {
    bool cancelling;
    double fraction;
    double elapsed;
    const char* text;
  };
  const Case cases[] = {
      {false, 0.02, 30, "Estimating…"},       // exactly 2 % done
      {false, 0.5, 0.9, "Estimating…"},       // under a second
      {false, 0.5, 30, "About 30s left"},     //
      {false, 0.9, 10, "About 1s left"},      // 1.1 s left
      {false, 0.5, 61, "About 2 min left"},   // 61 s left
      {false, 0.99, 2, "About 1s left"},      // under a second left
      {true, 0.5, 30, "Cancelling…"},         //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(card_estimate(c.cancelling, c.fraction, c.elapsed), c.text) << c.fraction << " after " << c.elapsed;
  }
}

TEST(ImportCard, TitlesAndHints) {
  struct Case {
    bool loom, adding, adding_video, video_like;
    const char* title;
    const char* hint_start;
  };
  const Case cases[] = {
      {true, false, false, true, "Importing from Loom", "Your Loom video stays as it is."},
      {false, true, true, true, "Adding video to project", "The video goes after the last clip"},
      {false, true, false, true, "Adding project to the end", "Its clips go after the last one"},
      {false, false, false, true, "Importing video", "Your video stays as it is."},
      {false, false, false, false, "Importing project", "Your original project stays as it is."},
  };
  for (const Case& c : cases) {
    app::LoadingView view = card(0.1, 1, 10);
    view.loom = c.loom;
    view.adding = c.adding;
    view.adding_video = c.adding_video;
    view.video_like = c.video_like;
    EXPECT_EQ(card_title(view), c.title);
    EXPECT_TRUE(card_hint(view).starts_with(c.hint_start)) << card_hint(view);
  }
  app::LoadingView link = card(0.1, 1, 1000);
  link.loom = true;
  link.source = kLink;
  EXPECT_EQ(card_subtitle(link), kLink);
  EXPECT_EQ(card_subtitle(card(0.1, 1, 10)), "Demo.mp4");
  app::LoadingView root = card(0.1, 1, 10);
  root.source = "/";
  EXPECT_EQ(card_subtitle(root), "");
}

TEST(ImportCard, CancelByClickOrEscapeAndTheCancellingLook) {
  Gui gui;
  ImVec2 min;
  ImVec2 max;
  bool cancel = false;
  bool cancelling = false;
  const auto body = [&] {
    ImGui::SetCursorScreenPos({100, 100});
    import_cancel_button(cancelling, cancel);
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
  };
  gui.driver.frame(body);
  gui.driver.click(middle(min, max), body);
  EXPECT_TRUE(cancel);

  // While cancelling the button is disabled, but Escape still cancels with
  // the pointer anywhere.
  cancel = false;
  cancelling = true;
  gui.driver.click(middle(min, max), body);
  EXPECT_FALSE(cancel);
  gui.driver.io().MousePos = {900, 700};
  gui.press(kEscapeKey, body);
  EXPECT_TRUE(cancel);

  // The bar: accent while running, faint text while cancelling.
  const ImU32 accent = palette_u32(ui::kAccent);
  const ImU32 faint = palette_u32(ui::kFaintText);
  // (The bar is 6 points high, 40 + 18 below the card's top.)
  const auto bar_has = [&](ImU32 colour) {
    int n = 0;
    for (const ImDrawVert& v : gui.driver.vertices()) n += v.col == colour && v.pos.y >= 157 && v.pos.y <= 165;
    return n > 0;
  };
  app::LoadingView view = card(0.5, 30'000, 60'000);
  const auto draw_card = [&] {
    ImGui::SetCursorScreenPos({100, 100});
    import_progress_card(view, 10);
  };
  gui.driver.frame(draw_card);
  EXPECT_TRUE(bar_has(accent));
  EXPECT_FALSE(bar_has(faint));
  view.cancelled = true;
  gui.driver.frame(draw_card);
  EXPECT_TRUE(bar_has(faint));
  EXPECT_FALSE(bar_has(accent));
}

// The loading screen through the App's own step: the card in its modal with
// a repaint within 100 ms, Escape cancelling the job, and the spinner when
// the job has reported no progress or is done; a modal no longer drawn
// blocks nothing.
TEST(LoadingScreenDrawing, CardSpinnerAndRepaint) {
  app::testing::EditorApp editor;
  app::App& app = editor.app;
  app.hooks.draw_loading = show_loading_screen;
  auto [reply, answer] = core::make_reply<app::OpenOutcome>();
  app::LoadingScreen loading{std::move(answer), "/videos/Demo.mp4", app::JobProgress{}, 0};
  const app::JobProgress progress = loading.progress;
  app.screen = std::move(loading);
  Gui gui;
  const auto frame = [&] { editor.frame(); };
  const auto popup_open = [] { return ImGui::IsPopupOpen("##import-progress", ImGuiPopupFlags_AnyPopupId); };

  bool open = true;
  gui.driver.frame([&] {
    frame();
    open = popup_open();
  });
  EXPECT_FALSE(open) << "no progress yet: the spinner";
  EXPECT_GT(editor.host.repaints, 0) << "the spinner turns";

  progress.progress.set_total(60'000);
  progress.progress.set_done(30'000);
  gui.driver.frame(frame);
  gui.driver.frame([&] {
    frame();
    open = popup_open();
  });
  EXPECT_TRUE(open);
  ASSERT_TRUE(editor.host.repaint_after.has_value());
  EXPECT_LE(editor.host.repaint_after->count(), 100);

  gui.driver.io().MousePos = {5, 5};
  gui.press(kEscapeKey, frame);
  EXPECT_TRUE(progress.cancel.is_cancelled());

  progress.progress.set_done(60'000);
  gui.driver.frame(frame);
  gui.driver.frame([&] { open = popup_open(); });
  EXPECT_FALSE(open) << "done equals total: the spinner, and the modal is gone";

  // Nothing is left blocking the windows underneath.
  bool clicked = false;
  const auto button = [&] {
    ImGui::SetCursorScreenPos({40, 40});
    clicked |= ImGui::Button("under", {80, 30});
  };
  gui.driver.frame(button);
  gui.driver.click({80, 55}, button);
  EXPECT_TRUE(clicked);
}

TEST(ErrorDialog, LineBreaksWrappingAndDismissing) {
  Gui gui;
  const auto body_height = [&](std::string message) {
    float height = 0;
    gui.driver.frame([&] {
      bool dismiss = false;
      const float top = ImGui::GetCursorScreenPos().y;
      error_dialog_body(message, dismiss);
      height = ImGui::GetItemRectMax().y - top;
    });
    return height;
  };
  const float one = body_height("Could not open x:");
  EXPECT_NEAR(body_height("Could not open x:\nthe loader stopped"), one + 13, 1.5);
  std::string long_message;
  for (int i = 0; i < 40; ++i) long_message += "word ";
  EXPECT_GT(body_height(long_message), one + 13 * 2) << "wrapped at 400 points";

  // The dialog is 400 wide plus its margins, whatever the message.
  app::App app;
  app::testing::FakeAppHost host;
  app::FrameInput input;
  app::Frame frame{input, host};
  float width = 0;
  gui.driver.frame([&] {
    show_error_dialog(app, frame, long_message);
    width = ImGui::GetCurrentContext()->OpenPopupStack.back().Window->Size.x;
  });
  gui.driver.frame([&] { show_error_dialog(app, frame, long_message); });
  gui.driver.frame([&] {
    show_error_dialog(app, frame, long_message);
    width = ImGui::GetCurrentContext()->OpenPopupStack.back().Window->Size.x;
  });
  EXPECT_NEAR(width, 444, 1);

  // An empty message still has its title and "OK", which dismisses it.
  ImVec2 min;
  ImVec2 max;
  bool dismiss = false;
  const auto empty = [&] {
    error_dialog_body("", dismiss);
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
  };
  gui.driver.frame(empty);
  EXPECT_NEAR(max.x - min.x, button_width("OK"), 1);
  gui.driver.click(middle(min, max), empty);
  EXPECT_TRUE(dismiss);

  // Escape or a click on the backdrop close the modal.
  bool dismissed = false;
  const auto dialog = [&] { dismissed |= show_error_dialog(app, frame, "Something failed."); };
  gui.driver.frame(dialog);
  gui.press(kEscapeKey, dialog);
  EXPECT_TRUE(dismissed);
  dismissed = false;
  gui.driver.frame(dialog);
  gui.driver.frame(dialog);
  gui.driver.click({5, 5}, dialog);
  EXPECT_TRUE(dismissed);
}

// Over the start picker's bar the window is cut to what the toolkit shows:
// the shell's modal dialogs paint their own frame, yet they are part of it,
// while a screen's full-window layout window is not.
TEST(ErrorDialog, IsPartOfTheBarsWindowShape) {
  Gui gui;
  app::App app;
  app::testing::FakeAppHost host;
  app::FrameInput input;
  app::Frame frame{input, host};
  std::vector<app::PointRect> areas;
  ImRect dialog;
  const auto bar_with_dialog = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##layout", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::End();
    show_error_dialog(app, frame, "Could not open Notes.mp4.");
    if (!ImGui::GetCurrentContext()->OpenPopupStack.empty())
      dialog = ImGui::GetCurrentContext()->OpenPopupStack.back().Window->Rect();
    areas = toolkit_window_areas();
  };
  for (int i = 0; i < 3; ++i) gui.driver.frame(bar_with_dialog);
  ASSERT_GT(dialog.GetWidth(), 400);
  const auto shown = std::find_if(areas.begin(), areas.end(), [&](const app::PointRect& area) {
    return area.x == dialog.Min.x && area.y == dialog.Min.y && area.width == dialog.GetWidth() &&
           area.height == dialog.GetHeight();
  });
  EXPECT_NE(shown, areas.end()) << "the dialog is in the shape";
  for (const app::PointRect& area : areas)
    EXPECT_LT(area.width, ImGui::GetIO().DisplaySize.x) << "the layout window is not";
}

TEST(TrashDialogs, MessagesAndAnswerSlots) {
  EXPECT_EQ(trash_confirm_message("Team \"weekly\""),
            "“Team \"weekly\"” and its recording will be moved to the Trash. You can put it back from the Trash in "
            "your file manager.");
  EXPECT_EQ(keep_recording_message("Take \"1\""),
            "“Take \"1\"” was just recorded. Keep it in your projects, or move it to the Trash?");

  // "Keep" and "Move to Trash" write the choice; "Cancel" its own flag.
  Gui gui;
  app::KeepRecordingAnswer answer;
  ImVec2 cancel_min;
  ImVec2 cancel_max;
  float left = 0;
  const auto body = [&] {
    left = ImGui::GetCursorScreenPos().x;
    keep_recording_body("Take", answer);
    cancel_min = ImGui::GetItemRectMin();
    cancel_max = ImGui::GetItemRectMax();
  };
  gui.driver.frame(body);
  const float y = (cancel_min.y + cancel_max.y) * 0.5f;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const ImVec2 keep{left + button_width("Keep") * 0.5f, y};
  const ImVec2 trash{left + button_width("Keep") + spacing + button_width("Move to Trash") * 0.5f, y};
  answer = {};
  gui.driver.click(keep, body);
  EXPECT_EQ(answer.choice, app::KeepChoice::Keep);
  EXPECT_FALSE(answer.cancel);
  answer = {};
  gui.driver.click(trash, body);
  EXPECT_EQ(answer.choice, app::KeepChoice::MoveToTrash);
  answer = {};
  gui.driver.click(middle(cancel_min, cancel_max), body);
  EXPECT_EQ(answer.choice, app::KeepChoice::Unanswered);
  EXPECT_TRUE(answer.cancel);

  app::TrashConfirmAnswer confirm;
  const auto confirm_body = [&] {
    left = ImGui::GetCursorScreenPos().x;
    trash_confirm_body("Take", confirm);
    cancel_min = ImGui::GetItemRectMin();
    cancel_max = ImGui::GetItemRectMax();
  };
  gui.driver.frame(confirm_body);
  gui.driver.click({left + 10, (cancel_min.y + cancel_max.y) * 0.5f}, confirm_body);
  EXPECT_TRUE(confirm.confirm);
  EXPECT_FALSE(confirm.cancel);
}

// The dialogs through the App's dialog step on a real editor: Escape closes
// "Keep this recording?" without an answer; "Keep" saves and stays.
TEST(TrashDialogs, KeepDialogThroughTheFrame) {
  app::testing::EditorApp editor;
  editor.app.hooks.recording_dialogs = app::recording_dialogs_step(keep_dialog, trash_dialog);
  editor.editor().fresh_recording = true;
  editor.app.keep_recording_prompt = app::KeepRecordingPrompt::Requested;
  Gui gui;
  const auto frame = [&] { editor.frame(); };
  gui.driver.frame(frame);
  gui.press(kEscapeKey, frame);
  EXPECT_EQ(editor.app.keep_recording_prompt, app::KeepRecordingPrompt::None);
  EXPECT_EQ(editor.saves, 0);
  EXPECT_TRUE(editor.editor().fresh_recording);

  editor.app.keep_recording_prompt = app::KeepRecordingPrompt::Requested;
  ImVec2 window_min;
  gui.driver.frame([&] {
    frame();
    window_min = ImGui::FindWindowByName("Keep this recording?")->DC.CursorStartPos;
  });
  gui.driver.frame(frame);
  // "Keep" is the first button, under the 380-point message.
  ImVec2 keep{};
  gui.driver.frame([&] {
    frame();
    const ImGuiWindow* window = ImGui::FindWindowByName("Keep this recording?");
    keep = {window->DC.CursorStartPos.x + 10, window->DC.CursorMaxPos.y - 16};
  });
  gui.driver.click(keep, frame);
  EXPECT_EQ(editor.app.keep_recording_prompt, app::KeepRecordingPrompt::None);
  EXPECT_EQ(editor.saves, 1);
  EXPECT_EQ(editor.app.editor(), nullptr) << "Keep leaves the editor, as the leave that asked wanted";
  (void)window_min;
}

TEST(TrashDialogs, TopBarTrashIgnoresClicksWhileAnEditorDialogIsOpen) {
  app::testing::EditorApp editor;
  Gui gui;
  bool back = false;
  ImVec2 trash_min;
  ImVec2 trash_max;
  bool rest_drawn = false;
  const auto bar = [&] {
    ImGui::SetCursorScreenPos({20, 20});
    editor_project_buttons(editor.editor(), back, [&] { rest_drawn = true; });
  };
  gui.driver.frame(bar);
  EXPECT_TRUE(rest_drawn);
  // The folder button is 30 wide (18 + 12); the trash button follows it.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  trash_min = {20 + 30 + spacing, 20};
  trash_max = {trash_min.x + 30, 20 + 26};
  editor.editor().blocking_dialog_open = true;
  gui.driver.click(middle(trash_min, trash_max), bar);
  EXPECT_FALSE(editor.editor().trash_requested);
  editor.editor().blocking_dialog_open = false;
  gui.driver.click(middle(trash_min, trash_max), bar);
  EXPECT_TRUE(editor.editor().trash_requested);
  gui.driver.click({35, 33}, bar);
  EXPECT_TRUE(back);
}

TEST(NewProjectScreen, Geometry) {
  const NewProjectLayout big = new_project_layout({0, 0}, {700, 500});
  EXPECT_FLOAT_EQ(big.frame_max.x - big.frame_min.x, 580);
  EXPECT_FLOAT_EQ(big.frame_max.y - big.frame_min.y, 380);
  EXPECT_FLOAT_EQ(big.row_width, 400);
  EXPECT_FLOAT_EQ(big.button_width * 2, 400 - 8);
  EXPECT_FLOAT_EQ(big.field_width, 296);
  EXPECT_FLOAT_EQ(big.back_at.x, big.row_x + big.button_width + 8);
  EXPECT_FLOAT_EQ(big.import_at.x, big.row_x + 400 - 96);
  const NewProjectLayout small = new_project_layout({0, 0}, {400, 400});
  EXPECT_FLOAT_EQ(small.frame_max.x - small.frame_min.x, 280);
  EXPECT_FLOAT_EQ(small.frame_max.y - small.frame_min.y, 280);
  EXPECT_FLOAT_EQ(small.row_width, 232);
  EXPECT_FLOAT_EQ(small.button_width, 112);
}

TEST(NewProjectScreen, DashesBeginWithADashAndEndCut) {
  const auto dashes = dash_segments({0, 0}, {30, 0}, 8, 6);
  ASSERT_EQ(dashes.size(), 3u);
  EXPECT_FLOAT_EQ(dashes[0].first.x, 0);
  EXPECT_FLOAT_EQ(dashes[0].second.x, 8);
  EXPECT_FLOAT_EQ(dashes[1].first.x, 14);
  EXPECT_FLOAT_EQ(dashes[2].first.x, 28);
  EXPECT_FLOAT_EQ(dashes[2].second.x, 30);
  const auto up = dash_segments({0, 20}, {0, 0}, 8, 6);  // the left edge runs upwards
  ASSERT_EQ(up.size(), 2u);
  EXPECT_FLOAT_EQ(up[0].first.y, 20);
  EXPECT_FLOAT_EQ(up[0].second.y, 12);
  EXPECT_TRUE(dash_segments({1, 1}, {1, 1}, 8, 6).empty());
}

TEST(NewProjectScreen, LinkHints) {
  EXPECT_FALSE(loom_link_hint("").error);
  EXPECT_FALSE(loom_link_hint("   ").error);
  EXPECT_TRUE(loom_link_hint("https://example.com/share/abc").error);
  EXPECT_EQ(loom_link_hint("not a link").text, "That is not a Loom video link. Copy it from Share in Loom.");
  EXPECT_FALSE(loom_link_hint(kLink).error);
  EXPECT_EQ(loom_link_hint("").text, "Public Loom videos only. Their camera bubble stays in the picture.");
}

// Typing a link does not submit it; Enter as the field loses the focus does,
// with the spaces around a pasted link gone, and the field is emptied.
TEST(NewProjectScreen, EnterSubmitsTheTrimmedLink) {
  Gui gui;
  app::App app;
  app::testing::FakeAppHost host;
  app::FrameInput input;
  app::Frame frame{input, host};
  app::NewProjectAnswer answer;
  const auto screen = [&] { answer = draw_new_project_screen(app, frame); };
  const NewProjectLayout l = new_project_layout({0, 0}, {1280, 800});
  gui.driver.frame(screen);
  gui.driver.click({l.field_at.x + 20, l.field_at.y + 18}, screen);
  gui.driver.io().AddInputCharactersUTF8((std::string("  ") + kLink + "  ").c_str());
  gui.driver.frame(screen);
  gui.driver.frame(screen);
  EXPECT_TRUE(std::holds_alternative<app::new_project_answer::None>(answer)) << "typing alone submits nothing";
  const std::string* typed = ui::find_memory<std::string>(ImHashStr("kestrova-new-project-link"));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(*typed, std::string("  ") + kLink + "  ");
  gui.press(kEnterKey, screen);
  const auto* import = std::get_if<app::new_project_answer::Import>(&answer);
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->link, kLink);
  gui.driver.frame(screen);
  EXPECT_TRUE(std::holds_alternative<app::new_project_answer::None>(answer)) << "the stored link was emptied";

  // An invalid link: Enter and "Import" do nothing.
  gui.driver.click({l.field_at.x + 20, l.field_at.y + 18}, screen);
  gui.driver.io().AddInputCharactersUTF8("https://example.com/share/abc");
  gui.driver.frame(screen);
  gui.press(kEnterKey, screen);
  EXPECT_TRUE(std::holds_alternative<app::new_project_answer::None>(answer));
  gui.driver.click({l.import_at.x + 48, l.import_at.y + 18}, screen);
  EXPECT_TRUE(std::holds_alternative<app::new_project_answer::None>(answer));

  // The two buttons.
  gui.driver.click({l.choose_at.x + 20, l.choose_at.y + 18}, screen);
  EXPECT_TRUE(std::holds_alternative<app::new_project_answer::Choose>(answer));
  gui.driver.click({l.back_at.x + 20, l.back_at.y + 18}, screen);
  EXPECT_TRUE(std::holds_alternative<app::new_project_answer::Back>(answer));
}

TEST(DropPromptPainting, FillOutlineAndWrap) {
  const ui::Rgba8 fill = drop_prompt_fill({200, 100, 51, 255});
  EXPECT_EQ(fill, (ui::Rgba8{164, 82, 42, 209}));
  EXPECT_FLOAT_EQ(drop_prompt_wrap_width(1280), 1216);
  EXPECT_FLOAT_EQ(drop_prompt_wrap_width(100), 80);

  Gui gui;
  app::App app;
  app::testing::FakeAppHost host;
  app::FrameInput input;
  app::Frame frame{input, host};
  gui.driver.frame([&] { paint_drop_prompt(app, frame, {"Drop to open the project", 16}); });
  const ui::Palette palette = ui::current_palette();
  EXPECT_GT(gui.driver.count_colour(ui::to_imgui_u32(drop_prompt_fill(palette[ui::kWindowBackground]))), 0);
  const ImU32 accent = ui::to_imgui_u32(palette[ui::kAccent]);
  float min_x = 1e9f;
  float max_x = -1e9f;
  for (const ImDrawVert& v : gui.driver.vertices()) {
    if (v.col != accent) continue;
    min_x = std::min(min_x, v.pos.x);
    max_x = std::max(max_x, v.pos.x);
  }
  EXPECT_NEAR(min_x, 10, 2) << "the outline is inset 10 points";
  EXPECT_NEAR(max_x, 1280 - 10, 2);
}

}  // namespace
}  // namespace kr::studio
