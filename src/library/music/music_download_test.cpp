#include "library/music/music_download.hpp"

#include <optional>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_files.hpp"
#include "library/music/music_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using test::Reply;
using testing::jamendo_track;
using testing::kJamendoAudioHost;
using testing::kJamendoCoverHost;
using testing::MusicServer;
using testing::names_in;
using testing::url_on;

std::string bytes_of(std::initializer_list<int> values, std::size_t size = 12) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  out.resize(size, '\0');
  return out;
}

TEST(AudioSniffing, SignaturesInOrder) {
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
      {"FORM\0\0\0\0AIFF"s, "aiff"},
      {"FORM\0\0\0\0AIFC"s, "aiff"},
      {"FORM\0\0\0\0AIFZ"s, "aiff"},  // the first three letters decide
      {"ID3\x04\0\0\0\0\0\0\0\0"s, "mp3"},
      {"OggS\0\x02\0\0\0\0\0\0"s, "ogg"},
      {"RIFF\x24\0\0\0WAVE"s, "wav"},
      {"RIFF\x24\0\0\0AVI "s, std::nullopt},
      {"fLaC\0\0\0\x22\0\0\0\0"s, "flac"},
      {"\0\0\0\x20" "ftypM4A "s, "m4a"},
      {bytes_of({0xFF, 0xF1}), "aac"},  // ADTS
      {bytes_of({0xFF, 0xF9}), "aac"},
      {bytes_of({0xFF, 0xFB}), "mp3"},  // MPEG-1 layer III
      {bytes_of({0xFF, 0xE3}), "mp3"},
      {bytes_of({0xFF, 0xE0}), std::nullopt},        // no layer
      {bytes_of({0xFF, 0xD8, 0xFF}), std::nullopt},  // a JPEG
      {"ID3\x04\0\0\0\0\0\0\0"s, std::nullopt},  // 11 bytes
      {"<!DOCTYPE html>"s, std::nullopt},
      {""s, std::nullopt},
  };
  for (const auto& [bytes, format] : cases) {
    const std::string shown(sniff_audio_format(bytes).value_or("(none)"));
    EXPECT_EQ(sniff_audio_format(bytes), format) << bytes.size() << " bytes gave " << shown;
  }
}

TEST(SafeFileStems, KeepLettersDigitsAndAFewMarks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1234567", "1234567"},
      {"a/b:c.d", "abcd"},
      {"Don't (Stop), now - ok_1", "Don't (Stop), now - ok_1"},
      {"  padded \t", "padded"},
      {"Ünïcödé 日本 ٣", "Ünïcödé 日本 ٣"},
      {"½ Ⅻ", "½ Ⅻ"},  // numbers of other kinds
      {"../../etc/passwd", "etcpasswd"},
      {"!@#$%^&*.;", ""},
      {"emoji 🎵 end", "emoji  end"},
      {std::string("bad\xff" "byte"), "badbyte"},
      {std::string(100, 'a'), std::string(80, 'a')},
      {std::string(79, 'a') + " b", std::string(79, 'a')},  // cut at 80, then trimmed
      {std::string(90, '.') + "x", "x"},  // dropped characters do not count
  };
  for (const auto& [text, stem] : cases) EXPECT_EQ(safe_file_stem(text), stem) << text;
  // Eighty characters, not eighty bytes.
  std::string wide;
  for (int i = 0; i < 90; ++i) wide += "é";
  EXPECT_EQ(safe_file_stem(wide).size(), 160u);
}

TEST(JamendoAddresses, DomainAndSubdomainsOverHttpsOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://jamendo.com", true},
      {"https://jamendo.com/track/1", true},
      {"https://prod-1.storage.jamendo.com/download?id=1", true},
      {"https://usercontent.jamendo.com?type=album&id=1", true},
      {"http://prod-1.storage.jamendo.com/x", false},
      {"HTTPS://jamendo.com/x", false},
      {"https://Jamendo.com/x", false},
      {"https://notjamendo.com/x", false},
      {"https://jamendo.com.evil.test/x", false},
      {"https://jamendo.com:443/x", false},
      {"https://.jamendo.com/x", true},
      {"https://user@jamendo.com/x", false},
      {"https://evil.test/?https://jamendo.com", false},
      {"https://evil.test#.jamendo.com", false},
      {"https://evil.test\\.jamendo.com/x", false},
      {"https://evil.test@cdn.jamendo.com/x", true},  // user information; the host is Jamendo's
      {"https://", false},
      {"", false},
  };
  for (const auto& [url, accepted] : cases) EXPECT_EQ(is_jamendo_url(url), accepted) << url;
  const MusicHosts other{.jamendo_domain = "music.test"};
  EXPECT_TRUE(is_jamendo_url("https://cdn.music.test/a", other));
  EXPECT_FALSE(is_jamendo_url("https://jamendo.com/a", other));
}

