#include "app/frame/dropped_files.hpp"
#include "app/services/file_kinds.hpp"
#include "app/editor/my_voice_form.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "audio/wav_writer.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using test::write_text;

// One of each kind of thing a user drags onto the window.
class DropFiles {
 public:
  DropFiles() {
    for (const char* name : {"a.mp4", "b.mov", "song.mp3", "take.wav", "notes.txt"}) write_text(temp / name, "");
    for (const char* name : {"Pkg.kestrova", "Caps.KESTROVA", "Other.ruzadevoridi"}) {
      fs::create_directories(temp / name);
      write_text(temp / name / "project.json", "{}");
    }
    fs::create_directories(temp / "Empty.kestrova");
    fs::create_directories(temp / "Display 2026-12-27 04.40.00");
    write_text(temp / "Display 2026-12-27 04.40.00" / "metadata.json", "{}");
    fs::create_directory_symlink(temp / "Pkg.kestrova", temp / "Link.kestrova");
  }
  fs::path operator/(const char* name) const { return name[0] ? temp / name : fs::path(); }

  test::TempFolder temp;
};

std::vector<fs::path> paths(const DropFiles& files, std::initializer_list<const char*> names) {
  std::vector<fs::path> out;
  for (const char* name : names) out.push_back(files / name);
  return out;
}

constexpr DropPlace kPicker{false, false};
constexpr DropPlace kEditor{true, false};
constexpr DropPlace kVoiceForm{true, true};

TEST(DroppedFiles, RoutingByKindAndScreen) {
  DropFiles files;
  struct Case {
    DropPlace place;
    std::initializer_list<const char*> dropped;
    const char* open;    // "" for none
    const char* append;  // "" for none
    std::initializer_list<const char*> voice;
    std::initializer_list<const char*> refused = {};
  };
  const Case cases[] = {
      // The last file routed to a slot wins.
      {kPicker, {"a.mp4", "b.mov"}, "b.mov", "", {}},
      {kVoiceForm, {"a.mp4", "take.wav"}, "", "a.mp4", {"take.wav"}},
      {kVoiceForm, {"take.wav", "song.mp3"}, "", "", {"take.wav", "song.mp3"}},
      // Only our own packages, named exactly, are appended.
      {kEditor, {"Pkg.kestrova"}, "", "Pkg.kestrova", {}},
      {kEditor, {"Caps.KESTROVA"}, "Caps.KESTROVA", "", {}},
      {kEditor, {"Empty.kestrova"}, "Empty.kestrova", "", {}},
      {kEditor, {"Link.kestrova"}, "Link.kestrova", "", {}},
      {kEditor, {"Other.ruzadevoridi"}, "Other.ruzadevoridi", "", {}},
      {kPicker, {"Pkg.kestrova"}, "Pkg.kestrova", "", {}},
      // A recording folder is opened, as a new project, also on the editor.
      {kEditor, {"Display 2026-12-27 04.40.00"}, "Display 2026-12-27 04.40.00", "", {}},
      // Audio counts only on the open form; the rest is refused, an empty
      // path (text dragged) skipped.
      {kEditor, {"song.mp3"}, "", "", {}, {"song.mp3"}},
      {kPicker, {"take.wav", "notes.txt", ""}, "", "", {}, {"take.wav", "notes.txt"}},
      {kEditor, {"a.mp4", "Caps.KESTROVA", "Pkg.kestrova"}, "Caps.KESTROVA", "Pkg.kestrova", {}},
  };
  for (const Case& c : cases) {
    DropSlots slots;
    route_dropped_files(c.place, paths(files, c.dropped), slots);
    const std::string label = (files / *c.dropped.begin()).filename().string();
    EXPECT_EQ(slots.open.value_or(""), files / c.open) << label;
    EXPECT_EQ(slots.append.value_or(""), files / c.append) << label;
    EXPECT_EQ(slots.voice, paths(files, c.voice)) << label;
    EXPECT_EQ(slots.refused, paths(files, c.refused)) << label;
  }

  // An open request from elsewhere stays unless a drop replaces it.
  DropSlots slots{fs::path("/from/the/tray.kestrova"), std::nullopt, {}};
  route_dropped_files(kPicker, paths(files, {"", "notes.txt"}), slots);
  EXPECT_EQ(slots.open, fs::path("/from/the/tray.kestrova"));
  route_dropped_files(kPicker, paths(files, {"a.mp4"}), slots);
  EXPECT_EQ(slots.open, files / "a.mp4");
}

