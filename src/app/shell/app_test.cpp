#include "app/shell/app.hpp"

#include <chrono>
#include <fstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "fixtures/recording_folder.hpp"
#include "platform/paths.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/package/package_files.hpp"
#include "recording/recover_recording.hpp"
#include "session/package_create.hpp"
#include "session/package_preview.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/recorder/hud_frame.hpp"
#include "app/testing/fake_recorder.hpp"
#include "app/editor/editor_state.hpp"
#include "app/services/recordings_folder.hpp"
#include "app/services/file_pickers.hpp"
#include "app/services/clock.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using testing::AppFixture;
using testing::open_test_session;

std::vector<std::string> full_window_commands() {
  return {"decorations on", "level normal",           "resizable on", "inner size 1440x900",
          "outer position 240x80", "focus"};
}

FrameInput with_monitor() {
  FrameInput input;
  input.monitor_size = PointSize{1920, 1080};
  return input;
}

// A picker draw hook that gives `action` once.
void picker_gives(AppFixture& f, PickerAction action) {
  auto pending = std::make_shared<std::optional<PickerAction>>(std::move(action));
  f.app->hooks.draw_picker = [pending](App&, Frame&, PickerState&) -> PickerAction {
    if (!*pending) return picker_action::None{};
    PickerAction given = std::move(**pending);
    pending->reset();
    return given;
  };
}

TEST(AppCreation, StartsOnAFreshPickerWithTheFirstArgumentOnly) {
  kr::test::TempFolder temp("kr-app-argv");
  const std::string folder = temp.path().string();
  AppFixture f({"kestrova", folder.c_str(), "second.kestrova"});
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_EQ(f.capture_refreshes, 1);
  EXPECT_EQ(f.app->pending_open, temp.path());
  EXPECT_FALSE(f.app->permissions_window);
  EXPECT_EQ(f.app->picker_height, 82);
  EXPECT_FALSE(f.app->full_window);
  ASSERT_EQ(f.applied.size(), 1u);
  EXPECT_EQ(f.applied[0], Appearance::Kestrova);

  EXPECT_FALSE(f.app->error_message);

  // A later argument is never looked at, and a first one that is there but
  // cannot be opened says what the program opens.
  const std::string notes = (temp.path() / "notes.txt").string();
  { std::ofstream(notes) << "notes"; }
  f.recreate({"kestrova", notes.c_str(), folder.c_str()});
  EXPECT_FALSE(f.app->pending_open);
  EXPECT_EQ(f.app->error_message, "Kestrova cannot open “notes.txt”. It opens Kestrova and Ruzadevoridi projects, "
                                  "recordings, and videos in MP4, MOV or M4V.");
  f.recreate({"kestrova", "Nothing Here.kestrova"});
  EXPECT_EQ(f.app->pending_open, fs::path("Nothing Here.kestrova"));
  EXPECT_FALSE(f.app->error_message);
}

// A prefs.json that does not read: the start keeps what of it reads (the
// recent projects first of all), keeps a copy, and writes nothing over it
// until the user changes something.
TEST(AppCreation, AnUnreadablePrefsFileKeepsItsRecentListAndIsNeverOverwrittenUnasked) {
  AppFixture f;
  const fs::path file = *prefs_path();
  const std::string corrupt = R"({"recent": ["/p/A.kestrova", "/p/B.kestrova"], "appearance": "neon", "check_updat)";
  ASSERT_TRUE(core::atomic_write(file, corrupt));
  f.update_checks = 0;
  f.recreate();
  EXPECT_EQ(f.update_checks, 1);  // the daily check still runs
  EXPECT_EQ(f.app->prefs.recent, (std::vector<fs::path>{"/p/A.kestrova", "/p/B.kestrova"}));
  EXPECT_EQ(*core::read_file(file), corrupt);
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().native().starts_with("prefs.json.bad-")) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(*core::read_file(copies[0]), corrupt);

  // Another start: the same bytes are not copied again.
  f.recreate();
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    count += entry.path().filename().native().starts_with("prefs.json.bad-");
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(*core::read_file(file), corrupt);

  // A change of the user's is saved, over the unreadable file; the copy stays.
  note_recent_project(f.app->prefs, "/p/C.kestrova");
  EXPECT_EQ(load_prefs().recent, (std::vector<fs::path>{"/p/C.kestrova", "/p/A.kestrova", "/p/B.kestrova"}));
  EXPECT_EQ(*core::read_file(copies[0]), corrupt);
}

