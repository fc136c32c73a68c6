#include "app/agent/editor_agent_host.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent/agent_host_test_support.hpp"
#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_test_support.hpp"
#include "project/package_folder.hpp"
#include "project/preset/preset_edit.hpp"
#include "render/image.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using core::Json;
using library::testing::body_of;
using library::testing::jamendo_track;
using library::testing::kJamendoAudioHost;
using library::testing::mp3_bytes;
using library::testing::url_on;
using testing::HostFixture;
using testing::ServedHostFixture;
using testing::write_file;

std::string compact(const Json& value) { return core::write_json_compact(value); }

std::string text_of(const fs::path& path) {
  auto text = core::read_file(path);
  return text ? *text : "(unreadable)";
}

project::Config config_with_volume(double volume) {
  project::Config config = project::default_config();
  config.audio.backgroundAudioVolume = volume;
  return config;
}

TEST(HostApplyPreset, FindsTheFirstPresetOfTheNameIgnoringAsciiCase) {
  HostFixture f;
  ASSERT_TRUE(project::save_preset(f.presets_folder(), "Warm", config_with_volume(0.7), f.package));
  ASSERT_TRUE(project::save_preset(f.presets_folder(), "WÄrm", config_with_volume(0.4), f.package));
  const auto host = f.host();

  project::Project project = HostFixture::plain_project();
  ASSERT_TRUE(host->host_apply_preset("  warm ", project));
  EXPECT_EQ(project.config.audio.backgroundAudioVolume, 0.7);
  EXPECT_EQ(host->host_apply_preset("Wärm", project).error(), "no preset named Wärm");
  EXPECT_EQ(host->host_apply_preset(" Cold ", project).error(), "no preset named  Cold ");
  ASSERT_TRUE(host->host_apply_preset("WÄrm", project));
  EXPECT_EQ(project.config.audio.backgroundAudioVolume, 0.4);
}

TEST(HostApplyPreset, TriesOnlyTheFirstOfTwoPresetsOfOneName) {
  HostFixture f;
  write_file(f.assets() / "texture.png", "png");
  ASSERT_TRUE(project::save_preset(f.presets_folder(), "Warm", config_with_volume(0.7), f.package));
  // A second bundle, of the other recorder's kind, stored under the same name.
  fs::copy(f.presets_folder() / "Warm.kestrovapreset", f.presets_folder() / "Warm.ruzadevoridipreset",
           fs::copy_options::recursive);
  fs::remove_all(f.assets());
  const auto host = f.host();
  ASSERT_EQ(host->presets().size(), 2u);
  EXPECT_EQ(host->presets()[0].name, "Warm");
  EXPECT_EQ(host->presets()[1].name, "Warm");

  // The preset's assets come into the package.
  project::Project project = HostFixture::plain_project();
  ASSERT_TRUE(host->host_apply_preset("Warm", project));
  EXPECT_EQ(text_of(f.assets() / "texture.png"), "png");

  // The first one no longer loads: its error, the second is not tried.
  write_file(host->presets()[0].folder / "meta.json", "{");
  project = HostFixture::plain_project();
  const std::string error = host->host_apply_preset("Warm", project).error();
  EXPECT_TRUE(error.starts_with("JSON error in " + (host->presets()[0].folder / "meta.json").string())) << error;
  EXPECT_NE(project.config.audio.backgroundAudioVolume, 0.7);

  // With the package gone, a preset that loads is not applied.
  write_file(host->presets()[0].folder / "meta.json", text_of(host->presets()[1].folder / "meta.json"));
  fs::remove_all(f.package);
  EXPECT_EQ(host->host_apply_preset("warm", project).error(), project::kPackageFolderGone);
  EXPECT_FALSE(fs::exists(f.package));
}

