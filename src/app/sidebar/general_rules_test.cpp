#include "app/sidebar/general_rules.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/media_test_support.hpp"
#include "platform/fake/dialogs.hpp"
#include "project/timeline/scene_lists.hpp"
#include "core/testing/file_text.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app {
namespace {

using std::chrono::nanoseconds;
using std::chrono::system_clock;

project::Scene& scene_of(EditorState& editor) { return editor.session.package.project.scenes.front(); }

project::Slice piece(double start, double end, double speed) {
  project::Slice slice;
  slice.id = "s" + std::to_string(static_cast<int>(start));
  slice.sourceStartMs = start;
  slice.sourceEndMs = end;
  slice.timeScale = 1 / speed;
  return slice;
}

void set_slices(EditorState& editor, std::vector<project::Slice> slices) {
  scene_of(editor).slices = std::move(slices);
  editor_after_edit(editor);
}

TEST(GeneralRules, SpeedChipShownForTheSliceOrTheWholeRecording) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  struct Case {
    std::vector<double> speeds;
    std::optional<std::size_t> selected;
    std::optional<std::size_t> lit;
  };
  for (const Case& c : {Case{{2, 1.5}, std::nullopt, std::nullopt}, Case{{2, 1.5}, 0, 2}, Case{{2, 1.5}, 1, 1},
                        Case{{1.4995, 1}, 0, 1}, Case{{2, 2.0005}, std::nullopt, 2}, Case{{2, 1.5}, 2, std::nullopt},
                        Case{{1.25}, 0, std::nullopt}}) {
    std::vector<project::Slice> slices;
    for (std::size_t i = 0; i < c.speeds.size(); ++i) slices.push_back(piece(i * 4000.0, i * 4000.0 + 4000, c.speeds[i]));
    set_slices(editor, slices);
    editor.selected_cut = c.selected;
    EXPECT_EQ(recording_speed_choice(editor), c.lit) << c.speeds[0] << " selected " << c.selected.value_or(99);
  }
  scene_of(editor).slices.clear();
  editor.selected_cut.reset();
  EXPECT_EQ(recording_speed_choice(editor), std::nullopt);
}

TEST(GeneralRules, WholeRecordingSpeedKeepsClipsAndThePlayheadOnTheirSourceMoments) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  set_slices(editor, {piece(0, 4000, 1), piece(4000, 8000, 1)});
  project::AudioClip clip;
  clip.id = "clip";
  clip.outputStartMs = 6000;
  clip.sourceEndMs = 1000;
  project::write_scene_audio_clips(scene_of(editor), std::vector<project::AudioClip>{clip});
  editor_after_edit(editor);
  editor.playhead_ms = 5000;
  editor.playing = true;
  editor.selected_cut = 2;  // past the end: the whole recording

  choose_recording_speed(editor, 2);
  for (const project::Slice& slice : scene_of(editor).slices) EXPECT_EQ(slice.timeScale, 0.5);
  const auto clips = project::read_scene_audio_clips(scene_of(editor));
  ASSERT_TRUE(clips && clips->size() == 1);
  EXPECT_EQ((*clips)[0].outputStartMs, 3000);
  EXPECT_EQ((*clips)[0].speed, 2);
  EXPECT_EQ(editor.playhead_ms, 2500);
  {
    std::lock_guard lock(editor.audio.player->mutex);
    EXPECT_TRUE(editor.audio.player->state.playing);
    EXPECT_NEAR(editor.audio.player->state.position_ms(), 2500, 1);
  }
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text, "Speed 2\u00d7 for the whole recording");
  EXPECT_EQ(editor.undo_history.size(), 1u);
  EXPECT_EQ(recording_speed_choice(editor), 2u);

  // One clip: the others and the audio clips stay.
  editor.selected_cut = 1;
  choose_recording_speed(editor, 1.5);
  EXPECT_EQ(scene_of(editor).slices[0].timeScale, 0.5);
  EXPECT_DOUBLE_EQ(scene_of(editor).slices[1].timeScale, 1 / 1.5);
  EXPECT_EQ(project::read_scene_audio_clips(scene_of(editor))->front().outputStartMs, 3000);
  EXPECT_EQ(editor.notice->text, "Clip 2 speed 1.5\u00d7");
  editor_undo(editor);
  editor_undo(editor);
  EXPECT_EQ(scene_of(editor).slices[1].timeScale, 1);
  EXPECT_EQ(project::read_scene_audio_clips(scene_of(editor))->front().outputStartMs, 6000);

  // A scene without detached clips stays without the list.
  project::write_scene_audio_clips(scene_of(editor), std::nullopt);
  editor.selected_cut.reset();
  choose_recording_speed(editor, 4);
  EXPECT_FALSE(project::read_scene_audio_clips(scene_of(editor)));
}

