#pragma once
// The project's page link and the ready-made links and snippets the export
// panel offers for copying once a project has been shared.
//
// A project's page link is derived from its id alone, so the program knows
// it before the first upload; the page stays empty until a share of the
// project completes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_records.hpp"

namespace kr::export_ {

// The share server's base address, a build setting (KR_SHARE_SERVER_URL).
std::string_view share_server_url();

// The 62 characters of link ids: digits, capitals, small letters.
inline constexpr std::string_view kLinkIdAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr std::size_t kLinkIdLength = 12;

// The link id of a project: for each of the first 12 bytes b of the SHA-256
// digest of "kestrova-share/" + `project_id`, the alphabet's character at
// b mod 62.
std::string share_link_id_of(std::string_view project_id);

// The project's page link: `server` + "/s/" + the link id of `project_id`;
// without a project id, the url of a successful `share_result`; else none.
std::optional<std::string> share_link_id(std::string_view project_id, const std::optional<ShareResult>& share_result,
                                         std::string_view server = share_server_url());

// One row of the Links section: what is shown and copied, the row's name and
// the hover text of its copy button.
struct LinkRow {
  std::string value;
  std::string label;
  std::string hint;

  friend bool operator==(const LinkRow&, const LinkRow&) = default;
};

// The rows for `links` under the video title `title` (trimmed; "Watch the
// video" when empty): "Page", "Video file" (with a video), "Markdown" (the
// poster linked to the page, or a text link; the title without "[" and "]"),
// "Embed" (with a video: an HTML video element, attributes escaped).
std::vector<LinkRow> share_link_rows(const ShareLinks& links, std::string_view title);

// `text` made safe inside a double-quoted HTML attribute value: "&", the
// double quote and "<" become entities; everything else stays.
std::string html_attribute_escape(std::string_view text);

}  // namespace kr::export_