// An Unsplash search reply of photos "p1" (with author, author page and a
// photo page holding a query) and "p2" (with none of them).
std::string photo_reply() {
  return R"({"results":[)"
         R"({"id":"p1","thumb":"https://images.unsplash.com/t1","full":"https://images.unsplash.com/f1",)"
         R"("color":"#112233","author":"Ann Lee","authorUrl":"https://unsplash.com/@ann",)"
         R"("photoUrl":"https://unsplash.com/photos/p1?x=1","downloadLocation":"https://api.unsplash.com/dl/p1",)"
         R"("description":"Sea at dawn"},)"
         R"({"id":"p2","thumb":"https://images.unsplash.com/t2","full":"https://images.unsplash.com/f2",)"
         R"("author":"","downloadLocation":"https://api.unsplash.com/dl/p2"}],"totalPages":3})";
}

// A real picture (4 × 4 pixels of one grey, PNG): the photo's download keeps
// only what decodes.
std::string photo_bytes(std::uint8_t grey) {
  const std::vector<std::uint8_t> rgba(4 * 4 * 4, grey);
  auto png = render::encode_png_rgba(rgba, 4, 4);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

class PhotoHost : public ServedHostFixture {
 public:
  PhotoHost() {
    answer_unsplash([](const test::RecordedRequest& request) {
      const Json body = body_of(request);
      if (body.contains("download")) {
        const std::string id = body["download"].get<std::string>().substr(std::string("https://api.unsplash.com/dl/").size());
        return test::Reply::json(R"({"url":"https://images.unsplash.com/photo-)" + id + R"(?ixid=7"})");
      }
      if (body["query"] == "sea") return test::Reply::json(photo_reply());
      if (body["query"] == "odd") return test::Reply::json(R"({"pages":1})");
      return test::Reply::json(R"({"results":[],"totalPages":0})");
    });
    server.route("GET", "/photo-p1", test::Reply::bytes(photo_bytes(0x10)));
    server.route("GET", "/photo-p2", test::Reply::bytes(photo_bytes(0x20)));
  }
};

TEST(HostPhotos, SearchRemembersTheLastResultsAndUseCreditsThePhoto) {
  PhotoHost f;
  const auto host = f.host();
  EXPECT_EQ(host->host_use_photo("p1").error(), "search_photos first: that id is not in the last results");

  auto found = host->host_search_photos("  sea \n");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(compact(*found), R"([{"id":"p1","description":"Sea at dawn","author":"Ann Lee","color":"#112233"},)"
                             R"({"id":"p2","description":null,"author":"","color":null}])");
  EXPECT_EQ(compact(body_of(f.server.requests_to(testing::kUnsplashFunction).back())), R"({"query":"sea","page":1})");

  for (const char* other : {"P1", " p1", "p1 "}) {
    EXPECT_EQ(host->host_use_photo(other).error(), "search_photos first: that id is not in the last results") << other;
  }
  auto used = host->host_use_photo("p1");
  ASSERT_TRUE(used) << used.error();
  EXPECT_EQ(compact(*used),
            R"({"image":"unsplash-p1.jpg","id":"p1","author":"Ann Lee","authorUrl":"https://unsplash.com/@ann",)"
            R"x("photoUrl":"https://unsplash.com/photos/p1?x=1","color":"#112233","credit":"Photo by Ann Lee )x"
            R"x((https://unsplash.com/@ann?utm_source=kestrova&utm_medium=referral) on Unsplash )x"
            R"x((https://unsplash.com/photos/p1?x=1&utm_source=kestrova&utm_medium=referral)"})x");
  EXPECT_EQ(text_of(f.assets() / "unsplash-p1.jpg"), photo_bytes(0x10));
  auto plain = host->host_use_photo("p2");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ((*plain)["credit"], Json("Photo by an Unsplash photographer on Unsplash "
                                     "(https://unsplash.com/?utm_source=kestrova&utm_medium=referral)"));

  // An empty search empties the list; an odd reply leaves it as it was.
  EXPECT_EQ(compact(host->host_search_photos("").value()), "[]");
  EXPECT_EQ(host->host_use_photo("p1").error(), "search_photos first: that id is not in the last results");
  ASSERT_TRUE(host->host_search_photos("sea"));
  EXPECT_TRUE(host->host_search_photos("odd").error().starts_with("unexpected reply: "));
  // The package goes: nothing is made again.
  fs::remove_all(f.package);
  EXPECT_EQ(host->host_use_photo("p1").error(), project::kPackageFolderGone);
  EXPECT_FALSE(fs::exists(f.package));
}

// A track of a search reply whose audio is on the fixture's Jamendo host.
std::string found_track(const std::string& id, const std::string& name) {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","artist":"Artist","duration":90,)" +
         R"("download":"https://prod-1.storage.jamendo.com/download/)" + id + R"(","licenseUrl":")" +
         std::string(library::testing::kLicenceBy) + R"(","shareUrl":"https://www.jamendo.com/track/)" + id + R"("})";
}

