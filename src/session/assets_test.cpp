#include "session/assets.hpp"

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "media/audio.hpp"
#include "render/image.hpp"
#include "render/lut.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "session/asset_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

void touch(const fs::path& path, std::string_view content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class Assets : public ::testing::Test {
 protected:
  fs::path first() const { return folder_ / "first"; }
  fs::path second() const { return folder_ / "second"; }
  AssetRoots roots() const { return {{first(), second()}, archive_}; }

  // An archive with a background, a music file and names the lists filter.
  void add_archive() {
    const std::string header = R"({"files":{"assets":{"files":{
      "backgrounds":{"files":{
        "Neon":{"files":{"only-here.jpg":{"size":4,"offset":"0"},"upper.JPG":{"size":4,"offset":"0"},
                         "notes.txt":{"size":4,"offset":"0"}}},
        "Deep":{"files":{"er":{"files":{"nested.png":{"size":4,"offset":"0"}}}}},
        "loose.jpg":{"size":4,"offset":"0"}}},
      "background-audio":{"files":{"Jazz":{"files":{"Blue-Note-Zz99Yy.mp3":{"size":4,"offset":"0"}}}}}}}}})";
    std::ofstream(folder_ / "app.asar", std::ios::binary) << test::AsarBuilder::bytes(header, "JPEG");
    archive_ = open_asar_archive(folder_ / "app.asar", folder_ / "extracted");
    ASSERT_TRUE(archive_);
  }

  test::TempFolder folder_;
  std::shared_ptr<AsarArchive> archive_;
};

TEST_F(Assets, TheFirstRootWithAFileOfTheNameWins) {
  touch(first() / "backgrounds/Neon/both.jpg");
  touch(second() / "backgrounds/Neon/both.jpg");
  fs::create_directories(first() / "backgrounds/Neon/folder.jpg");  // named like the asset, but a folder
  touch(second() / "backgrounds/Neon/folder.jpg");
  touch(folder_ / "target.jpg");
  fs::create_symlink(folder_ / "target.jpg", second() / "backgrounds/Neon/link.jpg");

  EXPECT_EQ(background_image_path(roots(), "Neon/both.jpg"), first() / "backgrounds/Neon/both.jpg");
  EXPECT_EQ(background_image_path(roots(), "Neon/folder.jpg"), second() / "backgrounds/Neon/folder.jpg");
  EXPECT_EQ(find_asset_file(roots(), "backgrounds/Neon/link.jpg"), second() / "backgrounds/Neon/link.jpg");
  EXPECT_FALSE(background_image_path(roots(), "Neon/missing.jpg"));
  EXPECT_FALSE(background_image_path(AssetRoots{}, "Neon/both.jpg"));
}

TEST_F(Assets, NamesThatLeaveTheRootFindNothing) {
  touch(first() / "secret.txt");
  touch(first() / "backgrounds/Neon/a.jpg");
  touch(first() / "luts/Film.cube");
  for (const char* name : {"../secret.txt", "Neon/../../secret.txt", "/Neon/a.jpg", "\\Neon\\a.jpg", "", "C:/x"})
    EXPECT_FALSE(background_image_path(roots(), name)) << name;
  EXPECT_FALSE(find_asset_file(roots(), "backgrounds/../secret.txt"));
  EXPECT_FALSE(find_asset_file(roots(), (first() / "secret.txt").string()));
  EXPECT_FALSE(lut_file_path(roots(), "../luts/Film"));
  EXPECT_FALSE(background_audio_path(roots(), "../../secret.txt"));
  EXPECT_TRUE(background_image_path(roots(), "Neon/a.jpg"));
}

TEST_F(Assets, TheArchiveComesLastAndOnlyWhenOpened) {
  touch(second() / "backgrounds/Neon/only-here.jpg", "disk");
  EXPECT_FALSE(background_image_path(roots(), "Deep/er/nested.png")) << "no archive";
  add_archive();
  EXPECT_EQ(background_image_path(roots(), "Neon/only-here.jpg"), second() / "backgrounds/Neon/only-here.jpg");
  EXPECT_EQ(background_image_path(roots(), "Deep/er/nested.png"),
            folder_ / "extracted/assets/backgrounds/Deep/er/nested.png");
  EXPECT_EQ(core::read_file(folder_ / "extracted/assets/backgrounds/Deep/er/nested.png").value_or(""), "JPEG");
  EXPECT_FALSE(background_image_path(roots(), "Neon/nowhere.jpg"));
}