TEST(DroppedFiles, PromptMessages) {
  DropFiles files;
  struct Case {
    DropPlace place;
    std::initializer_list<const char*> hovered;
    const char* message;
    float size;
  };
  const Case cases[] = {
      {kVoiceForm, {"a.mp4", "take.wav"}, "Drop to use the recording for My voice", 16},
      {kEditor, {"take.wav"}, "Only projects and videos (MP4, MOV, M4V) can be opened here", 14},
      {kEditor, {"Pkg.kestrova", "a.mp4"}, "Drop to add the video to the end of this project", 16},
      {kPicker, {"a.mp4"}, "Drop the video to make a project", 16},
      {kVoiceForm, {"a.mp4"}, "Drop to add the video to the end of this project", 16},
      {kEditor, {"Pkg.kestrova"}, "Drop to add the project to the end of this one", 16},
      {kEditor, {"Caps.KESTROVA"}, "Drop to open the project", 16},
      {kEditor, {"Empty.kestrova"}, "Drop to open the project", 16},
      {kPicker, {"Pkg.kestrova"}, "Drop to open the project", 16},
      {kPicker, {"Display 2026-12-27 04.40.00"}, "Drop the recording to make a project", 16},
      {kEditor, {"Display 2026-12-27 04.40.00"}, "Drop the recording to make a project", 16},
      {kPicker, {"notes.txt", ""}, "Only projects and videos (MP4, MOV, M4V) can be opened here", 14},
  };
  for (const Case& c : cases) {
    const auto prompt = drop_prompt(c.place, paths(files, c.hovered));
    ASSERT_TRUE(prompt) << c.message;
    EXPECT_EQ(*prompt, (DropPrompt{c.message, c.size}));
  }
  // Dragged text or a web image carries no path: no prompt.
  EXPECT_EQ(drop_prompt(kEditor, paths(files, {""})), std::nullopt);
  EXPECT_EQ(drop_prompt(kEditor, {}), std::nullopt);
}

TEST(DroppedFiles, OwnPackageNames) {
  for (const char* yes : {"a.kestrova", "/x/b.c.kestrova", "/x/b.kestrova/"}) EXPECT_TRUE(has_own_package_name(yes)) << yes;
  for (const char* no : {"a.Kestrova", ".kestrova", "a.kestrova.zip", "kestrova", ""})
    EXPECT_FALSE(has_own_package_name(no)) << no;
}

// A WAV of `ms` milliseconds of a quiet tone at 16 kHz.
void write_wav(const fs::path& path, int ms) {
  std::vector<float> samples(static_cast<std::size_t>(ms) * 16, 0.25f);
  for (std::size_t i = 0; i < samples.size(); i += 2) samples[i] = -0.25f;
  fs::create_directories(path.parent_path());
  auto saved = audio::save_wav_file(path, 16000, samples);
  ASSERT_TRUE(saved) << saved.error().message;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DroppedFiles, VoiceCopiesNeverReplaceAndFailuresRemoveOnlyTheirOwnCopy) {
  test::TempFolder temp;
  const fs::path samples = temp / "samples";
  write_wav(temp / "one/take.wav", 500);
  write_wav(temp / "two/take.wav", 250);
  write_text(temp / "bad/take.wav", "this is not audio");
  // 14:03:07.042 local time, the same instant for every copy.
  std::tm local{};
  local.tm_year = 126, local.tm_mon = 11, local.tm_mday = 27, local.tm_hour = 14, local.tm_min = 3, local.tm_sec = 7;
  local.tm_isdst = -1;
  const auto at = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);

  auto first = copy_voice_recording(samples, temp / "one/take.wav", at);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->file, samples / "dropped-140307042-take.wav");
  EXPECT_DOUBLE_EQ(first->length_ms, 500);

  auto second = copy_voice_recording(samples, temp / "two/take.wav", at);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->file, samples / "dropped-140307042-take 2.wav");
  EXPECT_DOUBLE_EQ(second->length_ms, 250);

  auto bad = copy_voice_recording(samples, temp / "bad/take.wav", at);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("Could not use take.wav: ")) << bad.error();
  EXPECT_GT(bad.error().size(), std::string("Could not use take.wav: ").size());
  auto missing = copy_voice_recording(samples, temp / "gone.wav", at);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Could not use gone.wav: No such file or directory");
  EXPECT_EQ(names_in(samples), (std::vector<std::string>{"dropped-140307042-take 2.wav", "dropped-140307042-take.wav"}));

  // A file where the folder must go fails every copy, cleanly.
  write_text(temp / "blocked", "");
  auto blocked = copy_voice_recording(temp / "blocked", temp / "one/take.wav", at);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Could not use take.wav: ")) << blocked.error();
}