TEST(AppCreation, DailyUpdateCheckFollowsTheSavedTime) {
  AppFixture f;
  // The first start has no last check: one check, and its time is saved.
  EXPECT_EQ(f.update_checks, 1);
  const Prefs saved = load_prefs();
  ASSERT_TRUE(saved.last_update_check);
  const std::uint64_t now = unix_seconds_now();
  EXPECT_LE(now - *saved.last_update_check, 5u);

  struct Case {
    std::uint64_t seconds_ago;
    bool check;
  };
  // Not yet due: a minute short of a day, so that the seconds passing while
  // the App starts on a busy machine cannot make it a day.
  for (const Case c : {Case{86340, false}, Case{86400, true}}) {
    Prefs prefs;
    prefs.last_update_check = unix_seconds_now() - c.seconds_ago;
    save_prefs(prefs);
    f.update_checks = 0;
    f.recreate();
    EXPECT_EQ(f.update_checks, c.check ? 1 : 0) << c.seconds_ago;
    const Prefs after = load_prefs();
    if (c.check) {
      EXPECT_GT(*after.last_update_check, *prefs.last_update_check);
    } else {
      EXPECT_EQ(after.last_update_check, prefs.last_update_check);
    }
  }

  // Update checks off: none, even with a fake version, and the file stays.
  Prefs off;
  off.check_updates = false;
  save_prefs(off);
  const std::string before = *core::read_file(*prefs_path());
  kr::test::ScopedEnv fake("KR_FAKE_VERSION", "9.9.9");
  f.update_checks = 0;
  f.recreate();
  EXPECT_EQ(f.update_checks, 0);
  EXPECT_EQ(*core::read_file(*prefs_path()), before);
}

TEST(AppCreation, PermissionsWindowWithAnEmptyVariable) {
  AppFixture f;
  {
    kr::test::ScopedEnv empty("KR_SHOW_PERMISSIONS", "");
    f.recreate();
    ASSERT_TRUE(f.app->permissions_window);
    EXPECT_EQ(f.app->permissions_window->height, 500);
    EXPECT_EQ(f.app->permissions_window->states[0], PermissionState::Granted);
  }
  kr::test::ScopedEnv denied("KR_SHOW_PERMISSIONS", "denied");
  f.recreate();
  ASSERT_TRUE(f.app->permissions_window);
  EXPECT_EQ(f.app->permissions_window->states[0], PermissionState::Denied);
  EXPECT_EQ(f.app->permissions_window->states[1], PermissionState::Denied);
  EXPECT_EQ(f.app->permissions_window->states[2], PermissionState::NotDetermined);

  // Closing it refreshes the picker's capture sources.
  f.app->hooks.permissions_window = [](App& app, Frame&) { app.permissions_window->closed = true; };
  const int refreshes = f.capture_refreshes;
  f.frame();
  EXPECT_FALSE(f.app->permissions_window);
  EXPECT_EQ(f.capture_refreshes, refreshes + 1);
}

// Takes that never became projects, one cut short by a kill and one left
// complete (the window closed while it recorded), are recovered and made
// projects at the next start: listed in Recent projects, the picker's notice
// says so and offers the last one made, and the next start finds nothing
// more to do.
TEST(AppCreation, TakesThatNeverBecameProjectsAreProjectsAtTheNextStart) {
  AppFixture f;
  ASSERT_NE(f.app->picker(), nullptr);
  EXPECT_FALSE(f.app->picker()->notice);
  const fs::path cut = recordings_dir() / "Display 2026-12-27 04.40.00";
  const fs::path whole = recordings_dir() / "Window 2026-12-27 05.00.00";
  ASSERT_TRUE(kr::test::make_recording_folder(cut, {.session_ms = {2000, 4000}, .preset = "ultrafast"}));
  ASSERT_TRUE(kr::test::cut_recording_short(cut));
  ASSERT_TRUE(kr::test::make_recording_folder(whole, {.session_ms = {2000}, .preset = "ultrafast"}));

  f.recreate();
  ASSERT_TRUE(f.app->picker()->notice);
  EXPECT_EQ(f.app->picker()->notice->text,
            "The recording \"Display 2026-12-27 04.40.00\" was cut short; it has been recovered with the 4.0 s it "
            "holds. It is now a project. The recording \"Window 2026-12-27 05.00.00\" was never made a project. It "
            "is now a project.");
  ASSERT_EQ(f.app->prefs.recent.size(), 2u);
  EXPECT_EQ(f.app->picker()->notice->open, f.app->prefs.recent.front());
  EXPECT_EQ(load_prefs().recent, f.app->prefs.recent);
  for (const fs::path& package : f.app->prefs.recent) {
    EXPECT_TRUE(project::is_project_package(package)) << package;
    EXPECT_EQ(package.parent_path(), session::projects_dir()) << package;
    EXPECT_TRUE(recording::recording_complete(package / "recording")) << package;
  }
  EXPECT_EQ(f.app->prefs.recent.front().filename().string().rfind("Window", 0), 0u);
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_FALSE(fs::exists(whole));

  f.recreate();
  EXPECT_FALSE(f.app->picker()->notice);
  EXPECT_EQ(f.app->prefs.recent.size(), 2u);
}