TEST_F(Assets, LookUpTablesAreTriedAsNamedThenWithCube) {
  touch(first() / "luts/Film.cube");
  touch(second() / "luts/Film");
  touch(second() / "luts/Warm.cube");
  EXPECT_EQ(lut_file_path(roots(), "Film"), second() / "luts/Film");
  EXPECT_EQ(lut_file_path(roots(), "Film.cube"), first() / "luts/Film.cube");
  EXPECT_EQ(lut_file_path(roots(), "Warm"), second() / "luts/Warm.cube");
  EXPECT_FALSE(lut_file_path(roots(), "Cold"));
}

TEST_F(Assets, BackgroundMusicFallsBackOnTheBaseName) {
  touch(second() / "background-audio/Piano/Calm-Piano.mp3");
  touch(first() / "background-audio/Piano/Other.mp3");
  EXPECT_EQ(background_audio_path(roots(), "Piano/Other.mp3"), first() / "background-audio/Piano/Other.mp3");
  EXPECT_EQ(background_audio_path(roots(), "Calm-Piano-Ab12Cd.mp3"), second() / "background-audio/Piano/Calm-Piano.mp3");
  EXPECT_FALSE(background_audio_path(roots(), "Loud-Piano.mp3"));
  add_archive();
  EXPECT_EQ(background_audio_path(roots(), "Jazz/Blue-Note.mp3"),
            folder_ / "extracted/assets/background-audio/Jazz/Blue-Note-Zz99Yy.mp3");
}

TEST_F(Assets, ListsJoinRootsAndArchiveInByteOrder) {
  touch(first() / "backgrounds/Neon/b.jpg");
  touch(second() / "backgrounds/Neon/b.jpg");       // listed once
  touch(second() / "backgrounds/Neon/.hidden.jpg");  // listed like an image
  fs::create_directories(second() / "backgrounds/Neon/inner");
  touch(second() / "backgrounds/System/.img0.jpg.tmp.jpg");  // a running conversion's file: left out
  touch(second() / "backgrounds/System/img0.jpg");
  touch(first() / "backgrounds/direct.jpg");  // not in a sub-folder: not listed
  touch(first() / "backgrounds/Bad/caf\xe9.jpg");
  add_archive();
  EXPECT_EQ(list_backgrounds(roots()), (Names{"Bad/caf\uFFFD.jpg", "Deep/er/nested.png", "Neon/.hidden.jpg",
                                              "Neon/b.jpg", "Neon/inner", "Neon/only-here.jpg", "System/img0.jpg",
                                              "loose.jpg"}));

  touch(first() / "background-audio/Rock/song.wav");
  EXPECT_EQ(list_background_audio(roots()), (Names{"Jazz/Blue-Note-Zz99Yy.mp3", "Rock/song.wav"}));

  touch(first() / "luts/Film.CUBE");
  touch(second() / "luts/Film.CUBE");
  touch(second() / "luts/warm.cube");
  touch(second() / "luts/notes.txt");
  touch(second() / "luts/cube");
  EXPECT_EQ(list_luts(roots()), (Names{"Film.CUBE", "warm.cube"}));
  EXPECT_TRUE(list_luts(AssetRoots{}).empty());
}

TEST(AssetNames, BaseNameAndDisplayTitle) {
  struct Case {
    const char* name;
    const char* base;
    const char* title;
  };
  const Case cases[] = {
      {"music/Calm-Piano-Ab12Cd.mp3", "calm-piano", "Calm-Piano"},
      {"Calm-Piano-abcdef.mp3", "calm-piano-abcdef", "Calm-Piano-abcdef"},  // lower-case letters only
      {"Calm-Piano-Ab1.mp3", "calm-piano-ab1", "Calm-Piano-Ab1"},            // only 3 characters
      {"Calm-Piano-Ab12Cd34Ef56Gh.mp3", "calm-piano-ab12cd34ef56gh", "Calm-Piano-Ab12Cd34Ef56Gh"},  // 14
      {"Morning-Coffee.mp3", "morning", "Morning"},
      {"Song\u2011Intro.mp3", "song-intro", "Song-Intro"},
      {"A\u2010B\u2013C.mp3", "a-b-c", "A-B-C"},
      {"Folder/Sub/track_01.m4a", "track_01", "track_01"},
      {"back\\slash.mp3", "back\\slash", "back\\slash"},
      {".mp3", "", ""},
      {"no-extension", "no-extension", "no-extension"},
      {"ΟΔΥΣΣΕΥΣ.mp3", "οδυσσευς", "ΟΔΥΣΣΕΥΣ"},  // the last sigma is final
      {"Straße-X_12345.wav", "straße", "Straße"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asset_base_name(c.name), c.base) << c.name;
    EXPECT_EQ(asset_display_title(c.name), c.title) << c.name;
  }
}

