#include "library/music/music_search.hpp"

#include <array>
#include <utility>

#include "core/json/json_reader.hpp"
#include "core/utf8.hpp"
#include "net/backend.hpp"
#include "library/music/music_credit.hpp"
#include "library/music/music_record.hpp"

namespace kr::library {
namespace {

using namespace music_detail;

Status read_results(JsonReader& reader, MusicSearchReply& reply) {
  KR_TRY_ASSIGN(reply.results, read_music_tracks(reader));
  return {};
}

const std::array<MusicField<MusicSearchReply>, 2> kReplyFields = {{
    {"results", true, &read_results, nullptr},
    u32_field<MusicSearchReply, &MusicSearchReply::totalPages>("totalPages"),
}};

// Replaces every `from` in `text` by `to`, left to right, without looking at
// replaced text again.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string trimmed_query(std::string_view query) {
  const std::string valid = core::utf8_lossy(query);
  return std::string(core::trim_unicode_white_space(valid));
}

}  // namespace

Result<MusicSearchReply, core::JsonError> parse_music_search_reply_text(std::string_view text) {
  JsonReader reader(text);
  KR_TRY_ASSIGN(MusicSearchReply reply, read_music_record(reader, "SearchReply", kReplyFields));
  KR_TRY(reader.finish());
  return reply;
}

core::Json jamendo_search_request(std::string_view query, std::uint32_t page, bool instrumental, bool noncommercial) {
  core::Json body = core::Json::object();
  body["query"] = std::string(query);
  body["page"] = page;
  body["instrumental"] = instrumental;
  body["noncommercial"] = noncommercial;
  return body;
}

bool licence_allows_video(const Track& track, bool noncommercial) {
  const auto code = cc_licence_code(track.licenseUrl);
  return code && (*code == "by" || (noncommercial && *code == "by-nc"));
}

std::string decode_html_entities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kReferences = {{
      {"&quot;", "\""},
      {"&#039;", "'"},
      {"&#39;", "'"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&amp;", "&"},
  }};
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out(text);
  for (const auto& [from, to] : kReferences) {
    if (out.find(from) != std::string::npos) out = replace_all(out, from, to);
  }
  return out;
}

MusicSearchMessage jamendo_search(std::string_view query, std::uint32_t page, bool instrumental, bool noncommercial) {
  const core::Json body = jamendo_search_request(trimmed_query(query), page, instrumental, noncommercial);
  // Read from the text: a parsed value would hide a key given twice.
  auto reply = net::call_backend_function_text("jamendo", body, 15);
  if (!reply) return fail(std::move(reply.error()));
  auto read = parse_music_search_reply_text(*reply);
  if (!read) return fail("unexpected reply: " + read.error().message);
  MusicSearchReply page_reply;
  page_reply.totalPages = read->totalPages;
  for (Track& track : read->results) {
    if (!licence_allows_video(track, noncommercial)) continue;
    track.name = decode_html_entities(track.name);
    track.artist = decode_html_entities(track.artist);
    page_reply.results.push_back(std::move(track));
  }
  return page_reply;
}

}  // namespace kr::library