// Started without HOME, the program keeps its data in the home of the
// user's passwd entry: a take cut short by a kill is recovered from there at
// the next start, and no start leaves a stand-in folder behind.
TEST(AppCreation, WithoutHomeAKilledTakeIsRecoveredAtTheNextStart) {
  AppFixture f;
  kr::test::TempFolder temporary;
  kr::test::ScopedEnv tmpdir("TMPDIR", temporary.path().string());
  kr::test::ScopedEnv home("HOME", std::nullopt), data("XDG_DATA_HOME", std::nullopt),
      config("XDG_CONFIG_HOME", std::nullopt), cache("XDG_CACHE_HOME", std::nullopt);
  const fs::path own = f.folder.path() / "pw";
  kr::test::ScopedPasswdHome entry(own);
  ASSERT_TRUE(platform::fill_home_from_passwd());
  EXPECT_EQ(recordings_dir(), own / ".local/share/kestrova/Recordings");

  f.recreate();
  EXPECT_FALSE(f.app->picker()->notice);
  const fs::path cut = recordings_dir() / "Display 2026-12-27 04.40.00";
  ASSERT_TRUE(kr::test::make_recording_folder(cut, {.session_ms = {2000, 4000}, .preset = "ultrafast"}));
  ASSERT_TRUE(kr::test::cut_recording_short(cut));

  f.recreate();
  ASSERT_TRUE(f.app->picker()->notice);
  EXPECT_TRUE(f.app->picker()->notice->text.starts_with("The recording \"Display 2026-12-27 04.40.00\" was cut short"))
      << f.app->picker()->notice->text;
  ASSERT_EQ(f.app->prefs.recent.size(), 1u);
  EXPECT_EQ(f.app->prefs.recent.front().parent_path(), own / "Documents" / "Kestrova Projects");
  EXPECT_FALSE(fs::exists(cut));

  f.recreate();
  EXPECT_FALSE(f.app->picker()->notice);
  EXPECT_EQ(f.app->prefs.recent.size(), 1u) << "the settings are in the same place at every start";
  for (const auto& entry : fs::directory_iterator(temporary.path()))
    EXPECT_FALSE(platform::is_stand_in_folder_name(entry.path().filename().string(), "recordings"))
        << "no start leaves a stand-in folder: " << entry.path();
}

TEST(AppFrame, FirstPickerFrameSizesTheBarAndFollowsItsHeight) {
  AppFixture f;
  f.frame(with_monitor());
  EXPECT_EQ(f.host.command_texts(), (std::vector<std::string>{"inner size 1200x82", "outer position 360x902"}));
  f.host.clear_requests();
  f.frame(with_monitor());
  EXPECT_TRUE(f.host.commands.empty());

  const auto wants_90 = [](App&, Frame&, PickerState& picker) -> PickerAction {
    picker.desired_height = 90;
    return picker_action::None{};
  };
  f.app->hooks.draw_picker = wants_90;
  f.frame();
  EXPECT_EQ(f.app->picker_height, 90);
  EXPECT_EQ(f.host.command_texts(), (std::vector<std::string>{"inner size 1200x90"}));

  // With a shaped native window the bar is 600 high and stays so.
  f.native_window = NativeWindow{42};
  f.recreate();
  f.host.clear_requests();
  f.frame();
  EXPECT_EQ(f.host.command_texts(), (std::vector<std::string>{"inner size 1200x600"}));
  f.app->hooks.draw_picker = wants_90;
  f.host.clear_requests();
  f.frame();
  EXPECT_EQ(f.app->picker_height, 90);
  EXPECT_TRUE(f.host.commands.empty());
}

