#include "library/music/music_link.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "library/music/music_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using test::Reply;
using testing::kDropboxHost;
using testing::kFileHost;
using testing::MusicServer;
using testing::names_in;
using testing::url_on;

Reply audio_reply(std::string body, std::optional<std::string> disposition = std::nullopt) {
  Reply reply = Reply::bytes(std::move(body), "audio/mpeg");
  if (disposition) reply.headers.push_back({"Content-Disposition", *disposition});
  return reply;
}

TEST(PercentDecoding, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"My%20Song+Mix", "My Song Mix"},
      {"%41%62%4a%4A", "AbJJ"},
      {"%zz%4", "%zz%4"},       // a letter beyond F; one character at the end
      {"100%", "100%"},
      {"%4\xc3\xa9", "%4\xc3\xa9"},  // one ASCII character, then a non-ASCII one
      {"%C3%A9t%C3%A9", "été"},
      {"%FF%FE", "\uFFFD\uFFFD"},  // bytes that are no UTF-8
      {"%2B", "+"},
      {"", ""},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(percent_decode_lossy(text), decoded) << text;
}

TEST(DropboxLinks, MadeDirectDownloads) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://www.dropbox.com/s/abc/song.mp3?dl=0", "https://www.dropbox.com/s/abc/song.mp3?dl=1"},
      {"https://www.dropbox.com/scl/fi/x/a.mp3?rlkey=k&dl=0", "https://www.dropbox.com/scl/fi/x/a.mp3?rlkey=k&dl=1"},
      {"https://www.dropbox.com/s/abc/a.mp3?e=1", "https://www.dropbox.com/s/abc/a.mp3?e=1&dl=1"},
      {"https://www.dropbox.com/s/abc/a.mp3", "https://www.dropbox.com/s/abc/a.mp3?dl=1"},
      {"https://www.dropbox.com/s/abc/a.mp3?raw=1", "https://www.dropbox.com/s/abc/a.mp3?raw=1"},
      {"https://www.dropbox.com/s/abc/a.mp3?dl=1", "https://www.dropbox.com/s/abc/a.mp3?dl=1"},
      {"https://dropbox.com/s/dl=0/a.mp3?dl=0", "https://dropbox.com/s/dl=1/a.mp3?dl=1"},
      {"https://www.dropbox.com", "https://www.dropbox.com"},  // no "/" after the domain
      {"https://files.example.test/a.mp3?dl=0", "https://files.example.test/a.mp3?dl=0"},
  };
  for (const auto& [link, direct] : cases) EXPECT_EQ(direct_download_link(link), direct) << link;
}

TEST(LinkFileNames, FromContentDisposition) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"attachment; filename=\"plain.mp3\"", "plain.mp3"},
      {"attachment; filename=\"plain.mp3\"; filename*=UTF-8''%C3%A9t%C3%A9%20mix.mp3", "été mix.mp3"},
      {"attachment;filename*=\"utf-8''a%20b.mp3\"", "a b.mp3"},
      {"attachment; filename*=no-charset%21.wav", "no-charset!.wav"},
      {"attachment; filename=a%20b.mp3", "a%20b.mp3"},  // not decoded
      {"attachment; filename=\"\"; filename=second.mp3", ""},  // an empty part ends the search
      {"attachment; FILENAME=upper.mp3", std::nullopt},
      {"inline", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(content_disposition_file_name(value), name) << value;
}

TEST(LinkFileNames, FromTheAddress) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://files.example.test/music/My%20Song.mp3?x=1#t", "My Song.mp3"},
      {"https://files.example.test/music/album/", "album"},
      {"https://files.example.test/a//", "a"},
      {"https://files.example.test", ""},
      {"https://files.example.test?file=a.mp3", ""},
      {"https://files.example.test/", ""},
  };
  for (const auto& [link, name] : cases) EXPECT_EQ(link_address_file_name(link), name) << link;
}

TEST(LinkImport, StoresTheBytesUnderTheNameTheyEarn) {
  MusicServer music;
  test::TempFolder folder;
  const fs::path assets = folder.path() / "assets";
  music.server.route("GET", "/s/abc/share", [](const test::RecordedRequest& request) {
    if (request.query != "dl=1") return Reply::text("<!doctype html><html>preview</html>", "text/html");
    return audio_reply(testing::mp3_bytes(), "attachment; filename=\"fallback.mp3\"; filename*=UTF-8''Dropbox%20Song.mp3");
  });
  music.server.route("GET", "/music/Take%20One.mp3", audio_reply(testing::wav_bytes()));
  music.server.route("GET", "/music/", audio_reply(testing::mp3_bytes()));
  music.server.route("GET", "/%21%21%21.ogg", audio_reply(testing::ogg_bytes()));

  struct Case {
    std::string link;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"  " + url_on(kDropboxHost, "/s/abc/share?dl=0") + "\n", "Dropbox Song.mp3"},
      {url_on(kFileHost, "/music/Take%20One.mp3"), "Take One.wav"},  // the bytes decide the extension
      {url_on(kFileHost, "/music/Take%20One.mp3?again"), "Take One 2.wav"},
      {url_on(kFileHost, "/music/Take%20One.mp3#third"), "Take One 3.wav"},
      {url_on(kFileHost, "/music/"), "music.mp3"},
      {url_on(kFileHost, "/%21%21%21.ogg"), "linked-audio.ogg"},
  };
  testing::ProgressLog progress;
  for (const Case& c : cases) {
    auto name = import_audio_link(c.link, folder.path(), &progress.cell, progress.repaint());
    ASSERT_TRUE(name) << c.link << ": " << name.error();
    EXPECT_EQ(*name, c.name) << c.link;
  }
  EXPECT_EQ(testing::file_text(assets / "Take One 2.wav"), testing::wav_bytes());
  EXPECT_FLOAT_EQ(progress.cell.load(), 1.0f);
  const auto dropbox = music.requests_to_host(kDropboxHost);
  ASSERT_EQ(dropbox.size(), 1u);
  EXPECT_EQ(dropbox[0].query, "dl=1");
  EXPECT_EQ(names_in(assets), std::vector<std::string>({"Dropbox Song.mp3", "Take One 2.wav", "Take One 3.wav",
                                                        "Take One.wav", "linked-audio.ogg", "music.mp3"}));

  // A link without a path.
  music.server.route("GET", "/", audio_reply(testing::mp3_bytes()));
  auto bare = import_audio_link(url_on(kFileHost, ""), folder.path(), nullptr, {});
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(*bare, "linked-audio.mp3");
}

