#include "library/music/music_library.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/paths.hpp"
#include "platform/testing/user_folders.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_files.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
  auto text = core::read_file(path);
  return text ? *text : std::string("<unreadable>");
}

// Sets a file's last-write time to `seconds` after the epoch, exactly.
void set_write_time(const fs::path& path, std::int64_t seconds, long nanoseconds = 0) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

Track jamendo_track(std::string id, std::string name) {
  return {.id = std::move(id), .name = std::move(name), .artist = "Ana", .download = "https://audio/x"};
}

// The library of the golden file.
Library golden_library() {
  Library library;
  library.favorites.push_back({.id = "file:Morning Walk.mp3",
                               .name = "Morning Walk",
                               .artist = "Your track",
                               .download = "Morning Walk 2.mp3",
                               .kind = TrackKind::Own});
  library.favorites.push_back({.id = "1234",
                               .name = "Night \"Drive\"",
                               .artist = "Léa & the Tides",
                               .duration = 187,
                               .download = "https://prod-1.storage.jamendo.com/?trackid=1234&format=mp31",
                               .image = "https://usercontent.jamendo.com/?type=album&id=77&width=300",
                               .licenseUrl = "http://creativecommons.org/licenses/by-nc-sa/3.0/",
                               .shareUrl = "https://www.jamendo.com/track/1234"});
  library.recent.push_back(library_asset_track("calm/Calm-Piano-Ab12Cd.mp3"));
  library.recent.push_back({.id = "98",
                            .name = "Rain",
                            .artist = "Ana",
                            .duration = 4294967295u,
                            .download = "https://prod-1.storage.jamendo.com/?trackid=98",
                            .licenseUrl = "https://creativecommons.org/licenses/by/4.0/"});
  return library;
}

class MusicLibrary : public ::testing::Test {
 protected:
  fs::path file() const { return *platform::user_folders().music_library_file; }
  fs::path favorites() const { return *platform::user_folders().music_favorites; }
  fs::path project() const { return root_ / "project" / "assets"; }

  test::TempFolder root_;
  test::ScopedUserFolders folders_{root_.path()};
};

TEST_F(MusicLibrary, WritesTheGoldenFileAndReadsItBack) {
  const Library library = golden_library();
  ASSERT_TRUE(save_music_library(library));
  const std::string golden = read_text(fs::path(KR_SOURCE_DIR) / "tests/fixtures/studio/music-library.json");
  EXPECT_EQ(read_text(file()), golden);
  EXPECT_EQ(load_music_library(), library);

  const std::string one_favorite = music_library_text({.favorites = {jamendo_track("1", "N")}});
  EXPECT_TRUE(one_favorite.ends_with("  ],\n  \"recent\": []\n}")) << one_favorite;

  for (const auto& entry : fs::directory_iterator(file().parent_path()))
    EXPECT_EQ(entry.path().filename(), "music-library.json") << "no temporary file is left";
}

TEST_F(MusicLibrary, ReadingTheFile) {
  const std::string track = R"({"id":"1","name":"N","artist":"A","download":"d"})";
  struct Case {
    std::string text;
    std::size_t favorites, recent;  // SIZE_MAX: unreadable
  };
  constexpr auto kBad = SIZE_MAX;
  const Case cases[] = {
      {"{}", 0, 0},
      {" \n{\"recent\":[" + track + "," + track + "]}\t", 0, 2},
      {"{\"favorites\":[" + track + "],\"recent\":[],\"version\":{\"x\":[1]}}", 1, 0},
      {"{\"favorites\":[" + track + "],}", kBad, 0},
      {"{\"favorites\":[],\"favorites\":[" + track + "]}", kBad, 0},
      {"{\"recent\":[]} []", kBad, 0},
      {"{\"recent\":[" + track + ",{\"id\":\"2\"}]}", kBad, 0},
      {"{\"recent\":null}", kBad, 0},
      {"[]", kBad, 0},
      {"", kBad, 0},
  };
  for (const Case& c : cases) {
    auto parsed = parse_music_library(c.text);
    EXPECT_EQ(parsed.has_value(), c.favorites != kBad) << c.text;
    write_text(file(), c.text);
    const Library loaded = load_music_library();
    EXPECT_EQ(loaded.favorites.size(), c.favorites == kBad ? 0 : c.favorites) << c.text;
    EXPECT_EQ(loaded.recent.size(), c.favorites == kBad ? 0 : c.recent) << c.text;
  }
  fs::remove(file());
  EXPECT_EQ(load_music_library(), Library{});
  fs::create_directory(file());
  EXPECT_EQ(load_music_library(), Library{}) << "a folder in the file's place";
}