TEST(AppTransitions, PickerActionsChangeTheScreen) {
  AppFixture f;
  f.frame();

  // Picker -> Recording.
  picker_gives(f, picker_action::RecordNow{});
  f.host.clear_requests();
  f.frame();
  EXPECT_EQ(f.screen(), "recording");
  EXPECT_EQ(f.host.command_texts(), (std::vector<std::string>{"inner size 520x110"}));

  // Recording -> Picker on a failure, with its message in the same frame.
  f.app->hooks.draw_recording = [](App&, Frame&, RecorderScreen&) -> HudOutcome {
    return hud_outcome::BackToPicker{"the display went away"};
  };
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_EQ(f.app->error_message, "the display went away");

  // Picker -> NewProject, in the full window titled "New project".
  picker_gives(f, picker_action::NewProject{});
  f.host.clear_requests();
  f.frame(with_monitor());
  EXPECT_EQ(f.screen(), "new project");
  auto expected = full_window_commands();
  expected.push_back("title \"New project\"");
  EXPECT_EQ(f.host.command_texts(), expected);
  EXPECT_EQ(f.app->repaint_countdown, 3);

  // NewProject -> Picker through its way back.
  f.app->hooks.draw_new_project = [](App&, Frame&) -> NewProjectAnswer { return new_project_answer::Back{}; };
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_FALSE(f.app->full_window);

  // Picker -> Loading from a recent project.
  picker_gives(f, picker_action::OpenPath{f.folder / "Recent.kestrova"});
  f.frame();
  EXPECT_EQ(f.screen(), "loading");
  ASSERT_EQ(f.jobs.started.size(), 1u);
  EXPECT_EQ(f.jobs.started[0].path, f.folder / "Recent.kestrova");
}

// Delete goes back to the picker at once while the deleted take still
// stops, and a recording started from the picker meanwhile starts its take
// only once the deleted one has stopped. The App holds the stopping take in
// between, and dropping it waits for the stop.
TEST(AppTransitions, ARecordingAfterADeleteStartsOnceTheDeletedTakeHasStopped) {
  // Before the App, which waits for its stopping take as it goes.
  testing::FakeRecorder fake;
  fake.hold_cancels();
  AppFixture f;
  f.frame();
  const RecorderOps ops = fake.ops();
  HudInput input;
  std::vector<HudView> views;
  f.app->hooks.draw_recording = [&](App&, Frame&, RecorderScreen& screen) -> HudOutcome {
    const HudClock clock;
    if (auto early = begin_hud_frame(screen, clock, ops)) return *early;
    views.push_back(hud_view(screen, clock, ops));
    return act_on_hud_input(screen, std::exchange(input, {}), clock, ops);
  };
  const auto frames_until = [&](const auto& done) {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      f.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  // The take runs (it begins on a thread of its own).
  const auto running = [&](int starts) {
    const auto* recording = std::get_if<RecordingScreen>(&f.app->screen);
    return fake.starts == starts && recording && std::holds_alternative<hud_phase::Running>(recording->state.phase);
  };
  RecordRequest request;
  request.countdown_ms = 0;
  picker_gives(f, picker_action::RecordNow{request});
  ASSERT_TRUE(frames_until([&] { return running(1); }));

  input.discard = true;
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  ASSERT_TRUE(fake.wait_until_cancels_begun(1));
  EXPECT_TRUE(f.app->last_take);

  picker_gives(f, picker_action::RecordNow{request});
  f.frame();
  ASSERT_EQ(f.screen(), "recording");
  EXPECT_FALSE(f.app->last_take);
  views.clear();
  for (int frame = 0; frame < 3 * kFramesBeforeStart; ++frame) f.frame();
  ASSERT_FALSE(views.empty());
  EXPECT_EQ(views.back().countdown_text, kStoppingLastTakeText);
  EXPECT_EQ(fake.starts.load(), 1) << "a take started while the deleted one still held its devices";

  fake.release_cancels();
  ASSERT_TRUE(frames_until([&] { return running(2); }));
  EXPECT_EQ(fake.starts_while_cancelling.load(), 0);
  EXPECT_EQ(fake.cancels.load(), 1);

  // Deleted again and left at once: the App waits for the stop as it goes.
  fake.hold_cancels();
  input.discard = true;
  f.frame();
  ASSERT_TRUE(fake.wait_until_cancels_begun(2));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fake.release_cancels();
  });
  f.app.reset();
  EXPECT_EQ(fake.cancels.load(), 2);
  release.join();
}

