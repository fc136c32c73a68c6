#include "recording/hls_playlist.hpp"

#include <gtest/gtest.h>

namespace kr::recording {
namespace {

constexpr std::string_view kMasterUrl = "https://cdn.test/v/abc/master.m3u8?Policy=p&Signature=s";

TEST(HlsPlaylist, MasterPlaylistChoosesTheHighestBandwidth) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<MasterChoice> expected;
  };
  const std::vector<Case> cases = {
      {"higher second",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2400000\nhigh.m3u8\n",
       MasterChoice{"https://cdn.test/v/abc/high.m3u8", std::nullopt}},
      {"equal keeps the first",
       "#EXT-X-STREAM-INF:BANDWIDTH=500\r\nfirst.m3u8\r\n#EXT-X-STREAM-INF:BANDWIDTH=500\r\nsecond.m3u8\r\n",
       MasterChoice{"https://cdn.test/v/abc/first.m3u8", std::nullopt}},
      {"missing bandwidth counts as 0",
       "#EXT-X-STREAM-INF:RESOLUTION=1x1\nnone.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=+1\none.m3u8\n",
       MasterChoice{"https://cdn.test/v/abc/one.m3u8", std::nullopt}},
      {"average bandwidth is another attribute",
       "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=9000000,BANDWIDTH=100\na.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=200,AVERAGE-BANDWIDTH=1\nb.m3u8\n",
       MasterChoice{"https://cdn.test/v/abc/b.m3u8", std::nullopt}},
      {"a tag without a uri line is skipped",
       "#EXT-X-STREAM-INF:BANDWIDTH=100\n  \n other.m3u8 \n#EXT-X-STREAM-INF:BANDWIDTH=999\n#EXT-X-ENDLIST\n",
       MasterChoice{"https://cdn.test/v/abc/other.m3u8", std::nullopt}},
      {"no variant", "#EXTM3U\n#EXTINF:4,\nseg0.ts\n", std::nullopt},
      {"lower-case tag is no variant", "#ext-x-stream-inf:BANDWIDTH=1\nx.m3u8\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_master_playlist(c.text, kMasterUrl), c.expected) << c.name;
}

TEST(HlsPlaylist, AudioRenditionOfTheChosenGroup) {
  const std::string renditions =
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"no uri\",DEFAULT=YES\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"other\",NAME=\"o\",DEFAULT=YES,URI=\"other.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"aud\",DEFAULT=YES,URI=\"subs.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"first\",URI=\"first.m3u8\"\n";
  const std::string variant = "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"aud\"\nvideo.m3u8\n";

  auto first = read_master_playlist(renditions + variant, kMasterUrl);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->audio_url, "https://cdn.test/v/abc/first.m3u8");

  const std::string with_default =
      renditions + "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"second\",DEFAULT=YES,URI=\"/root/second.m3u8\"\n";
  auto second = read_master_playlist(with_default + variant, kMasterUrl);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->audio_url, "https://cdn.test/root/second.m3u8");

  auto none = read_master_playlist("#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"missing\"\nvideo.m3u8\n" + renditions,
                                   kMasterUrl);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->audio_url, std::nullopt);
}

TEST(HlsPlaylist, AttributeValues) {
  const std::string_view line = "#EXT-X-KEY:METHOD=AES-128,URI=\"https://k.test/key?a=1,b=2\",IV=0x1F";
  EXPECT_EQ(hls_attribute_value(line, "METHOD"), "AES-128");
  EXPECT_EQ(hls_attribute_value(line, "URI"), "https://k.test/key?a=1,b=2");
  EXPECT_EQ(hls_attribute_value(line, "IV"), "0x1F");
  EXPECT_EQ(hls_attribute_value(line, "KEYFORMAT"), std::nullopt);
  EXPECT_EQ(hls_attribute_value("BANDWIDTH=5,CODECS=\"avc1,mp4a\",RESOLUTION=2x2", "RESOLUTION"), "2x2");
  EXPECT_EQ(hls_attribute_value("NAME=\"open", "NAME"), "open");
  EXPECT_EQ(hls_attribute_value("X-BANDWIDTH=3", "BANDWIDTH"), std::nullopt);
}