TEST(AssetRootsBuild, EnvironmentFolderFirstWallpapersLast) {
  test::TempFolder root;
  test::ScopedUserFolders folders(root.path());
  fs::create_directories(root / "mine");
  test::ScopedEnv assets("KR_ASSETS", (root / "mine").string());
  const AssetRoots roots = asset_roots();
  ASSERT_GE(roots.roots.size(), 2u);
  EXPECT_EQ(roots.roots.front(), root / "mine");
  EXPECT_EQ(roots.roots.back(), root / "cache/kestrova/system-wallpapers");
  EXPECT_FALSE(roots.archive);
  for (const fs::path& r : roots.roots) EXPECT_TRUE(fs::is_directory(r)) << r;
}

TEST(AssetRootsBuild, MissingFoldersAreDroppedAndTheArchiveFoundBelowHome) {
  test::TempFolder root;
  test::ScopedUserFolders folders(root.path());
  test::ScopedEnv assets("KR_ASSETS", (root / "missing").string());
  touch(root / "cache", "a file where the cache folder must go: no wallpaper root");
  touch(root / "home/Applications/Ruzadevoridi.app/Contents/Resources/app.asar",
        test::AsarBuilder::bytes(R"({"files":{"assets":{"files":{"luts":{"files":{"a.cube":{"size":0}}}}}}})", ""));
  const AssetRoots with_archive = asset_roots();
  for (const fs::path& r : with_archive.roots) {
    EXPECT_NE(r, root / "missing");
    EXPECT_FALSE(r.string().starts_with(root.path().string())) << r;
  }
  ASSERT_TRUE(with_archive.archive);
  EXPECT_EQ(with_archive.archive->entries().size(), 1u);
  EXPECT_EQ(with_archive.archive->extract_dir(), root / "cache/kestrova/assets");

  test::ScopedEnv off("KR_NO_RUZADEVORIDI", "");
  EXPECT_FALSE(asset_roots().archive) << "set to anything, even empty";
}

// The program's own assets, as a fresh checkout has them: every list has
// entries, among them the wallpapers the configuration names, and every
// listed file is what it claims to be.
TEST(ShippedAssets, ListsAreFilledAndEveryFileDecodes) {
  test::TempFolder root;
  test::ScopedUserFolders folders(root.path());
  test::ScopedEnv no_folder("KR_ASSETS", std::nullopt);
  test::ScopedEnv no_archive("KR_NO_RUZADEVORIDI", "1");
  const AssetRoots roots = asset_roots();

  const std::vector<std::string> backgrounds = list_backgrounds(roots);
  EXPECT_GE(backgrounds.size(), 10u);
  for (const char* named : {"Neon/dracula.jpg", "macOS/san-francisco-dark.jpg"})
    EXPECT_NE(std::find(backgrounds.begin(), backgrounds.end(), named), backgrounds.end()) << named;
  for (const std::string& name : backgrounds) {
    const auto path = background_image_path(roots, name);
    ASSERT_TRUE(path) << name;
    auto bytes = core::read_file(*path);
    ASSERT_TRUE(bytes) << name;
    auto image =
        render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->width, 3840u) << name;
    EXPECT_EQ(image->height, 2160u) << name;
  }

  const std::vector<std::string> music = list_background_audio(roots);
  EXPECT_GE(music.size(), 3u);
  for (const std::string& name : music) {
    const auto path = background_audio_path(roots, name);
    ASSERT_TRUE(path) << name;
    auto audio = media::decode_audio(*path, 8000, 1, std::nullopt);
    ASSERT_TRUE(audio) << name << ": " << audio.error().display();
    const double seconds = double(audio->samples->size()) / 8000;
    EXPECT_GE(seconds, 20) << name;
    EXPECT_LE(seconds, 40) << name;
    const std::vector<float> peaks = media::audio_peaks(*audio, 8);
    EXPECT_GT(*std::min_element(peaks.begin(), peaks.end()), 0.05) << name << " plays all along";
  }

  const std::vector<std::string> looks = list_luts(roots);
  EXPECT_GE(looks.size(), 4u);
  for (const std::string& name : looks) {
    const auto path = lut_file_path(roots, name);
    ASSERT_TRUE(path) << name;
    auto table = render::load_lut_file(*path);
    ASSERT_TRUE(table) << name << ": " << table.error().display();
    EXPECT_EQ(table->size, 33u) << name;
    EXPECT_NE(table->data, render::new_identity_lut(33).data) << name << " changes the colours";
  }
}

}  // namespace
}  // namespace kr::session