TEST(AppTransitions, PickerSettingsAndDialogs) {
  AppFixture f;
  f.frame();
  picker_gives(f, picker_action::SetAppearance{Appearance::OsakaJade});
  f.frame();
  EXPECT_EQ(load_prefs().appearance, Appearance::OsakaJade);
  EXPECT_EQ(f.applied.back(), Appearance::OsakaJade);

  picker_gives(f, picker_action::SetCheckUpdates{false});
  f.frame();
  EXPECT_FALSE(load_prefs().check_updates);

  f.update_checks = 0;
  picker_gives(f, picker_action::CheckUpdatesNow{});
  f.frame();
  EXPECT_EQ(f.update_checks, 1);

  // A cancelled folder dialog changes nothing; a chosen folder opens.
  picker_gives(f, picker_action::OpenProject{});
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_FALSE(f.app->error_message);
  f.chosen_folder = f.folder / "Chosen.kestrova";
  picker_gives(f, picker_action::OpenProject{});
  f.frame();
  EXPECT_EQ(f.screen(), "loading");
  EXPECT_EQ(f.jobs.started.at(0).path, f.folder / "Chosen.kestrova");

  // A desktop without a dialog program says so, and what to install.
  AppFixture none;
  none.frame();
  none.app->services.pick_project_folder = []() -> Result<std::optional<fs::path>> {
    return fail_with(std::string(platform::kNoDialogProgram));
  };
  picker_gives(none, picker_action::OpenProject{});
  none.frame();
  EXPECT_EQ(none.screen(), "picker");
  EXPECT_EQ(none.app->error_message, std::string(platform::kNoDialogProgram));

  // The card's trash goes to its hook with the path.
  AppFixture g;
  std::optional<fs::path> trashed;
  g.app->hooks.trash_recent_project = [&](App&, Frame&, const fs::path& path) { trashed = path; };
  picker_gives(g, picker_action::MoveToTrash{"/p/Old.kestrova"});
  g.frame();
  EXPECT_EQ(trashed, fs::path("/p/Old.kestrova"));
}

TEST(AppTransitions, ADropBeatsTheCommandLineInOneFrame) {
  kr::test::TempFolder temp("kr-app-drop");
  const std::string first = (temp.path() / "First.kestrova").string();
  AppFixture f({"kestrova", first.c_str()});
  f.app->hooks.files = [](App& app, Frame& frame) {
    for (const auto& path : frame.input.dropped_files) request_open(app, frame, path, "drop");
  };
  FrameInput input;
  input.dropped_files = {temp.path() / "Dropped.kestrova"};
  f.frame(input);
  ASSERT_EQ(f.jobs.started.size(), 1u);
  EXPECT_EQ(f.jobs.started[0].path, temp.path() / "Dropped.kestrova");
  EXPECT_EQ(f.app->loading()->source, temp.path() / "Dropped.kestrova");
}

TEST(AppTransitions, AnOpenRequestDuringARecordingChangesNothing) {
  AppFixture f;
  f.frame();
  picker_gives(f, picker_action::RecordNow{});
  f.frame();
  ASSERT_EQ(f.screen(), "recording");
  // A drop, and a step that writes the request without asking.
  f.app->hooks.files = [&](App& app, Frame& frame) {
    request_open(app, frame, f.folder / "Dropped.kestrova", "drop");
    EXPECT_FALSE(frame.open_request);
  };
  f.frame();
  f.app->hooks.files = nullptr;
  f.app->hooks.tray = [&](App&, Frame& frame) { frame.open_request = f.folder / "Tray.kestrova"; };
  f.frame();
  EXPECT_EQ(f.screen(), "recording");
  EXPECT_TRUE(f.jobs.started.empty());
}