TEST(HlsPlaylist, ReferencesResolveAgainstThePlaylist) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"https://cdn.test/a/b/list.m3u8?sig=1", "seg.ts", "https://cdn.test/a/b/seg.ts"},
      {"https://cdn.test/a/b/list.m3u8?sig=1", "sub/seg.ts?x=2", "https://cdn.test/a/b/sub/seg.ts?x=2"},
      {"https://cdn.test/a/list.m3u8", "https://other.test/seg.ts", "https://other.test/seg.ts"},
      {"https://cdn.test/a/list.m3u8", "http://plain.test/seg.ts", "http://plain.test/seg.ts"},
      {"https://cdn.test/a/list.m3u8?q=/x", "/root/seg.ts", "https://cdn.test/root/seg.ts"},
      {"https://cdn.test/a/list.m3u8", "//edge.test/seg.ts", "https://edge.test/seg.ts"},
      {"list.m3u8", "seg.ts", "list.m3u8seg.ts"},
  };
  for (const auto& [base, reference, expected] : cases) {
    EXPECT_EQ(resolve_playlist_url(base, reference), expected) << base << " + " << reference;
  }
}

TEST(HlsPlaylist, LocalNamesKeepShortExtensionsAndRepeatForTheSameAddress) {
  std::vector<PlaylistFile> files;
  const std::string_view base = "https://cdn.test/a/list.m3u8?sig=1";
  EXPECT_EQ(local_file_name("seg.ts?token=1", base, "v", files), "v0.ts");
  EXPECT_EQ(local_file_name("noextension", base, "v", files), "v1.bin");
  EXPECT_EQ(local_file_name("long.abcdef", base, "v", files), "v2.bin");
  EXPECT_EQ(local_file_name("clip.M4S#frag", base, "v", files), "v3.M4S");
  EXPECT_EQ(local_file_name("dir.v2/segment", base, "v", files), "v4.bin");
  EXPECT_EQ(local_file_name("https://cdn.test/a/seg.ts?token=1", base, "v", files), "v0.ts");
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0], (PlaylistFile{"https://cdn.test/a/seg.ts?token=1", "v0.ts"}));
  EXPECT_EQ(files[4].url, "https://cdn.test/a/dir.v2/segment");
}

TEST(HlsPlaylist, MediaPlaylistsNameLocalFiles) {
  const std::string text =
      "#EXTM3U\r\n"
      "#EXT-X-VERSION:7\n"
      "#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"800@0\"\n"
      "#EXT-X-KEY:METHOD=NONE\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.test/k1\"\n"
      "\n"
      "#EXTINF:2.0,\n"
      "  seg0.m4s?x=1  \n"
      "#EXTINF:2.0,\n"
      "seg1.m4s\n"
      "#EXTINF:2.0,\n"
      "seg0.m4s?x=1\n"
      "#EXT-X-ENDLIST\n";
  const auto localized = localize_media_playlist(text, "https://cdn.test/v/video.m3u8?Policy=p", "a");
  ASSERT_TRUE(localized) << localized.error();
  const LocalizedPlaylist& local = *localized;
  EXPECT_EQ(local.text,
            "#EXTM3U\n"
            "#EXT-X-VERSION:7\n"
            "#EXT-X-MAP:URI=\"a0.mp4\",BYTERANGE=\"800@0\"\n"
            "#EXT-X-KEY:METHOD=NONE\n"
            "#EXT-X-KEY:METHOD=AES-128,URI=\"a1.bin\"\n"
            "\n"
            "#EXTINF:2.0,\n"
            "a2.m4s\n"
            "#EXTINF:2.0,\n"
            "a3.m4s\n"
            "#EXTINF:2.0,\n"
            "a2.m4s\n"
            "#EXT-X-ENDLIST\n");
  const std::vector<PlaylistFile> expected = {
      {"https://cdn.test/v/init.mp4", "a0.mp4"},
      {"https://keys.test/k1", "a1.bin"},
      {"https://cdn.test/v/seg0.m4s?x=1", "a2.m4s"},
      {"https://cdn.test/v/seg1.m4s", "a3.m4s"},
  };
  EXPECT_EQ(local.files, expected);
  EXPECT_EQ(localize_media_playlist("", "https://cdn.test/x.m3u8", "v")->text, "");
}