TEST(TrackFileNames, EachKind) {
  Track jamendo = jamendo_track("1234");
  EXPECT_EQ(track_audio_file_name(jamendo), "jamendo_1234.mp3");
  jamendo.id = "../x.y";
  EXPECT_EQ(track_audio_file_name(jamendo), "jamendo_xy.mp3");
  jamendo.id = "///";
  EXPECT_EQ(track_audio_file_name(jamendo), "jamendo_.mp3");
  EXPECT_EQ(track_audio_file_name(library_asset_track("calm/Morning.mp3")), "calm/Morning.mp3");
  Track own;
  own.kind = TrackKind::Own;
  own.id = "file:My Song.wav";
  EXPECT_EQ(track_audio_file_name(own), "My Song.wav");
  own.id = "file:file:twice.mp3";
  EXPECT_EQ(track_audio_file_name(own), "twice.mp3");
  own.id = "plain.mp3";
  EXPECT_EQ(track_audio_file_name(own), "plain.mp3");
}

TEST(DownloadToMemory, SizeLimitsOnStreamedBodies) {
  MusicServer music;
  const std::string path = "/big";
  const std::string url = url_on(testing::kFileHost, path);

  // Announced over the limit: refused before the body, which would stall.
  Reply announced = Reply::generated(kMusicFileLimit + 1, "ab");
  announced.stall = 20s;
  music.server.route("GET", path, announced);
  const auto start = std::chrono::steady_clock::now();
  auto refused = download_to_memory(url, kMusicFileLimit, nullptr, {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "that file is too large (over 150 MB)");

  // Without a length: exactly the limit passes, one byte more fails.
  music.server.route("GET", path, Reply::generated(kMusicFileLimit, "xyz", true));
  auto exact = download_to_memory(url, kMusicFileLimit, nullptr, {});
  ASSERT_TRUE(exact) << exact.error();
  ASSERT_EQ(exact->body.size(), kMusicFileLimit);
  EXPECT_EQ(exact->body.substr(kMusicFileLimit - 3), "xyz");
  EXPECT_FALSE(exact->contentDisposition);
  exact->body = std::string();

  music.server.route("GET", path, Reply::generated(kMusicFileLimit + 1, "xyz", true));
  auto over = download_to_memory(url, kMusicFileLimit, nullptr, {});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "that file is too large (over 150 MB)");
}

TEST(DownloadToMemory, ProgressOnlyWithAnAnnouncedLength) {
  MusicServer music;
  const std::string url = url_on(testing::kFileHost, "/file");
  music.server.route("GET", "/file", Reply::generated(1'000'000, "p"));
  testing::ProgressLog sized;
  auto file = download_to_memory(url, kMusicFileLimit, &sized.cell, sized.repaint());
  ASSERT_TRUE(file) << file.error();
  ASSERT_GE(sized.seen.size(), 2u);
  EXPECT_TRUE(std::is_sorted(sized.seen.begin(), sized.seen.end()));
  EXPECT_GT(sized.seen.front(), 0.0f);
  EXPECT_FLOAT_EQ(sized.seen.back(), 1.0f);
  EXPECT_EQ(music.server.requests_to("/file").back().header("User-Agent"), "Kestrova");

  music.server.route("GET", "/file", Reply::generated(1'000'000, "p", true));
  testing::ProgressLog unsized;
  ASSERT_TRUE(download_to_memory(url, kMusicFileLimit, &unsized.cell, unsized.repaint()));
  EXPECT_TRUE(unsized.seen.empty());
  EXPECT_EQ(unsized.cell.load(), -1.0f);
}

