#include "export/share_links.hpp"

#include <cstdio>

#include <gtest/gtest.h>

namespace kr::export_ {
namespace {

// The digest of `text` by the system's sha256sum, as bytes.
std::vector<std::uint8_t> sha256sum_of(const std::string& text) {
  const std::string command = "printf %s '" + text + "' | sha256sum";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return {};
  char hex[65] = {};
  EXPECT_EQ(std::fread(hex, 1, 64, pipe), 64u);
  ::pclose(pipe);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 64; i += 2) bytes.push_back(std::uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return bytes;
}

TEST(ShareLinks, LinkIdFromTheProjectId) {
  const auto digest = sha256sum_of("kestrova-share/TestProj01");
  ASSERT_EQ(digest.size(), 32u);
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += kLinkIdAlphabet[digest[i] % 62];
  EXPECT_EQ(share_link_id_of("TestProj01"), expected);

  const std::optional<ShareResult> no_share;
  EXPECT_EQ(share_link_id("TestProj01", no_share, "https://127.0.0.1:8443"), "https://127.0.0.1:8443/s/" + expected);
  EXPECT_EQ(share_link_id("TestProj01", no_share), std::string(share_server_url()) + "/s/" + expected);
  EXPECT_EQ(share_link_id("TestProj01", no_share), share_link_id("TestProj01", no_share)) << "the same id, the same link";
  EXPECT_NE(share_link_id("TestProj02", no_share), std::string(share_server_url()) + "/s/" + expected);

  for (const std::string id : {"", "x", "a much longer project identifier \xE2\x9C\x93"}) {
    const std::string link_id = share_link_id_of(id);
    EXPECT_EQ(link_id.size(), 12u);
    EXPECT_EQ(link_id.find_first_not_of(kLinkIdAlphabet), std::string::npos) << link_id;
  }
}

TEST(ShareLinks, LinkWithoutAProjectId) {
  std::optional<ShareResult> share_result;
  EXPECT_EQ(share_link_id("", share_result), std::nullopt);
  share_result = ShareFailed{"The share server sent no link."};
  EXPECT_EQ(share_link_id("", share_result), std::nullopt);
  share_result = ShareLinks{.url = "https://share.example/s/abc"};
  EXPECT_EQ(share_link_id("", share_result), "https://share.example/s/abc");
}

std::vector<std::string> labels(const std::vector<LinkRow>& rows) {
  std::vector<std::string> out;
  for (const LinkRow& row : rows) out.push_back(row.label);
  return out;
}

TEST(ShareLinks, Rows) {
  const std::string page = "https://share.example/s/abc";
  const std::string video = "https://cdn.example/abc.mp4?a=1&b=2";
  const std::string poster = "https://cdn.example/abc.jpg";

  const auto bare = share_link_rows({.url = page}, "Demo");
  EXPECT_EQ(labels(bare), (std::vector<std::string>{"Page", "Markdown"}));
  EXPECT_EQ(bare[0], (LinkRow{page, "Page", "The page anyone can watch: paste it in a message, email or ticket"}));
  EXPECT_EQ(bare[1].value, "[Demo](" + page + ")");
  EXPECT_EQ(share_link_rows({.url = page, .poster = poster}, "Demo")[1].value, "[![Demo](" + poster + ")](" + page + ")")
      << "a poster alone changes only the Markdown row";
  EXPECT_EQ(labels(share_link_rows({.url = page, .poster = poster}, "Demo")), labels(bare));

  const auto full = share_link_rows({.url = page, .video = video, .poster = poster}, "  [Beta] Intro ");
  EXPECT_EQ(labels(full), (std::vector<std::string>{"Page", "Video file", "Markdown", "Embed"}));
  EXPECT_EQ(full[1].value, video);
  EXPECT_EQ(full[1].hint, "The MP4 itself, for players and tools that take a video address");
  EXPECT_EQ(full[2].value, "[![Beta Intro](" + poster + ")](" + page + ")");
  EXPECT_EQ(full[2].hint, "For GitHub, Notion and docs: the poster image, linked to the page");
  EXPECT_EQ(full[3].value,
            "<video src=\"https://cdn.example/abc.mp4?a=1&amp;b=2\" poster=\"" + poster +
                "\" controls playsinline width=\"640\" title=\"[Beta] Intro\"></video>");
  EXPECT_EQ(full[3].hint, "HTML for a web page: the video plays right there");

  const auto untitled = share_link_rows({.url = page, .video = video}, " \t ");
  EXPECT_EQ(untitled[2].value, "[Watch the video](" + page + ")");
  EXPECT_EQ(untitled[3].value, "<video src=\"https://cdn.example/abc.mp4?a=1&amp;b=2\" controls playsinline "
                               "width=\"640\" title=\"Watch the video\"></video>");

  const auto quoted = share_link_rows({.url = page, .video = video}, "Say \"hi\" > <b>");
  EXPECT_NE(quoted[3].value.find("title=\"Say &quot;hi&quot; > &lt;b>\""), std::string::npos) << quoted[3].value;
}

TEST(ShareLinks, AttributeEscape) {
  EXPECT_EQ(html_attribute_escape(R"(a & "b" <c> 'd' &amp;)"), "a &amp; &quot;b&quot; &lt;c> 'd' &amp;amp;");
  EXPECT_EQ(html_attribute_escape(""), "");
}

}  // namespace
}  // namespace kr::export_