TEST(AppTransitions, AFinishedRecordingOpensAsFresh) {
  AppFixture f;
  f.frame();
  picker_gives(f, picker_action::RecordNow{});
  f.frame();
  const fs::path package = f.folder / "Display.kestrova";
  f.app->hooks.draw_recording = [&](App&, Frame&, RecorderScreen&) -> HudOutcome {
    return hud_outcome::OpenPackage{package, std::nullopt};
  };
  f.frame();
  EXPECT_EQ(f.screen(), "loading");
  EXPECT_EQ(f.app->fresh_recording, package);
  f.jobs.answer(0, open_test_session(f.folder.path(), "Display"));
  f.frame();
  ASSERT_NE(f.app->editor(), nullptr);
  EXPECT_TRUE(f.app->editor()->fresh_recording);
  EXPECT_FALSE(f.app->fresh_recording);

  // Leaving a fresh recording asks whether it stays instead of leaving.
  f.app->hooks.draw_editor = [](App&, Frame&, EditorState&) { return true; };
  f.frame();
  EXPECT_EQ(f.screen(), "editor");
  EXPECT_EQ(f.app->keep_recording_prompt, KeepRecordingPrompt::Requested);

  // Another project opened afterwards is not fresh.
  f.app->hooks.draw_editor = nullptr;
  f.app->pending_open = f.folder / "Other.kestrova";
  f.frame();
  f.jobs.answer(1, open_test_session(f.folder.path(), "Other"));
  f.frame();
  ASSERT_NE(f.app->editor(), nullptr);
  EXPECT_FALSE(f.app->editor()->fresh_recording);
}

TEST(AppTransitions, LeavingTheEditorSavesAndTheTrayReturnsToThePicker) {
  AppFixture f;
  f.frame();
  EditorState& editor = f.open_in_editor("Left");
  editor.dirty = true;
  int saves = 0;
  f.app->services.save_editor = [&](EditorState&) { ++saves; };
  f.app->hooks.draw_editor = [](App&, Frame&, EditorState&) { return true; };
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(f.app->full_window);

  // A step such as the tray's "New Recording…" leaves a loading screen: its
  // job is cancelled and its answer goes to nobody.
  f.app->pending_open = f.folder / "Slow.kestrova";
  f.frame();
  ASSERT_EQ(f.screen(), "loading");
  bool leave = true;
  f.app->hooks.tray = [&](App& app, Frame& frame) {
    if (std::exchange(leave, false)) go_to_picker(app, frame);
  };
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_TRUE(f.jobs.started.back().progress.cancel.is_cancelled());
  f.jobs.answer(f.jobs.started.size() - 1, OpenOutcome(tl::unexpect, JobError::message("late")));
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_FALSE(f.app->error_message);
}

TEST(AppClose, ClosingFromThePickerEndsTheRun) {
  AppFixture f;
  f.frame();
  f.frame_with_close();
  EXPECT_TRUE(f.host.closed);
  EXPECT_FALSE(f.host.close_cancelled);
}

TEST(AppClose, ClosingFromTheEditorReturnsToThePicker) {
  AppFixture f;
  f.frame();
  f.open_in_editor("Saved");
  f.host.clear_requests();
  f.frame_with_close();
  EXPECT_TRUE(f.host.close_cancelled);
  EXPECT_FALSE(f.host.closed);
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_FALSE(f.app->full_window);
  EXPECT_EQ(f.host.command_texts(),
            (std::vector<std::string>{"decorations off", "resizable off", "level always on top", "title \"Kestrova\"",
                                      "inner size 1200x82", "inner size 1200x82"}));
}

TEST(AppClose, ARecordingBeingFinishedIsNotClosedAndItsMessageComesWithThePackage) {
  AppFixture f;
  f.frame();
  picker_gives(f, picker_action::RecordNow{});
  f.frame();
  ASSERT_EQ(f.screen(), "recording");
  auto [sender, receiver] = core::make_reply<FinishedRecording>();
  std::get<RecordingScreen>(f.app->screen).state.phase = hud_phase::Finishing{std::move(receiver)};
  f.host.clear_requests();
  f.frame_with_close();
  EXPECT_TRUE(f.host.close_cancelled);
  EXPECT_FALSE(f.host.closed);
  EXPECT_EQ(f.screen(), "recording");

  const fs::path package = f.folder / "Display.kestrova";
  f.app->hooks.draw_recording = [&](App&, Frame&, RecorderScreen&) -> HudOutcome {
    return hud_outcome::OpenPackage{package, "Finishing the recording failed: capture: ffmpeg ended"};
  };
  f.frame();
  EXPECT_EQ(f.screen(), "loading");
  EXPECT_EQ(f.app->error_message, "Finishing the recording failed: capture: ffmpeg ended");

  // Counting down or recording, a close ends the run at once.
  AppFixture counting;
  counting.frame();
  picker_gives(counting, picker_action::RecordNow{});
  counting.frame();
  counting.frame_with_close();
  EXPECT_TRUE(counting.host.closed);
}