TEST(DownloadToMemory, Failures) {
  MusicServer music;
  music.server.route("GET", "/gone", Reply::status_only(410));
  music.server.route("GET", "/ftp", Reply::redirect("ftp://files.example.test/a.mp3"));
  music.server.route("GET", "/loop", Reply::redirect("/loop"));
  Reply cut = Reply::bytes(std::string(10'000, 'c'));
  cut.cut_after = 100;
  music.server.route("GET", "/cut", cut);
  music.server.route("GET", "/moved", Reply::redirect(url_on(testing::kFileHost, "/final?token=1"), 301));
  Reply final_reply = Reply::bytes("landed");
  final_reply.headers.push_back({"Content-Disposition", "attachment; filename=\"a.mp3\""});
  music.server.route("GET", "/final", final_reply);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/gone", "download failed: the server answered 410"},
      {"/missing", "download failed: the server answered 404"},
      {"/ftp", "download failed: Unknown Scheme"},
      {"/loop", "download failed: Too Many Redirects"},
      {"/cut", "download failed: Network Error"},
  };
  for (const auto& [path, message] : cases) {
    auto file = download_to_memory(url_on(testing::kFileHost, path), kMusicFileLimit, nullptr, {});
    ASSERT_FALSE(file) << path;
    EXPECT_TRUE(file.error().starts_with(message)) << path << ": " << file.error();
  }
  auto unknown = download_to_memory("https://elsewhere.test/a.mp3", kMusicFileLimit, nullptr, {});
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().starts_with("download failed: Dns Failed")) << unknown.error();
  EXPECT_EQ(music.server.requests_to("/loop").size(), 6u);  // the first and five redirects

  auto moved = download_to_memory(url_on(testing::kFileHost, "/moved"), kMusicFileLimit, nullptr, {});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->body, "landed");
  EXPECT_EQ(moved->contentDisposition, "attachment; filename=\"a.mp3\"");
}

TEST(DownloadToMemory, AnHttpsDownloadIsNotRedirectedToHttp) {
  MusicServer music;
  test::TempFolder folder;
  test::ScopedUserFolders user_folders(folder.path());
  const std::string plain = "http://" + std::string(testing::kFileHost) + "/plain.mp3";
  music.server.route("GET", "/download/track/9/mp32/", Reply::redirect(plain));
  music.server.route("GET", "/", Reply::redirect(plain, 307));
  music.server.route("GET", "/to-http", Reply::redirect(plain, 301));
  const std::string refused = "download failed: Insecure request attempted with https_only set";

  auto direct = download_to_memory(url_on(testing::kFileHost, "/to-http"), kMusicFileLimit, nullptr, {});
  ASSERT_FALSE(direct);
  EXPECT_TRUE(direct.error().starts_with(refused)) << direct.error();

  auto track = jamendo_download(jamendo_track("9"), folder.path(), nullptr, {});
  ASSERT_FALSE(track);
  EXPECT_TRUE(track.error().starts_with(refused)) << track.error();
  EXPECT_TRUE(names_in(folder.path() / "assets").empty());
}

TEST(AtomicWrites, ReplaceTheFileAndLeaveNoPartialFile) {
  test::TempFolder folder;
  const fs::path target = folder.path() / "song.mp3";
  ASSERT_TRUE(write_file_atomically(target, "old"));
  ASSERT_TRUE(write_file_atomically(target, "new"));
  EXPECT_EQ(testing::file_text(target), "new");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>({"song.mp3"}));

  // A folder in the way: the rename fails, and the partial file goes.
  fs::create_directories(folder.path() / "taken.mp3" / "inside");
  auto failed = write_file_atomically(folder.path() / "taken.mp3", "bytes");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Could not save ")) << failed.error();
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>({"song.mp3", "taken.mp3"}));
  EXPECT_FALSE(write_file_atomically(folder.path() / "no-folder" / "x.mp3", "bytes"));
}