TEST(DroppedFiles, TheLastFileOfADropDecidesTheFormsErrorLine) {
  test::TempFolder temp;
  test::ScopedUserFolders users(temp / "user");
  write_wav(temp / "in/voice.wav", 300);
  write_text(temp / "in/take.wav", "not audio");

  MyVoiceState form;
  form.open = true;
  const std::vector<fs::path> good_then_bad{temp / "in/voice.wav", temp / "in/take.wav"};
  add_voice_recordings(form, good_then_bad);
  ASSERT_EQ(form.recordings.size(), 1u);
  EXPECT_EQ(form.chosen, std::vector<fs::path>{form.recordings[0].path});
  EXPECT_DOUBLE_EQ(form.recordings[0].duration_ms, 300);
  ASSERT_TRUE(form.message);
  EXPECT_TRUE(form.message->starts_with("Could not use take.wav: ")) << *form.message;

  const std::vector<fs::path> bad_then_good{temp / "in/take.wav", temp / "in/voice.wav"};
  add_voice_recordings(form, bad_then_good);
  EXPECT_EQ(form.recordings.size(), 2u);
  EXPECT_EQ(form.message, std::nullopt);

  // Only the two good copies are in the samples folder.
  const auto folder = my_voice_recordings_folder();
  ASSERT_EQ(folder, temp / "user/cache/kestrova/my-voice-recordings");
  const auto names = names_in(*folder);
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) EXPECT_TRUE(name.ends_with("voice.wav")) << name;
  EXPECT_EQ(form.recordings[1].path.parent_path(), *folder);
}

TEST(DroppedFiles, SameProject) {
  test::TempFolder temp;
  fs::create_directories(temp / "Trip.kestrova");
  fs::create_directory_symlink(temp / "Trip.kestrova", temp / "Alias.kestrova");
  fs::create_directories(temp / "Other.kestrova");
  const fs::path open = temp / "Trip.kestrova";
  for (const fs::path& same : {open, temp / "Trip.kestrova/", temp / "./Trip.kestrova", temp / "Alias.kestrova",
                               temp / "Other.kestrova/../Trip.kestrova"})
    EXPECT_TRUE(is_same_project(same, open)) << same;
  for (const fs::path& other : {temp / "Other.kestrova", temp / "Gone.kestrova", temp / "trip.kestrova"})
    EXPECT_FALSE(is_same_project(other, open)) << other;
}

// The file step inside the frame update, on a real editor.
class DroppedFilesApp : public ::testing::Test {
 protected:
  DroppedFilesApp() {
    shell.app.hooks.files = dropped_files_step([this](App&, Frame&, const DropPrompt& prompt) { painted.push_back(prompt); });
  }
  FrameInput dropping(std::vector<fs::path> files) {
    FrameInput input;
    input.dropped_files = std::move(files);
    return input;
  }

  testing::EditorApp shell;
  std::vector<DropPrompt> painted;
};

TEST_F(DroppedFilesApp, TwoVideosOnThePickerOpenTheSecond) {
  write_text(shell.folder / "a.mp4", "");
  write_text(shell.folder / "b.mov", "");
  shell.app.screen = PickerScreen{};
  shell.frame(dropping({shell.folder / "a.mp4", shell.folder / "b.mov"}));
  EXPECT_EQ(shell.opens, std::vector<fs::path>{shell.folder / "b.mov"});
  EXPECT_TRUE(shell.app.loading());
  EXPECT_TRUE(painted.empty());
}