TEST(AppClose, ClosingWhileRecordingFinishesTheTakeInsteadOfQuitting) {
  AppFixture f;
  f.frame();
  picker_gives(f, picker_action::RecordNow{});
  f.frame();
  ASSERT_EQ(f.screen(), "recording");
  std::get<RecordingScreen>(f.app->screen).state.phase = hud_phase::Running{};
  f.host.clear_requests();
  f.frame_with_close();
  EXPECT_TRUE(f.host.close_cancelled);
  EXPECT_FALSE(f.host.closed);
  EXPECT_EQ(f.screen(), "recording");
  // The recording screen's next frame finishes it as the finish button does.
  EXPECT_TRUE(std::get<RecordingScreen>(f.app->screen).state.finish_asked);
}

TEST(AppClose, AnEditorDialogKeepsTheWindowAndTheEditor) {
  AppFixture f;
  f.frame();
  EditorState& editor = f.open_in_editor("Busy");
  editor.blocking_dialog_open = true;
  f.frame_with_close();
  EXPECT_TRUE(f.host.close_cancelled);
  EXPECT_FALSE(f.host.closed);
  EXPECT_EQ(f.screen(), "editor");
  EXPECT_EQ(f.app->keep_recording_prompt, KeepRecordingPrompt::None);
}

TEST(AppClose, TrayQuitAndTheUpdaterCloseTheEditorWindow) {
  AppFixture f;
  f.frame();
  EditorState& editor = f.open_in_editor("Edited");
  editor.dirty = true;
  int saves = 0;
  f.app->services.save_editor = [&](EditorState& state) {
    ++saves;
    state.dirty = false;
  };
  // The tray's Quit: the window closes although the editor shows, and the
  // exit hook saves the edit.
  f.app->hooks.tray = [](App& app, Frame& frame) {
    app.quitting = true;
    frame.host.close_window();
  };
  f.frame_with_close();
  EXPECT_TRUE(f.host.closed);
  EXPECT_FALSE(f.host.close_cancelled);
  f.app->on_exit();
  EXPECT_EQ(saves, 1);

  // The updater's quit flag: read once, closes the window.
  AppFixture g;
  g.frame();
  g.open_in_editor("Updating");
  g.updater->request_quit();
  g.frame();
  EXPECT_TRUE(g.app->quitting);
  EXPECT_TRUE(g.host.closed);
  EXPECT_FALSE(g.updater->take_quit_requested());
}

// SIGTERM or SIGINT: the window closes from every screen, even the editor
// with one of its dialogs open, and the exit hook saves the open project.
TEST(AppClose, ARequestToEndClosesEveryScreenAndSavesTheProject) {
  FrameInput end;
  end.end_requested = true;
  {
    AppFixture f;
    f.frame();
    f.frame(end);
    EXPECT_TRUE(f.host.closed) << "picker";
  }
  AppFixture f;
  f.frame();
  EditorState& editor = f.open_in_editor("Edited");
  editor.dirty = true;
  editor.blocking_dialog_open = true;
  int saves = 0;
  f.app->services.save_editor = [&](EditorState& state) {
    ++saves;
    state.dirty = false;
  };
  f.frame(end);
  EXPECT_TRUE(f.host.closed);
  EXPECT_FALSE(f.host.close_cancelled);
  EXPECT_EQ(f.screen(), "editor") << "not back to the bar";
  EXPECT_EQ(f.app->keep_recording_prompt, KeepRecordingPrompt::None);
  f.app->on_exit();
  EXPECT_EQ(saves, 1);
}

TEST(AppStartNew, TheVariableStandsForNewOnce) {
  AppFixture f;
  kr::test::ScopedEnv start_new("KR_START_NEW", "");
  f.frame();
  EXPECT_EQ(f.screen(), "new project");
  EXPECT_TRUE(f.app->start_new_checked);
  f.app->hooks.draw_new_project = [](App&, Frame&) -> NewProjectAnswer { return new_project_answer::Back{}; };
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  f.frame();
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
}