TEST(JamendoDownload, StoresTheTrackWithItsCreditOnce) {
  MusicServer music;
  test::TempFolder folder;
  const fs::path package = folder.path() / "package";
  const fs::path assets = package / "assets";
  fs::create_directories(package);
  Track track = jamendo_track("1234");
  music.server.route("GET", "/download/track/1234/mp32/", Reply::bytes(testing::mp3_bytes(300'000), "audio/mpeg"));

  testing::ProgressLog progress;
  auto name = jamendo_download(track, package, &progress.cell, progress.repaint());
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(*name, "jamendo_1234.mp3");
  EXPECT_EQ(testing::file_text(assets / *name), testing::mp3_bytes(300'000));
  ASSERT_GE(progress.seen.size(), 2u);
  EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
  EXPECT_FLOAT_EQ(progress.seen.back(), 1.0f);
  const auto requests = music.requests_to_host(kJamendoAudioHost);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "client_id=secret");
  const std::string credit = R"({
  "title": "Song 1234",
  "artist": "Artist 1234",
  "url": "https://www.jamendo.com/track/1234",
  "licenseUrl": "https://creativecommons.org/licenses/by/4.0/"
})";
  EXPECT_EQ(testing::file_text(assets / "jamendo_1234.credit.json"), credit);

  // A second pick: no request, the same name, the credit written anew.
  track.name = "Renamed";
  testing::ProgressLog again;
  auto second = jamendo_download(track, package, &again.cell, again.repaint());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, "jamendo_1234.mp3");
  EXPECT_EQ(music.requests_to_host(kJamendoAudioHost).size(), 1u);
  EXPECT_TRUE(again.seen.empty());
  EXPECT_EQ(read_track_credit(assets, *second)->title, "Renamed");
  EXPECT_EQ(names_in(assets), std::vector<std::string>({"jamendo_1234.credit.json", "jamendo_1234.mp3"}));
}

TEST(JamendoDownload, RefusalsAndBodiesThatAreNoMp3) {
  MusicServer music;
  test::TempFolder folder;
  struct Case {
    std::string id;
    std::optional<std::string> licence;
    std::string download;
    std::string message;
  };
  const std::vector<Case> refused = {
      {"1", std::string(testing::kLicenceBySa), "", "this track's licence does not allow it under a video"},
      {"2", std::nullopt, "", "this track's licence does not allow it under a video"},
      {"3", std::string(testing::kLicenceBy), "https://evil.test/a.mp3", "not a Jamendo download"},
      {"4", std::string(testing::kLicenceBy), "http://prod-1.storage.jamendo.com/a.mp3", "not a Jamendo download"},
  };
  for (const Case& c : refused) {
    Track track = jamendo_track(c.id);
    track.licenseUrl = c.licence;
    if (!c.download.empty()) track.download = c.download;
    auto name = jamendo_download(track, folder.path(), nullptr, {});
    ASSERT_FALSE(name) << c.id;
    EXPECT_EQ(name.error(), c.message);
  }
  EXPECT_TRUE(music.server.requests().empty());
  EXPECT_FALSE(fs::exists(folder.path() / "assets"));

  const std::vector<std::string> bodies = {
      std::string("OggS\0\x02\0\0\0\0\0\0\0\0", 14),
      bytes_of({0xFF, 0xF1, 0x50, 0x80}, 64),
      std::string("ID3\x04\0\0\0\0\0\0\0", 11),
  };
  for (const std::string& body : bodies) {
    music.server.route("GET", "/download/track/5/mp32/", Reply::bytes(body));
    auto name = jamendo_download(jamendo_track("5"), folder.path(), nullptr, {});
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error(), "Jamendo did not send an MP3");
  }
  EXPECT_TRUE(names_in(folder.path() / "assets").empty());

  music.server.route("GET", "/download/track/6/mp32/", Reply::status_only(503));
  auto unavailable = jamendo_download(jamendo_track("6"), folder.path(), nullptr, {});
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error(), "download failed: the server answered 503");

  // A file where the folder must go.
  fs::create_directories(folder.path() / "blocked");
  EXPECT_TRUE(write_file_atomically(folder.path() / "blocked" / "assets", "x"));
  auto no_folder = jamendo_download(jamendo_track("7"), folder.path() / "blocked", nullptr, {});
  ASSERT_FALSE(no_folder);
  EXPECT_TRUE(no_folder.error().starts_with("could not create the folder ")) << no_folder.error();
}

