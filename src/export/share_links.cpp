#include "export/share_links.hpp"

#include "core/sha256.hpp"
#include "core/utf8.hpp"

#ifndef KR_SHARE_SERVER_URL
#define KR_SHARE_SERVER_URL "https://share.kestrova.app"
#endif

namespace kr::export_ {

std::string_view share_server_url() { return KR_SHARE_SERVER_URL; }

std::string share_link_id_of(std::string_view project_id) {
  const auto digest = core::sha256("kestrova-share/" + std::string(project_id));
  std::string id;
  id.reserve(kLinkIdLength);
  for (std::size_t i = 0; i < kLinkIdLength; ++i)
    id += kLinkIdAlphabet[static_cast<std::uint8_t>(digest[i]) % kLinkIdAlphabet.size()];
  return id;
}

std::optional<std::string> share_link_id(std::string_view project_id, const std::optional<ShareResult>& share_result,
                                         std::string_view server) {
  if (!project_id.empty()) return std::string(server) + "/s/" + share_link_id_of(project_id);
  if (share_result)
    if (const auto* links = std::get_if<ShareLinks>(&*share_result)) return links->url;
  return std::nullopt;
}

std::string html_attribute_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<LinkRow> share_link_rows(const ShareLinks& links, std::string_view title) {
  const std::string valid = core::utf8_lossy(title);
  std::string shown(core::trim_unicode_white_space(valid));
  if (shown.empty()) shown = "Watch the video";
  std::string markdown_title;
  for (const char c : shown)
    if (c != '[' && c != ']') markdown_title += c;

  std::vector<LinkRow> rows;
  rows.push_back({links.url, "Page", "The page anyone can watch: paste it in a message, email or ticket"});
  if (links.video)
    rows.push_back({*links.video, "Video file", "The MP4 itself, for players and tools that take a video address"});
  rows.push_back({links.poster ? "[![" + markdown_title + "](" + *links.poster + ")](" + links.url + ")"
                               : "[" + markdown_title + "](" + links.url + ")",
                  "Markdown", "For GitHub, Notion and docs: the poster image, linked to the page"});
  if (links.video) {
    const std::string poster = links.poster ? " poster=\"" + html_attribute_escape(*links.poster) + "\"" : "";
    rows.push_back({"<video src=\"" + html_attribute_escape(*links.video) + "\"" + poster +
                        " controls playsinline width=\"640\" title=\"" + html_attribute_escape(shown) +
                        "\"></video>",
                    "Embed", "HTML for a web page: the video plays right there"});
  }
  return rows;
}

}  // namespace kr::export_
