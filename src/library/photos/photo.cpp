#include "library/photos/photo.hpp"

#include <array>

#include "core/json/json_writer.hpp"
#include "core/json/read_errors.hpp"
#include "library/music/music_record.hpp"

namespace kr::library {
namespace {

using namespace music_detail;

const std::array<MusicField<Photo>, 9> kPhotoFields = {{
    text_field<Photo, &Photo::id>("id"),
    text_field<Photo, &Photo::thumb>("thumb"),
    text_field<Photo, &Photo::full>("full"),
    optional_text_field<Photo, &Photo::color>("color"),
    optional_text_field<Photo, &Photo::author>("author"),
    optional_text_field<Photo, &Photo::authorUrl>("authorUrl"),
    optional_text_field<Photo, &Photo::photoUrl>("photoUrl"),
    text_field<Photo, &Photo::downloadLocation>("downloadLocation"),
    optional_text_field<Photo, &Photo::description>("description"),
}};

Status read_results(JsonReader& reader, SearchReply& reply) {
  KR_TRY_ASSIGN(JsonReader::Token token, reader.peek());
  if (token != JsonReader::Token::Array) return fail(reader.invalid_type("a sequence"));
  KR_TRY(reader.begin_array());
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) return {};
    KR_TRY_ASSIGN(Photo photo, parse_photo(reader));
    reply.results.push_back(std::move(photo));
  }
}

const std::array<MusicField<SearchReply>, 2> kReplyFields = {{
    {"results", true, &read_results, nullptr},
    u32_field<SearchReply, &SearchReply::totalPages>("totalPages"),
}};

// A record given as an array of its values in table order. Optional fields
// at the end may be left out; the error texts are those of the object form's
// readers elsewhere in the program.
template <class R, std::size_t N>
Result<R, JsonError> read_record_elements(JsonReader& reader, std::string_view name,
                                          const std::array<MusicField<R>, N>& fields) {
  std::size_t required = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].required) required = i + 1;
  }
  KR_TRY(reader.begin_array());
  R record{};
  std::size_t count = 0;
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) break;
    if (count < N) {
      KR_TRY(fields[count].read(reader, record));
    } else {
      KR_TRY(reader.skip_value());
    }
    ++count;
  }
  if (count < required) return fail(reader.error_at_last(core::invalid_length(count, core::struct_with_elements(name, N)).message));
  if (count > N) return fail(reader.error_at_last(core::invalid_length(count, core::kFewerElements).message));
  return record;
}

template <class R, std::size_t N>
Result<R, JsonError> read_record(JsonReader& reader, std::string_view name,
                                 const std::array<MusicField<R>, N>& fields) {
  KR_TRY_ASSIGN(JsonReader::Token token, reader.peek());
  if (token == JsonReader::Token::Array) return read_record_elements(reader, name, fields);
  return read_music_record(reader, name, fields);
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// A string member of `value` that is present and not empty.
std::optional<std::string> filled_text(const Json& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(std::string(key));
  if (found == value.end() || !found->is_string()) return std::nullopt;
  const auto& text = found->get_ref<const std::string&>();
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

Result<Photo, JsonError> parse_photo(JsonReader& reader) { return read_record(reader, "Photo", kPhotoFields); }

Result<SearchReply, JsonError> parse_photo_search_reply_text(std::string_view text) {
  JsonReader reader(text);
  KR_TRY_ASSIGN(SearchReply reply, read_record(reader, "SearchReply", kReplyFields));
  KR_TRY(reader.finish());
  return reply;
}

Json photo_search_request(std::string_view query, std::uint32_t page) {
  Json body = Json::object();
  body["query"] = std::string(query);
  body["page"] = page;
  return body;
}

Json photo_to_json(const FetchedPhoto& fetched) {
  const Photo& photo = fetched.photo;
  Json value = Json::object();
  value["image"] = fetched.image.string();
  value["id"] = photo.id;
  value["author"] = optional_text(photo.author);
  value["authorUrl"] = optional_text(photo.authorUrl);
  value["photoUrl"] = optional_text(photo.photoUrl);
  value["color"] = optional_text(photo.color);
  return value;
}

std::string referral_link(std::string_view url) {
  std::string link(url);
  link += url.find('?') == std::string_view::npos ? '?' : '&';
  link += "utm_source=kestrova&utm_medium=referral";
  return link;
}

PhotoCredit photo_credit(const Json& value) {
  PhotoCredit credit;
  credit.author = filled_text(value, "author");
  if (const auto author_url = filled_text(value, "authorUrl")) credit.author_link = referral_link(*author_url);
  const auto photo_url = filled_text(value, "photoUrl");
  credit.photo_link = referral_link(photo_url ? std::string_view(*photo_url) : kUnsplashHomePage);
  return credit;
}

std::string photo_credit_line(const Json& value) {
  const PhotoCredit credit = photo_credit(value);
  std::string line = "Photo by ";
  line += credit.author ? std::string_view(*credit.author) : kUnnamedPhotographer;
  if (credit.author_link) line += " (" + *credit.author_link + ")";
  line += " on Unsplash (" + credit.photo_link + ")";
  return line;
}

std::optional<ThumbnailJob> next_unseen_photo(std::span<const Photo> photos, std::size_t& position,
                                              const ThumbnailTable& table) {
  while (position < photos.size()) {
    const Photo& photo = photos[position++];
    if (!table.contains(photo.id)) return ThumbnailJob{photo.id, photo.thumb};
  }
  return std::nullopt;
}

}  // namespace kr::library