TEST_F(DroppedFilesApp, AVideoAndAWavOnTheVoiceFormGiveASampleAndAnAppend) {
  write_text(shell.folder / "clip.mp4", "");
  write_wav(shell.folder / "in/hello.wav", 400);
  shell.editor().my_voice.open = true;
  // The prompt shows while they hover.
  FrameInput hover;
  hover.hovered_files = {shell.folder / "clip.mp4", shell.folder / "in/hello.wav"};
  shell.frame(hover);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].message, "Drop to use the recording for My voice");

  shell.frame(dropping({shell.folder / "clip.mp4", shell.folder / "in/hello.wav"}));
  EXPECT_EQ(shell.appends, std::vector<fs::path>{shell.folder / "clip.mp4"});
  ASSERT_TRUE(shell.app.loading());
  EXPECT_TRUE(shell.app.loading_is_append);
  // The editor went with the loading screen; its sample's copy stays.
  const auto folder = my_voice_recordings_folder();
  ASSERT_TRUE(folder);
  const auto names = names_in(*folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("dropped-") && names[0].ends_with("-hello.wav")) << names[0];
}

TEST_F(DroppedFilesApp, TheVoiceSampleLandsInTheOpenForm) {
  write_wav(shell.folder / "in/hello.wav", 400);
  shell.editor().my_voice.open = true;
  shell.frame(dropping({shell.folder / "in/hello.wav"}));
  ASSERT_TRUE(shell.app.editor());
  const MyVoiceState& form = shell.editor().my_voice;
  ASSERT_EQ(form.recordings.size(), 1u);
  EXPECT_DOUBLE_EQ(form.recordings[0].duration_ms, 400);
  EXPECT_EQ(form.chosen, std::vector<fs::path>{form.recordings[0].path});
  EXPECT_TRUE(shell.appends.empty());
}

// Files of no kind the program opens, dropped on the start window or the
// editor, say what it opens; with something it can use in the same drop,
// that goes ahead without a word about the rest.
TEST_F(DroppedFilesApp, FilesThatCannotBeOpenedSaySo) {
  for (const char* name : {"Clip.webm", "Song.m4a", "Huge.png", "notes.json"}) write_text(shell.folder / name, "x");
  write_text(shell.folder / "b.mov", "");
  shell.frame(dropping({shell.folder / "Clip.webm", shell.folder / "Song.m4a"}));
  EXPECT_EQ(shell.app.error_message, "Kestrova cannot open “Clip.webm”. It opens Kestrova and Ruzadevoridi projects, "
                                     "recordings, and videos in MP4, MOV or M4V.");
  EXPECT_TRUE(shell.app.editor());
  shell.app.error_message.reset();
  shell.app.screen = PickerScreen{};
  for (const char* name : {"Huge.png", "notes.json"}) {
    shell.frame(dropping({shell.folder / name}));
    EXPECT_EQ(shell.app.error_message, unopenable_file_text(shell.folder / name)) << name;
    shell.app.error_message.reset();
  }
  shell.frame(dropping({shell.folder / "notes.json", shell.folder / "b.mov"}));
  EXPECT_FALSE(shell.app.error_message);
  EXPECT_EQ(shell.opens, std::vector<fs::path>{shell.folder / "b.mov"});
}

TEST_F(DroppedFilesApp, DroppingTheOpenProjectOnItselfIsRefused) {
  // A path through a link to the package's folder names the same project.
  fs::create_directory_symlink(shell.folder.path(), shell.folder / "alias");
  for (const fs::path& same : {shell.package, shell.folder / "alias" / shell.package.filename()}) {
    shell.app.error_message.reset();
    shell.frame(dropping({same}));
    EXPECT_EQ(shell.app.error_message, std::string(kAppendSelfMessage)) << same;
    EXPECT_TRUE(shell.app.editor()) << same;
  }
  EXPECT_TRUE(shell.appends.empty());
  EXPECT_TRUE(shell.opens.empty());
}

TEST_F(DroppedFilesApp, APackageNamedInCapitalsOpensInsteadOfAppending) {
  fs::create_directories(shell.folder / "Other.KESTROVA");
  write_text(shell.folder / "Other.KESTROVA/project.json", "{}");
  shell.editor().dirty = true;
  shell.frame(dropping({shell.folder / "Other.KESTROVA"}));
  EXPECT_EQ(shell.opens, std::vector<fs::path>{shell.folder / "Other.KESTROVA"});
  EXPECT_TRUE(shell.appends.empty());
  EXPECT_EQ(shell.saves, 1);  // the open project was saved first
}

}  // namespace
}  // namespace kr::app