class MusicHost : public ServedHostFixture {
 public:
  MusicHost() {
    server.route("POST", std::string(library::testing::kJamendoFunction), [](const test::RecordedRequest& request) {
      const Json body = body_of(request);
      if (body["query"] == "calm") {
        return test::Reply::json(R"({"results":[)" + found_track("t1", "Calm one") + "," + found_track("t2", "Calm two") + "]}");
      }
      return test::Reply::json(R"({"results":[)" + found_track("t2", "Renamed two") + "," + found_track("t3", "Piano") + "]}");
    });
    for (const char* id : {"t1", "t2", "t3", "fav"}) {
      server.route("GET", std::string("/download/") + id, test::Reply::bytes(mp3_bytes()));
    }
  }

  std::size_t downloads() const { return requests_to_host(kJamendoAudioHost).size(); }
  std::vector<test::RecordedRequest> requests_to_host(std::string_view host) const {
    std::vector<test::RecordedRequest> out;
    for (auto& request : server.requests()) {
      if (request.host == host) out.push_back(request);
    }
    return out;
  }
};

TEST(HostMusic, SearchesAddToTheTracksTheAgentMayUse) {
  MusicHost f;
  library::Track favorite = jamendo_track("fav");
  favorite.download = url_on(kJamendoAudioHost, "/download/fav");
  HostFixture::save_library({favorite});
  const auto host = f.host();

  auto calm = host->host_search_music("calm", true);
  ASSERT_TRUE(calm) << calm.error();
  EXPECT_EQ(compact(*calm), R"([{"id":"t1","name":"Calm one","artist":"Artist","seconds":90,"license":"CC BY 4.0"},)"
                            R"({"id":"t2","name":"Calm two","artist":"Artist","seconds":90,"license":"CC BY 4.0"}])");
  EXPECT_EQ(compact(body_of(f.server.requests_to(library::testing::kJamendoFunction).back())),
            R"({"query":"calm","page":1,"instrumental":true,"noncommercial":false})");
  // The second search lists a known track again; the first record stays.
  auto piano = host->host_search_music("piano", false);
  ASSERT_TRUE(piano) << piano.error();
  EXPECT_EQ((*piano)[0]["name"], Json("Renamed two"));

  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"t1", "Calm one"}, {"t2", "Calm two"}, {"t3", "Piano"}, {"fav", "Song fav"}}) {
    auto used = host->host_use_music(id);
    ASSERT_TRUE(used) << id << ": " << used.error();
    EXPECT_EQ((*used)["fileName"], Json("jamendo_" + id + ".mp3"));
    EXPECT_EQ((*used)["name"], Json(name));
  }
  EXPECT_EQ(host->host_use_music("t4").error(), "that id is not in get_options favoriteMusic or a search_music result");

  // Used again: not fetched again, credited all the same.
  const std::size_t fetched = f.downloads();
  auto again = host->host_use_music("t1");
  ASSERT_TRUE(again);
  EXPECT_EQ(f.downloads(), fetched);
  EXPECT_EQ((*again)["credit"], Json("Music: \"Calm one\" by Artist (https://www.jamendo.com/track/t1), licensed "
                                     "under CC BY 4.0 (https://creativecommons.org/licenses/by/4.0/)"));
  // A credit side file that cannot be read gives no credit.
  fs::remove(f.assets() / library::credit_side_file_name("jamendo_t1.mp3"));
  fs::create_directory(f.assets() / library::credit_side_file_name("jamendo_t1.mp3"));
  EXPECT_EQ(host->host_use_music("t1").value()["credit"], Json());

  fs::remove_all(f.package);
  EXPECT_EQ(host->host_use_music("t2").error(), project::kPackageFolderGone);
  EXPECT_EQ(host->host_import_audio(url_on(kJamendoAudioHost, "/download/t2")).error(), project::kPackageFolderGone);
  EXPECT_FALSE(fs::exists(f.package));
}