TEST(LinkImport, RefusalsWriteNothing) {
  MusicServer music;
  test::TempFolder folder;
  const fs::path assets = folder.path() / "assets";
  music.server.route("GET", "/page", Reply::text("\n  <!DocType HTML><p>hello</p>", "text/html"));
  music.server.route("GET", "/html", Reply::text(std::string(400, ' ') + "<HTML lang=en>", "text/html"));
  music.server.route("GET", "/late-html", Reply::text(std::string(600, ' ') + "<html>", "text/html"));
  music.server.route("GET", "/text", Reply::text("just some words here"));
  music.server.route("GET", "/short", Reply::bytes("ID3\x04"));
  music.server.route("GET", "/gone", Reply::status_only(404));
  const std::string web_page = std::string(kWebPageMessage);
  const std::string not_audio = std::string(kNotAudioMessage);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", std::string(kLinkSchemeMessage)},
      {"   ", std::string(kLinkSchemeMessage)},
      {"ftp://files.example.test/a.mp3", std::string(kLinkSchemeMessage)},
      {"HTTPS://files.example.test/a.mp3", std::string(kLinkSchemeMessage)},
      {"files.example.test/a.mp3", std::string(kLinkSchemeMessage)},
      {url_on(kFileHost, "/page"), web_page},
      {url_on(kFileHost, "/html"), web_page},
      {url_on(kFileHost, "/late-html"), not_audio},  // only the first 512 bytes are looked at
      {url_on(kFileHost, "/text"), not_audio},
      {url_on(kFileHost, "/short"), not_audio},
      {url_on(kFileHost, "/gone"), "download failed: the server answered 404"},
  };
  for (const auto& [link, message] : cases) {
    auto name = import_audio_link(link, folder.path(), nullptr, {});
    ASSERT_FALSE(name) << link;
    EXPECT_EQ(name.error(), message) << link;
  }
  EXPECT_FALSE(fs::exists(assets));
  EXPECT_EQ(music.server.requests().size(), 6u);  // the refused schemes reach nothing

  // A file where the folder must go.
  music.server.route("GET", "/a.mp3", audio_reply(testing::mp3_bytes()));
  ASSERT_TRUE(write_file_atomically(assets, "x"));
  auto no_folder = import_audio_link(url_on(kFileHost, "/a.mp3"), folder.path(), nullptr, {});
  ASSERT_FALSE(no_folder);
  EXPECT_TRUE(no_folder.error().starts_with("could not create the folder ")) << no_folder.error();

  // A package that went while the audio came is not made again.
  const fs::path package = folder.path() / "Demo.kestrova";
  fs::create_directories(package);
  const std::string mp3 = testing::mp3_bytes();
  music.server.route("GET", "/b.mp3", [=](const test::RecordedRequest&) {
    fs::remove_all(package);
    return audio_reply(mp3);
  });
  auto gone = import_audio_link(url_on(kFileHost, "/b.mp3"), package, nullptr, {});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package));
}

TEST(LinkImport, ImportsOfOneNameAtOnceEachGetTheirOwn) {
  MusicServer music;
  test::TempFolder folder;
  Reply slow = audio_reply(testing::mp3_bytes(200'000));
  slow.stall_after = 100'000;
  slow.stall = std::chrono::milliseconds(150);
  music.server.route("GET", "/x.mp3", slow);
  for (int round = 0; round < 3; ++round) {
    const fs::path package = folder.path() / ("package" + std::to_string(round));
    const fs::path assets = package / "assets";
    fs::create_directories(package);
    std::vector<Result<std::string, std::string>> names(2);
    std::thread one([&] { names[0] = import_audio_link(url_on(kFileHost, "/x.mp3"), package, nullptr, {}); });
    std::thread two([&] { names[1] = import_audio_link(url_on(kFileHost, "/x.mp3?b"), package, nullptr, {}); });
    one.join();
    two.join();
    ASSERT_TRUE(names[0] && names[1]);
    EXPECT_NE(*names[0], *names[1]);
    EXPECT_EQ(names_in(assets), std::vector<std::string>({"x 2.mp3", "x.mp3"}));
    EXPECT_EQ(testing::file_text(assets / "x 2.mp3"), testing::mp3_bytes(200'000));
  }
}

TEST(LinkImport, TheJobSendsOneReply) {
  MusicServer music;
  test::TempFolder folder;
  music.server.route("GET", "/a.flac", audio_reply(testing::flac_bytes()));
  auto progress = std::make_shared<core::ProgressCell>(-1.0f);
  auto receiver = spawn_link_import(url_on(kFileHost, "/a.flac"), folder.path(), progress, {});
  auto reply = receiver.recv();
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, "a.flac");
  EXPECT_FALSE(receiver.recv());
}

}  // namespace
}  // namespace kr::library
