#include "library/music/music_track.hpp"

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace kr::library {
namespace {

using core::Json;

std::string one_track_list(std::string_view members) { return "[{" + std::string(members) + "}]"; }

constexpr std::string_view kRequired = R"("id":"7","name":"N","artist":"A","download":"d")";

TEST(MusicTrack, TheFourRequiredMembersReadWithDefaults) {
  auto tracks = parse_music_library_track(one_track_list(kRequired));
  ASSERT_TRUE(tracks) << tracks.error().display();
  ASSERT_EQ(tracks->size(), 1u);
  const Track& t = tracks->front();
  EXPECT_EQ(t.id, "7");
  EXPECT_EQ(t.name, "N");
  EXPECT_EQ(t.artist, "A");
  EXPECT_EQ(t.download, "d");
  EXPECT_EQ(t.duration, 0u);
  EXPECT_FALSE(t.image);
  EXPECT_FALSE(t.licenseUrl);
  EXPECT_FALSE(t.shareUrl);
  EXPECT_EQ(t.kind, TrackKind::Jamendo);
}

TEST(MusicTrack, ReadingTable) {
  struct Case {
    std::string members;  // added after the required ones
    std::string error;    // empty: reads
  };
  const std::string r(kRequired);
  const Case cases[] = {
      {R"("duration":0)", ""},
      {R"("duration":4294967295)", ""},
      {R"("duration":12.5)", "invalid type: floating point `12.5`, expected u32"},
      {R"("duration":-1)", "invalid value: integer `-1`, expected u32"},
      {R"("duration":"3")", "invalid type: string \"3\", expected u32"},
      {R"("duration":4294967296)", "invalid value: integer `4294967296`, expected u32"},
      {R"("kind":"own")", ""},
      {R"("kind":"Own")", "unknown variant `Own`, expected one of `jamendo`, `library`, `own`"},
      {R"("kind":null)", "invalid type: null, expected a string"},
      {R"("image":null,"licenseUrl":"l","shareUrl":null)", ""},
      {R"("image":5)", "invalid type: integer `5`, expected a string"},
      {R"("id":"again")", "duplicate field `id`"},
      {R"("Kind":"whatever","extra":{"nested":[1,2]})", ""},
  };
  for (const Case& c : cases) {
    auto tracks = parse_music_library_track(one_track_list(r + "," + c.members));
    if (c.error.empty()) {
      EXPECT_TRUE(tracks) << c.members << ": " << tracks.error().display();
    } else {
      ASSERT_FALSE(tracks) << c.members;
      EXPECT_EQ(tracks.error().message, c.error) << c.members;
      EXPECT_NE(tracks.error().line, 0u) << "a text error carries its position";
    }
  }
}

TEST(MusicTrack, MissingMembersAndBadShapesFailTheWholeList) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"([{"id":"1","name":"N","artist":"A"}])", "missing field `download`"},
      {R"([{"name":"N","artist":"A","download":"d"}])", "missing field `id`"},
      {R"([{"id":1,"name":"N","artist":"A","download":"d"}])", "invalid type: integer `1`, expected a string"},
      {R"([{"id":"1","name":"N","artist":"A","download":"d"}, 3])", "invalid type: integer `3`, expected struct Track"},
      {R"({"id":"1"})", "invalid type: map, expected a sequence"},
      {R"([{"id":"1","name":"N","artist":"A","download":"d"}] x)", "trailing characters"},
  };
  for (const Case& c : cases) {
    auto tracks = parse_music_library_track(c.text);
    ASSERT_FALSE(tracks) << c.text;
    EXPECT_EQ(tracks.error().message, c.error) << c.text;
  }
}

TEST(MusicTrack, WritesNullsAndKindOnlyWhenNotFromJamendo) {
  Track jamendo{.id = "7", .name = "N", .artist = "A", .download = "d"};
  Track library = jamendo;
  library.kind = TrackKind::Library;
  library.image = "cover";
  Track own = jamendo;
  own.kind = TrackKind::Own;
  own.duration = 61;
  const std::vector<Track> tracks{jamendo, library, own};

  Json root = Json::object();
  music_track_to_value(*root.get_ptr<Json::object_t*>(), "list", tracks);
  const std::string text = core::write_json_compact(root);
  EXPECT_EQ(text,
            R"({"list":[)"
            R"({"id":"7","name":"N","artist":"A","duration":0,"download":"d","image":null,"licenseUrl":null,"shareUrl":null},)"
            R"({"id":"7","name":"N","artist":"A","duration":0,"download":"d","image":"cover","licenseUrl":null,"shareUrl":null,"kind":"library"},)"
            R"({"id":"7","name":"N","artist":"A","duration":61,"download":"d","image":null,"licenseUrl":null,"shareUrl":null,"kind":"own"}]})");

  auto back = parse_music_library_track(core::write_json_compact((*root.get_ptr<Json::object_t*>()).front().second));
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, tracks);
}

TEST(MusicTrack, LibraryAssetTrack) {
  struct Case {
    std::string name, id, title, artist;
  };
  const Case cases[] = {
      {"calm/Morning-Walk-Ab12Cd.mp3", "library:morning-walk", "Morning-Walk", "Calm"},
      {"x.mp3", "library:x", "x", "Library"},
      {"/x.mp3", "library:x", "x", ""},
      {"ßtrasse/x.mp3", "library:x", "x", "SStrasse"},
      {"élan/x.mp3", "library:x", "x", "Élan"},
  };
  for (const Case& c : cases) {
    const Track t = library_asset_track(c.name);
    EXPECT_EQ(t.id, c.id) << c.name;
    EXPECT_EQ(t.name, c.title) << c.name;
    EXPECT_EQ(t.artist, c.artist) << c.name;
    EXPECT_EQ(t.download, c.name);
    EXPECT_EQ(t.duration, 0u);
    EXPECT_FALSE(t.image || t.licenseUrl || t.shareUrl);
    EXPECT_EQ(t.kind, TrackKind::Library);
  }
}

}  // namespace
}  // namespace kr::library
