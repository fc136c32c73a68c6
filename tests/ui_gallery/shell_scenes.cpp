#include "ui_gallery/shell_scenes.hpp"

#include <memory>

#include "app/shell/app.hpp"
#include "studio/drop_prompt_paint.hpp"
#include "studio/error_dialog.hpp"
#include "studio/loading_card.hpp"
#include "studio/new_project_screen.hpp"
#include "studio/shell_paint.hpp"
#include "app/testing/fake_app_host.hpp"
#include "studio/trash_dialogs.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace kr::ui::gallery {
namespace {

using app::App;
using app::Frame;
using app::FrameInput;
using app::LoadingView;

// An App and a frame for the drawing functions (nothing of them is run).
struct Stage {
  App app;
  FrameInput input;
  app::testing::FakeAppHost host;
  Frame frame{input, host};
};

std::shared_ptr<Stage> stage_on(app::Screen screen, double now) {
  auto stage = std::make_shared<Stage>();
  stage->app.screen = std::move(screen);
  stage->host.time = now;
  return stage;
}

LoadingView video_import_at_half() {
  LoadingView view;
  view.show_card = true;
  view.fraction = 0.5;
  view.done = 30'000;
  view.total = 60'000;
  view.source = "/home/user/Videos/Product demo.mp4";
  view.video_like = true;
  view.started_seconds = 100;
  return view;
}

// A stand-in editor: its top bar with the two project buttons and a few
// panels, so that a dialog shows over something.
void stand_in_editor() {
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(screen->Pos);
  ImGui::SetNextWindowSize(screen->Size);
  ImGui::Begin("##stand-in-editor", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ui::icon_button(IconKind::Folder, 18, "Projects", studio::palette_u32(kAccent));
  ImGui::SameLine();
  ui::icon_button(IconKind::Trash, 18, "Move project to Trash", studio::palette_u32(kError));
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 at{screen->Pos.x + 16, screen->Pos.y + 56};
  painter->AddRectFilled(at, {at.x + screen->Size.x - 32, at.y + screen->Size.y * 0.55f},
                         studio::palette_u32(kSurface2), 10);
  painter->AddRectFilled({at.x, screen->Pos.y + screen->Size.y - 120},
                         {at.x + screen->Size.x - 32, screen->Pos.y + screen->Size.y - 16},
                         studio::palette_u32(kSurface1), 8);
  ImGui::End();
}

}  // namespace

std::vector<Scene> shell_scenes() {
  std::vector<Scene> scenes;
  {
    auto stage = stage_on(app::NewProjectScreen{}, 120);
    scenes.push_back({"import-card", 900, 600, [stage] {
                        studio::show_loading_screen(stage->app, stage->frame, video_import_at_half());
                      }});
  }
  {
    auto stage = stage_on(app::NewProjectScreen{}, 103);
    LoadingView view = video_import_at_half();
    view.cancelled = true;
    view.fraction = 0.25;
    view.done = 15'000;
    scenes.push_back({"import-card-cancelling", 900, 600,
                      [stage, view] { studio::show_loading_screen(stage->app, stage->frame, view); }});
  }
  {
    auto stage = stage_on(app::NewProjectScreen{}, 1);
    LoadingView view;
    view.source = "/home/user/Kestrova Projects/Demo.kestrova";
    view.spinner_text = "Opening Demo";
    scenes.push_back({"opening-spinner", 900, 600,
                      [stage, view] { studio::show_loading_screen(stage->app, stage->frame, view); }});
  }
  {
    auto stage = stage_on(app::NewProjectScreen{}, 1);
    scenes.push_back({"error-dialog", 900, 600, [stage] {
                        stand_in_editor();
                        studio::show_error_dialog(
                            stage->app, stage->frame,
                            "Could not open /home/user/Videos/broken.mp4:\nthe file has no video stream that can be "
                            "read, so no project could be made of it");
                      }});
  }
  {
    auto stage = stage_on(app::NewProjectScreen{}, 1);
    scenes.push_back({"keep-recording", 900, 600, [stage] {
                        stand_in_editor();
                        studio::keep_dialog(stage->app, stage->frame, "Recording 27 December at 07.02");
                      }});
  }
  {
    auto stage = stage_on(app::NewProjectScreen{}, 1);
    scenes.push_back({"trash-confirm", 900, 600, [stage] {
                        stand_in_editor();
                        studio::trash_dialog(stage->app, stage->frame, "Team \"weekly\" update");
                      }});
  }
  {
    auto stage = stage_on(app::NewProjectScreen{}, 1);
    scenes.push_back({"new-project", 700, 500,
                      [stage] { studio::draw_new_project_screen(stage->app, stage->frame); }});
  }
  {
    auto stage = stage_on(app::NewProjectScreen{}, 1);
    scenes.push_back({"drop-prompt", 700, 500, [stage] {
                        studio::draw_new_project_screen(stage->app, stage->frame);
                        studio::paint_drop_prompt(stage->app, stage->frame,
                                                  {"Drop the video to make a project", 16});
                      }});
  }
  return scenes;
}

}  // namespace kr::ui::gallery