// A body without a length ends where the server stops: a track cut short
// that way, or an MP3 head over something else, is refused and nothing takes
// the track's name, however cleanly the body ends; one that never ends stops
// at the limit.
TEST(JamendoDownload, ABodyThatIsNoWholeTrackIsRefused) {
  MusicServer music;
  test::TempFolder folder;
  const fs::path package = folder.path() / "package";
  fs::create_directories(package);
  const std::string mp3 = testing::mp3_bytes();
  auto unannounced = [](std::string body, std::optional<std::size_t> cut = std::nullopt) {
    Reply reply = Reply::bytes(std::move(body), "audio/mpeg");
    reply.chunked = true;
    reply.cut_after = cut;
    return reply;
  };
  music.server.route("GET", "/download/track/1/mp32/", unannounced(mp3, mp3.size() / 2));
  music.server.route("GET", "/download/track/2/mp32/", unannounced(testing::mp3_bytes(300'000), 5000));
  music.server.route("GET", "/download/track/3/mp32/", unannounced("ID3\x04" + std::string(9000, '\x55')));
  music.server.route("GET", "/download/track/4/mp32/", Reply::generated(std::uint64_t{1} << 40, "ID3", true));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", std::string(music_detail::kNotWholeAudioMessage)},
      {"2", std::string(music_detail::kNotWholeAudioMessage)},
      {"3", std::string(music_detail::kNotWholeAudioMessage)},
      {"4", std::string(kTooLargeMessage)},
  };
  for (const auto& [id, expected] : cases) {
    auto name = jamendo_download(jamendo_track(id), package, nullptr, {});
    ASSERT_FALSE(name) << id;
    EXPECT_EQ(name.error(), expected) << id;
    EXPECT_TRUE(names_in(package / "assets").empty()) << id;
  }
}

// A package that is gone, before the download or during it, is never made
// again around the track.
TEST(JamendoDownload, ADeletedPackageStaysDeleted) {
  MusicServer music;
  test::TempFolder folder;
  const fs::path package = folder.path() / "Demo.kestrova";
  auto before = jamendo_download(jamendo_track("3"), package, nullptr, {});
  EXPECT_EQ(before, MusicJobReply(tl::unexpected(std::string("the project folder no longer exists"))));
  EXPECT_TRUE(music.server.requests().empty());

  fs::create_directories(package);
  const std::string mp3 = testing::mp3_bytes();
  music.server.route("GET", "/download/track/3/mp32/", [=](const test::RecordedRequest&) {
    fs::remove_all(package);
    return Reply::bytes(mp3, "audio/mpeg");
  });
  auto during = jamendo_download(jamendo_track("3"), package, nullptr, {});
  EXPECT_EQ(during, MusicJobReply(tl::unexpected(std::string("the project folder no longer exists"))));
  EXPECT_FALSE(fs::exists(package));
}

TEST(JamendoDownload, TheJobSendsOneReply) {
  MusicServer music;
  test::TempFolder folder;
  music.server.route("GET", "/download/track/8/mp32/", Reply::bytes(testing::mp3_bytes()));
  auto progress = std::make_shared<core::ProgressCell>(-1.0f);
  auto receiver = spawn_track_download(jamendo_track("8"), folder.path(), progress, {});
  auto reply = receiver.recv();
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, "jamendo_8.mp3");
  EXPECT_FLOAT_EQ(progress->load(), 1.0f);
  EXPECT_FALSE(receiver.recv());  // closed after the one reply
}

TEST(CoverDownloads, TwoJobsOnOneCoverLeaveOneWholeFile) {
  MusicServer music;
  test::TempFolder folder;
  const std::string a(1'500'000, 'a');
  const std::string b(1'500'000, 'b');
  std::atomic<int> served{0};
  music.server.route("GET", "/", [&](const test::RecordedRequest&) {
    Reply reply = Reply::bytes(served++ % 2 == 0 ? a : b, "image/jpeg");
    reply.stall_after = 700'000;
    reply.stall = 100ms;
    return reply;
  });
  auto [sender_a, receiver_a] = core::make_channel<CoverReady>();
  auto [sender_b, receiver_b] = core::make_channel<CoverReady>();
  const std::vector<CoverJob> jobs = {{"9", jamendo_track("9").image.value()}};
  std::thread one([&, sender = std::move(sender_a)]() mutable { cover_download_worker(std::move(sender), folder.path(), jobs, {}); });
  std::thread two([&, sender = std::move(sender_b)]() mutable { cover_download_worker(std::move(sender), folder.path(), jobs, {}); });
  one.join();
  two.join();
  EXPECT_TRUE(receiver_a.recv());
  EXPECT_TRUE(receiver_b.recv());
  const std::string cover = testing::file_text(folder.path() / "9.jpg");
  EXPECT_TRUE(cover == a || cover == b) << "a mixed file of " << cover.size() << " bytes";
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>({"9.jpg"}));
}

}  // namespace
}  // namespace kr::library