TEST(GeneralRules, BackgroundKindOfTheStoredType) {
  for (const auto& [type, index] : std::vector<std::pair<std::string, std::size_t>>{
           {"", 0}, {"system", 0}, {"wallpaper", 0}, {"gradient", 1}, {"color", 2}, {"image", 3}, {"unsplash", 4}}) {
    EXPECT_EQ(background_kind_choice(type), index) << type;
  }
}

TEST(GeneralRules, WallpaperCategoriesAndTheChosenOne) {
  const std::vector<std::string> names = {"Aurora/a.jpg", "Neon/x.jpg", "Neon/y.jpg", "Zed/z.png",
                                          "Abstract/b.jpg", "loose.jpg", "Windows/w.jpg"};
  const std::vector<std::string> categories = wallpaper_categories(names);
  EXPECT_EQ(categories, (std::vector<std::string>{"Windows", "Aurora", "Neon", "Abstract", "Zed"}));
  EXPECT_EQ(wallpaper_category_choice(categories, std::nullopt, "Neon/x.jpg"), 2u);
  EXPECT_EQ(wallpaper_category_choice(categories, std::nullopt, "Neonish/x.jpg"), 0u);
  EXPECT_EQ(wallpaper_category_choice(categories, 1, "Neon/x.jpg"), 1u);
  EXPECT_EQ(wallpaper_category_choice(categories, 40, std::nullopt), 4u);
  EXPECT_EQ(wallpaper_category_choice({}, 0, "Neon/x.jpg"), std::nullopt);
  EXPECT_EQ(wallpapers_in_category(names, "Neon"), (std::vector<std::string_view>{"Neon/x.jpg", "Neon/y.jpg"}));

  EXPECT_EQ(random_wallpaper_index(0, system_clock::now()), std::nullopt);
  EXPECT_EQ(random_wallpaper_index(7, system_clock::time_point(nanoseconds(1'000'000'003))), 1'000'000'003u % 7);
  EXPECT_EQ(random_wallpaper_index(7, system_clock::time_point(nanoseconds(-5))), 0u);
}

TEST(GeneralRules, GradientColoursAlongTheSwatch) {
  project::Gradient mint = *project::gradient_preset_stops("Mint Peach");
  struct Case {
    double p;
    Rgb8 colour;
  };
  // #86d3bf at 0, #f3d0a6 at 0.55, #ee8e85 at 1.
  for (const Case& c : {Case{-1, {0x86, 0xd3, 0xbf}}, Case{0, {0x86, 0xd3, 0xbf}}, Case{0.55, {0xf3, 0xd0, 0xa6}},
                        Case{0.11, {0x9c, 0xd2, 0xba}}, Case{1, {0xee, 0x8e, 0x85}}, Case{2, {0xee, 0x8e, 0x85}}}) {
    EXPECT_EQ(gradient_colour_at(mint, c.p), c.colour) << c.p;
  }
  project::Gradient one = mint;
  one.stops = {{"#ff0000", 0.5}};
  EXPECT_EQ(gradient_colour_at(one, 0.9), (Rgb8{255, 0, 0}));
  one.stops = {{"not a colour", 0}, {"#ffffff", 1}};
  EXPECT_EQ(gradient_colour_at(one, 0.25), (Rgb8{64, 64, 64}));
  one.stops.clear();
  EXPECT_EQ(gradient_colour_at(one, 0.5), (Rgb8{0, 0, 0}));
  // Across the diagonal from (0, 0) to (1, 1).
  EXPECT_DOUBLE_EQ(gradient_position(mint, 0.5, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(gradient_position(mint, 1, 0), 0.5);
  EXPECT_DOUBLE_EQ(gradient_position(mint, 1, 1), 1);
  mint.end = mint.start;
  EXPECT_DOUBLE_EQ(gradient_position(mint, 0.5, 0.5), 0) << "no direction";
}

TEST(GeneralRules, ColourTexts) {
  struct Case {
    std::int64_t ns;
    const char* colour;
  };
  // Hues 14 (before 1970 and at 1 ns), 287, 100 and 63.
  for (const Case& c : {Case{-1, "#cc5633"}, Case{0, "#aa33cc"}, Case{1, "#cc5633"}, Case{2, "#65cc33"},
                        Case{1'700'000'000'000'000'000, "#c4cc33"}}) {
    EXPECT_EQ(random_color_hex(system_clock::time_point(nanoseconds(c.ns))), c.colour) << c.ns;
  }
  EXPECT_EQ(colour_of_text("#abc"), (std::array<float, 3>{0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f}));
  EXPECT_EQ(colour_of_text("nonsense"), (std::array<float, 3>{0, 0, 0}));
  const std::array<float, 3> with_alpha = colour_of_text("#11223344");
  EXPECT_EQ(colour_text(with_alpha[0], with_alpha[1], with_alpha[2]), "#112233");
  EXPECT_EQ(colour_text(1.5, -0.2, 0.999), "#ff00fe");
}

TEST(GeneralRules, GradientRandomizeInsetAndPadding) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  project::StylesConfig& styles = editor.session.package.project.config.styles;
  styles.background.gradient.stops = {{"#000000", 0}};
  randomize_gradient_colours(editor, "#111111", "#222222");
  EXPECT_EQ(styles.background.gradient.stops, (std::vector<project::GradientStop>{{"#000000", 0}}));
  styles.background.gradient = project::default_gradient();
  randomize_gradient_colours(editor, "#111111", "#222222");
  EXPECT_EQ(styles.background.gradient.stops[0].color, "#111111");
  EXPECT_EQ(styles.background.gradient.stops[1].color, "#222222");
  EXPECT_EQ(editor.undo_history.size(), 2u);

  styles.screenInset.size = 0.05;
  EXPECT_TRUE(inset_on(styles.screenInset));
  set_inset_on(editor, false);
  EXPECT_EQ(styles.screenInset.size, 0);
  set_inset_on(editor, true);
  EXPECT_EQ(styles.screenInset.size, 8);
  EXPECT_DOUBLE_EQ(padding_percent(0.1), 10);
  EXPECT_DOUBLE_EQ(padding_ratio(10), 0.1);
}

TEST(GeneralRules, AChosenImageIsCopiedIntoTheAssetsAsOneStep) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  const std::filesystem::path picture = shell.folder.path() / "beach.jpg";
  media::testing_support::make_media(
      {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", picture.string()});
  const std::filesystem::path noise = shell.folder.path() / "noise.png";
  test::write_text(noise, std::string(3000, 'x'));
  platform::FakeDialogs dialogs;
  dialogs.answers.push_back(std::nullopt);  // cancelled
  dialogs.answers.push_back(std::optional<std::filesystem::path>(shell.folder.path() / "missing.jpg"));
  dialogs.answers.push_back(std::optional<std::filesystem::path>(noise));
  dialogs.answers.push_back(std::optional<std::filesystem::path>(picture));
  for (int i = 0; i < 3; ++i) choose_background_image(editor, dialogs);
  EXPECT_TRUE(editor.undo_history.empty());
  // A picture that does not decode is refused with a sentence, not copied.
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text, "“noise.png” cannot be the background: it is not a picture Kestrova can read (PNG, "
                                 "JPEG or WebP), or it is damaged.");
  EXPECT_FALSE(std::filesystem::exists(editor.package_path() / "assets" / "noise.png"));
  choose_background_image(editor, dialogs);
  const project::Background& background = editor.session.package.project.config.styles.background;
  EXPECT_EQ(background.type, "image");
  EXPECT_EQ(background.image, core::Json("beach.jpg"));
  EXPECT_EQ(test::read_text(editor.package_path() / "assets" / "beach.jpg"), test::read_text(picture));
  EXPECT_EQ(editor.undo_history.size(), 1u);
  ASSERT_EQ(dialogs.file_dialogs.size(), 4u);
  ASSERT_EQ(dialogs.file_dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.file_dialogs[0].filters[0].name, "Image");
  EXPECT_EQ(dialogs.file_dialogs[0].filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg"}));
}

}  // namespace
}  // namespace kr::app