TEST(HlsPlaylist, AttributeListsReadStrictly) {
  using Attributes = std::vector<HlsAttribute>;
  EXPECT_EQ(read_hls_attribute_list(R"(METHOD=AES-128,URI="https://k.test/key?a=1,b=2",IV=0x1F)"),
            (Attributes{{"METHOD", "AES-128", false}, {"URI", "https://k.test/key?a=1,b=2", true}, {"IV", "0x1F", false}}));
  EXPECT_EQ(read_hls_attribute_list(""), Attributes{});
  EXPECT_EQ(read_hls_attribute_list(R"(URI="")"), (Attributes{{"URI", "", true}}));
  const std::string unreadable = "the attribute list cannot be read";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"(URI="/seg/init.mp4",URI="file:///etc/passwd")", "the attribute URI appears twice"},
      {R"(METHOD=NONE,METHOD=AES-128)", "the attribute METHOD appears twice"},
      {R"(METHOD=NONE URI="file:///etc/passwd")", unreadable},
      {R"(uri="a.mp4")", unreadable},
      {R"(URI="a\",URI=\"file:///x")", unreadable},
      {R"(URI="open)", unreadable},
      {R"(URI="a"B=1)", unreadable},
      {R"(URI=a"b)", unreadable},
      {R"(METHOD=,URI="a")", unreadable},
      {R"(URI="a",)", unreadable},
      {R"(,URI="a")", unreadable},
      {"URI", unreadable},
      {"URI=\"a\tb\"", unreadable},
  };
  for (const auto& [list, why] : refused) {
    const auto read = read_hls_attribute_list(list);
    ASSERT_FALSE(read) << list;
    EXPECT_EQ(read.error(), why) << list;
  }
}

TEST(HlsPlaylist, MediaPlaylistsThatWouldReadOtherFilesAreRefused) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"#EXTM3U\n#EXT-X-MAP:URI=\"/seg/init.mp4\",URI=\"file:///etc/passwd\"\n#EXTINF:1,\nseg0.m4s\n",
       "line 2: the attribute URI appears twice"},
      {"#EXTM3U\n#EXT-X-KEY:METHOD=AES-128 URI=\"file:///k\"\n#EXTINF:1,\nseg0.ts\n",
       "line 2: the attribute list cannot be read"},
      {"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nnested.m3u8\n", "line 2: #EXT-X-STREAM-INF belongs in a master playlist"},
      {"#EXTM3U\n#EXTINF:1,\nseg0.ts\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"file:///a.m3u8\"\n",
       "line 4: #EXT-X-MEDIA belongs in a master playlist"},
      {"#EXTM3U\n#EXT-X-I-FRAME-STREAM-INF:URI=\"i.m3u8\"\n", "line 2: #EXT-X-I-FRAME-STREAM-INF belongs in a master playlist"},
      {"#EXTM3U\n#EXTINF:1,\r#EXT-X-MAP:URI=\"file:///etc/passwd\"\nseg0.ts\n",
       "line 2: a carriage return or a zero byte inside the line"},
      {std::string("#EXTM3U\n#EXTINF:1,\0#EXT-X-MAP:URI=\"file:///x\"\nseg0.ts\n", 54),
       "line 2: a carriage return or a zero byte inside the line"},
  };
  for (const auto& [text, why] : cases) {
    const auto local = localize_media_playlist(text, "https://cdn.test/v/video.m3u8", "v");
    ASSERT_FALSE(local) << text;
    EXPECT_EQ(local.error(), why);
  }
  // Tags that merely begin alike are no master tags.
  EXPECT_TRUE(localize_media_playlist("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:3\n#EXTINF:1,\nseg3.ts\n",
                                      "https://cdn.test/v/video.m3u8", "v"));
}

}  // namespace
}  // namespace kr::recording