TEST_F(MusicLibrary, RefreshReadsOnlyWhenTheFileChanged) {
  MusicLibraryWatch watch;
  EXPECT_TRUE(refresh_music_library(watch)) << "the first call always reads";
  EXPECT_EQ(watch.state, LibraryFileState::Absent);
  EXPECT_FALSE(refresh_music_library(watch));

  Library first{.favorites = {jamendo_track("1", "One")}};
  ASSERT_TRUE(save_music_library(first));
  set_write_time(file(), 1'000, 100);
  EXPECT_TRUE(refresh_music_library(watch)) << "the file appeared";
  EXPECT_EQ(watch.state, LibraryFileState::Present);
  EXPECT_EQ(watch.library, first);
  EXPECT_FALSE(refresh_music_library(watch));

  Library second{.recent = {jamendo_track("2", "Two")}};
  ASSERT_TRUE(save_music_library(second));
  set_write_time(file(), 1'000, 101);
  EXPECT_TRUE(refresh_music_library(watch)) << "one nanosecond apart is another time";
  EXPECT_EQ(watch.library, second);

  write_text(file(), music_library_text(first));
  set_write_time(file(), 1'000, 101);
  EXPECT_FALSE(refresh_music_library(watch)) << "a change that keeps the time is not seen";
  EXPECT_EQ(watch.library, second);

  fs::remove(file());
  EXPECT_TRUE(refresh_music_library(watch));
  EXPECT_EQ(watch.state, LibraryFileState::Absent);
  EXPECT_EQ(watch.library, Library{});
  EXPECT_FALSE(refresh_music_library(watch));
}

TEST_F(MusicLibrary, SettingFavorites) {
  Library library{.favorites = {jamendo_track("1", "One")}};
  set_music_favorite(library, jamendo_track("1", "Renamed"), true);
  EXPECT_EQ(library.favorites, std::vector<Track>{jamendo_track("1", "One")});
  EXPECT_FALSE(fs::exists(file())) << "a favourite already there is not saved again";

  set_music_favorite(library, jamendo_track("2", "Two"), true);
  ASSERT_EQ(library.favorites.size(), 2u);
  EXPECT_EQ(library.favorites.front().id, "2");
  EXPECT_EQ(load_music_library(), library);

  set_music_favorite(library, jamendo_track("", "Blank"), true);
  set_music_favorite(library, jamendo_track("", "Blank again"), true);
  ASSERT_EQ(library.favorites.size(), 4u);
  EXPECT_EQ(library.favorites[0].name, "Blank again");
  set_music_favorite(library, jamendo_track("", "Blank"), false);
  EXPECT_EQ(library.favorites.size(), 4u) << "a track with an empty id is never found";

  library.favorites.push_back(jamendo_track("1", "One again"));
  set_music_favorite(library, library.favorites[3], false);  // a favourite itself, taken out with its twin
  set_music_favorite(library, jamendo_track("9", "Nine"), false);
  ASSERT_EQ(library.favorites.size(), 3u);
  EXPECT_EQ(library.favorites.back().id, "2");
  EXPECT_EQ(load_music_library(), library);
}

TEST_F(MusicLibrary, RemovingAnOwnFavoriteDeletesItsCopyAndSideFile) {
  write_text(favorites() / "name 2.mp3", "audio");
  write_text(favorites() / "name 2.credit.json", "{}");
  write_text(favorites() / "name.mp3", "other");
  write_text(favorites() / "name.credit.json", "{}");
  write_text(root_ / "outside.mp3", "keep");
  write_text(favorites() / "outside.credit.json", "{}");
  Library library;
  library.favorites.push_back({.id = "file:name.mp3", .name = "n", .artist = "a", .download = "name 2.mp3",
                               .kind = TrackKind::Own});
  library.favorites.push_back({.id = "file:x", .name = "x", .artist = "a", .download = "../../../outside.mp3",
                               .kind = TrackKind::Own});
  library.favorites.push_back({.id = "lib", .name = "l", .artist = "a", .download = "name.mp3",
                               .kind = TrackKind::Library});

  remove_music_favorite(library, "file:name.mp3");
  EXPECT_FALSE(fs::exists(favorites() / "name 2.mp3"));
  EXPECT_FALSE(fs::exists(favorites() / "name 2.credit.json"));
  EXPECT_TRUE(fs::exists(favorites() / "name.mp3"));
  EXPECT_TRUE(fs::exists(favorites() / "name.credit.json"));

  remove_music_favorite(library, "file:x");
  EXPECT_TRUE(fs::exists(root_ / "outside.mp3")) << "a path outside the favourites folder deletes nothing";
  EXPECT_TRUE(fs::exists(favorites() / "outside.credit.json"));
  remove_music_favorite(library, "lib");
  EXPECT_TRUE(fs::exists(favorites() / "name.mp3")) << "only own favourites have files";
  EXPECT_TRUE(library.favorites.empty());
  EXPECT_EQ(load_music_library(), Library{});
}

TEST(MusicFavoriteIds, FileIds) {
  struct Case {
    std::string name, jamendo_id, file_id;
  };
  const Case cases[] = {
      {"jamendo_1234.mp3", "1234", "file:jamendo_1234.mp3"},
      {"jamendo_1234.MP3", "", "file:jamendo_1234.MP3"},
      {"assets/jamendo_1234.mp3", "1234", "file:jamendo_1234.mp3"},
      {"jamendo_.mp3", "", "file:jamendo_.mp3"},
      {"jamendo.mp3", "", "file:jamendo.mp3"},
      {"Jamendo_1.mp3", "", "file:Jamendo_1.mp3"},
      {"song", "", "file:song"},
      {"a/b/", "", "file:"},
  };
  for (const Case& c : cases) EXPECT_EQ(favorite_ids_for_file(c.name), (FavoriteIds{c.jamendo_id, c.file_id})) << c.name;

  const std::vector<Track> favorites{jamendo_track("", "blank"), jamendo_track("file:song.mp3", "own"),
                                     jamendo_track("55", "jamendo"), jamendo_track("file:jamendo_55.mp3", "later")};
  EXPECT_EQ(favorite_for_track(favorites, "x/song.mp3"), &favorites[1]);
  EXPECT_EQ(favorite_for_track(favorites, "jamendo_55.mp3"), &favorites[2]);
  EXPECT_EQ(favorite_for_track(favorites, "other.mp3"), nullptr) << "an empty Jamendo id matches nothing";
}

TEST_F(MusicLibrary, KeepingAProjectFileAsFavoriteAndTakingItOut) {
  write_text(project() / "Morning.Walk.mp3", "ID3 audio bytes");
  ASSERT_TRUE(write_track_credit(project(), "Morning.Walk.mp3",
                                 {.title = "Morning Walk", .artist = "Léa", .url = "https://page",
                                  .licenseUrl = "https://creativecommons.org/licenses/by/4.0/"}));
  write_text(favorites() / "Morning.Walk.mp3", "an earlier favourite of the same name");

  Library library;
  auto shown = add_music_favorite(library, project(), "assets/Morning.Walk.mp3", {}, true);
  ASSERT_TRUE(shown) << shown.error().message;
  EXPECT_EQ(*shown, "Morning Walk");
  ASSERT_EQ(library.favorites.size(), 1u);
  const Track own = library.favorites.front();
  EXPECT_EQ(own, (Track{.id = "file:Morning.Walk.mp3",
                        .name = "Morning Walk",
                        .artist = "Léa",
                        .download = "Morning.Walk 2.mp3",
                        .licenseUrl = "https://creativecommons.org/licenses/by/4.0/",
                        .shareUrl = "https://page",
                        .kind = TrackKind::Own}));
  EXPECT_EQ(read_text(favorites() / "Morning.Walk 2.mp3"), "ID3 audio bytes");
  EXPECT_EQ(read_track_credit(favorites(), "Morning.Walk 2.mp3"), read_track_credit(project(), "Morning.Walk.mp3"));
  EXPECT_EQ(load_music_library(), library);

  auto again = add_music_favorite(library, project(), "Morning.Walk.mp3", {}, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, "Morning Walk");
  EXPECT_EQ(library.favorites.size(), 1u) << "already a favourite: nothing changes";

  auto out = add_music_favorite(library, project(), "Morning.Walk.mp3", {}, false);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "Morning Walk");
  EXPECT_TRUE(library.favorites.empty());
  EXPECT_FALSE(fs::exists(favorites() / "Morning.Walk 2.mp3"));
  EXPECT_FALSE(fs::exists(favorites() / "Morning.Walk 2.credit.json"));
  EXPECT_TRUE(fs::exists(favorites() / "Morning.Walk.mp3"));
  EXPECT_EQ(load_music_library(), Library{});
}

TEST_F(MusicLibrary, AddingFavoritesFromFilesOtherwise) {
  write_text(project() / "demo", "raw");
  write_text(project() / "jamendo_77.mp3", "jamendo audio");
  fs::create_directories(project() / "folder.mp3");
  Library library;

  auto plain = add_music_favorite(library, project(), "demo", {}, true);
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(*plain, "demo");
  EXPECT_EQ(library.favorites.front().download, "demo.mp3") << "no extension: mp3";
  EXPECT_EQ(library.favorites.front().artist, "Your track");
  EXPECT_FALSE(fs::exists(favorites() / "demo.credit.json")) << "no credit, no side file";

  const std::vector<Track> known{jamendo_track("77", "Known"), jamendo_track("77", "Second")};
  auto jamendo = add_music_favorite(library, project(), "jamendo_77.mp3", known, true);
  ASSERT_TRUE(jamendo);
  EXPECT_EQ(*jamendo, "Known");
  EXPECT_EQ(library.favorites.front(), known.front());
  EXPECT_FALSE(fs::exists(favorites() / "jamendo_77.mp3")) << "a known Jamendo track is not copied";

  const Library before = library;
  auto off = add_music_favorite(library, project(), "calm/Quiet-Sea-Ab12Cd.mp3", {}, false);
  ASSERT_TRUE(off);
  EXPECT_EQ(*off, "Quiet-Sea");
  EXPECT_EQ(library, before);

  for (std::string_view name : {"gone.mp3", "folder.mp3", "x/.."}) {
    auto gone = add_music_favorite(library, project(), name, {}, true);
    ASSERT_FALSE(gone) << name;
    const std::string part(name.substr(name.rfind('/') + 1));
    EXPECT_EQ(gone.error().message, "\"" + part + "\" is not in this project any more");
  }
  EXPECT_EQ(library, before);

  fs::remove_all(favorites());
  write_text(favorites(), "a file where the folder goes");
  write_text(project() / "fresh.mp3", "audio");
  auto blocked = add_music_favorite(library, project(), "fresh.mp3", {}, true);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "Could not make the favourites folder " + core::path_display(favorites()) +
                                         ": " + std::make_error_code(std::errc::not_a_directory).message() + ".");
  EXPECT_EQ(library, before);
}

TEST_F(MusicLibrary, UniqueFilePath) {
  write_text(root_ / "a.mp3", "");
  write_text(root_ / "a 2.mp3", "");
  EXPECT_EQ(unique_file_path(root_.path(), "a", "mp3"), "a 3.mp3");
  fs::create_directory(root_ / "b.wav");
  EXPECT_EQ(unique_file_path(root_.path(), "b", "wav"), "b 2.wav");
  fs::create_symlink(root_ / "nowhere", root_ / "c.mp3");
  EXPECT_EQ(unique_file_path(root_.path(), "c", "mp3"), "c 2.mp3");
  EXPECT_EQ(unique_file_path(root_.path(), "d", "mp3"), "d.mp3");
}

TEST(MusicLibraryWithoutDataFolder, DoesWhatTheFolderlessTableSays) {
  test::TempFolder root;
  test::ScopedEnv home("HOME", std::nullopt);
  test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  ASSERT_FALSE(platform::user_folders().music_library_file);

  EXPECT_EQ(load_music_library(), Library{});
  EXPECT_TRUE(save_music_library({.favorites = {jamendo_track("1", "N")}}));
  MusicLibraryWatch watch;
  EXPECT_TRUE(refresh_music_library(watch));
  EXPECT_EQ(watch.state, LibraryFileState::Absent);

  Library library{.favorites = {{.id = "file:a.mp3", .name = "a", .artist = "x", .download = "a.mp3",
                                 .kind = TrackKind::Own}}};
  remove_music_favorite(library, "file:a.mp3");
  EXPECT_TRUE(library.favorites.empty());

  write_text(root / "a.mp3", "audio");
  auto kept = add_music_favorite(library, root.path(), "a.mp3", {}, true);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().message, "Kestrova has no folder to keep favourites in");
}

TEST_F(MusicLibrary, CrossingSavesAlwaysLeaveOneWholeLibrary) {
  const Library a = golden_library();
  const Library b{.recent = {jamendo_track("2", "Two")}};
  const std::string text_a = music_library_text(a);
  const std::string text_b = music_library_text(b);
  ASSERT_TRUE(save_music_library(a));

  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!done) {
      const std::string text = read_text(file());
      if (text != text_a && text != text_b) ++bad;
    }
  });
  auto saver = [&](const Library& library) {
    for (int i = 0; i < 200; ++i) {
      if (!save_music_library(library)) ++bad;
    }
  };
  std::thread first(saver, std::cref(a));
  std::thread second(saver, std::cref(b));
  first.join();
  second.join();
  done = true;
  reader.join();

  EXPECT_EQ(bad, 0);
  const Library last = load_music_library();
  EXPECT_TRUE(last == a || last == b);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file().parent_path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left";
}

}  // namespace
}  // namespace kr::library