TEST(HostMusic, FavoritesByNameIdOrProjectFile) {
  MusicHost f;
  library::Track recent = jamendo_track("r1");
  HostFixture::save_library({}, {recent});
  const auto host = f.host();
  ASSERT_TRUE(host->host_search_music("calm", true));
  write_file(f.assets() / "My Song.mp3", mp3_bytes());
  fs::create_directories(f.assets() / "folder.mp3");
  const auto favorite_ids = [] {
    std::vector<std::string> ids;
    for (const library::Track& track : library::load_music_library().favorites) ids.push_back(track.id);
    return ids;
  };

  // A built-in track by its base name, whatever its folder and upload id.
  auto built_in = host->host_favorite_music(" Library/Calm-Morning-8fK2pQz.mp3 ", true);
  ASSERT_TRUE(built_in) << built_in.error();
  EXPECT_EQ(compact(*built_in), R"({"name":"Calm-Morning","favorite":true})");
  EXPECT_EQ(compact(host->host_favorite_music("calm-morning.mp3", true).value()),
            R"({"name":"Calm-Morning","favorite":true})");
  EXPECT_EQ(favorite_ids(), (std::vector<std::string>{"library:calm-morning"}));
  // A found track and a recent one by id; taking out one that is no
  // favourite changes nothing.
  EXPECT_EQ(compact(host->host_favorite_music("t2", true).value()), R"({"name":"Calm two","favorite":true})");
  EXPECT_EQ(compact(host->host_favorite_music("r1", true).value()), R"({"name":"Song r1","favorite":true})");
  EXPECT_EQ(compact(host->host_favorite_music("t1", false).value()), R"({"name":"Calm one","favorite":false})");
  EXPECT_EQ(favorite_ids(), (std::vector<std::string>{"r1", "t2", "library:calm-morning"}));
  // A music file of the project becomes an own favourite.
  EXPECT_EQ(compact(host->host_favorite_music("My Song.mp3", true).value()), R"({"name":"My Song","favorite":true})");
  EXPECT_EQ(favorite_ids().front(), "file:My Song.mp3");

  for (const char* nothing : {"folder.mp3", "missing.mp3", "My Song.mp3/", ""}) {
    EXPECT_EQ(host->host_favorite_music(nothing, true).error(),
              "no track \"" + std::string(nothing) +
                  "\": use a name from get_options music, a Jamendo id from favoriteMusic or search_music, or a "
                  "music file in the project")
        << nothing;
  }
}

TEST(HostMusic, ImportsAudioFromLinksOnly) {
  MusicHost f;
  const auto host = f.host();
  write_file(f.temp.path() / "song.mp3", mp3_bytes());
  EXPECT_EQ(host->host_import_audio((f.temp.path() / "song.mp3").string()).error(),
            "Paste a link that starts with https://");
  auto linked = host->host_import_audio(url_on(kJamendoAudioHost, "/download/t3"));
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_EQ(*linked, "t3.mp3");
  EXPECT_EQ(text_of(f.assets() / "t3.mp3"), mp3_bytes());
}

}  // namespace
}  // namespace kr::app