TEST(AppNewProject, LinksAndChosenVideosBecomeTheOpenRequest) {
  AppFixture f;
  picker_gives(f, picker_action::NewProject{});
  f.frame();
  ASSERT_EQ(f.screen(), "new project");
  // A cancelled video dialog leaves the screen as it was.
  f.app->hooks.draw_new_project = [](App&, Frame&) -> NewProjectAnswer { return new_project_answer::Choose{}; };
  f.frame();
  EXPECT_EQ(f.screen(), "new project");
  f.app->services.pick_video_file = []() -> Result<std::optional<fs::path>> {
    return fail_with(std::string(platform::kNoDialogProgram));
  };
  f.frame();
  EXPECT_EQ(f.app->error_message, std::string(platform::kNoDialogProgram)) << "no dialog program";
  f.app->error_message.reset();
  f.app->services.pick_video_file = [&f] { return f.chosen_video; };
  f.chosen_video = f.folder / "Clip.mp4";
  f.frame();
  EXPECT_EQ(f.screen(), "loading");
  EXPECT_EQ(f.jobs.started.at(0).path, f.folder / "Clip.mp4");

  AppFixture g;
  picker_gives(g, picker_action::NewProject{});
  g.frame();
  g.app->hooks.draw_new_project = [](App&, Frame&) -> NewProjectAnswer {
    return new_project_answer::Import{"https://www.loom.com/share/abc"};
  };
  g.frame();
  EXPECT_EQ(g.jobs.started.at(0).path, fs::path("https://www.loom.com/share/abc"));
}

// The whole road with the real open job: a package on the command line opens
// in the editor, in the full window, and heads the saved recent list.
TEST(AppRun, ACommandLinePackageOpensInTheEditor) {
  session::testing::SessionFolder packages;
  const fs::path package =
      session::testing::write_package(packages / "Demo.kestrova", testing::small_recording());
  const std::string argument = package.string();
  AppFixture f({"kestrova", argument.c_str()}, /*scripted_jobs=*/false);
  f.frame(with_monitor());
  EXPECT_EQ(f.screen(), "loading");
  auto expected = std::vector<std::string>{"inner size 1200x82", "outer position 360x902"};
  for (const auto& command : full_window_commands()) expected.push_back(command);
  expected.push_back("title \"\"");
  EXPECT_EQ(f.host.command_texts(), expected);
  EXPECT_GE(f.host.repaints, 1);

  for (int i = 0; i < 1500 && f.screen() == "loading"; ++i) {
    std::this_thread::sleep_for(20ms);
    f.frame(with_monitor());
  }
  ASSERT_EQ(f.screen(), "editor") << f.app->error_message.value_or("");
  EXPECT_EQ(f.app->editor()->package_path(), package);
  EXPECT_EQ(f.app->editor()->session.preview_width, 1440u);
  EXPECT_EQ(load_prefs().recent, std::vector<fs::path>{package});
  EXPECT_GE(f.host.background_repaints->load(), 1);
}

// The window modes' sizes and places, as the host receives them.
TEST(WindowModes, SizesAndPlaces) {
  struct Case {
    const char* name;
    std::optional<PointSize> monitor;
    bool full;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"full window, unknown monitor: 1920 x 1080 stands in",
       std::nullopt,
       true,
       {"decorations on", "level normal", "resizable on", "inner size 1440x900", "outer position 240x80", "focus"}},
      {"full window capped at 1440 x 900, 10 points above the centre",
       PointSize{2560, 1440},
       true,
       {"decorations on", "level normal", "resizable on", "inner size 1440x900", "outer position 560x260", "focus"}},
      {"full window on a small monitor: 40 and 80 points less",
       PointSize{1280, 720},
       true,
       {"decorations on", "level normal", "resizable on", "inner size 1240x640", "outer position 20x30", "focus"}},
      {"the bar 96 points above the bottom",
       PointSize{1920, 1080},
       false,
       {"decorations off", "resizable off", "level always on top", "title \"Kestrova\"", "inner size 1200x82",
        "outer position 360x902"}},
  };
  for (const Case& c : cases) {
    App app;
    app.full_window = !c.full;
    testing::FakeAppHost host;
    FrameInput input;
    input.monitor_size = c.monitor;
    Frame frame{input, host};
    set_window_mode(app, frame, c.full);
    EXPECT_EQ(host.command_texts(), c.expected) << c.name;
    EXPECT_EQ(app.full_window, c.full);
  }
}

}  // namespace
}  // namespace kr::app
