#include "library/photos/photo.hpp"

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace kr::library {
namespace {

using core::Json;

constexpr std::string_view kFox = R"({"id":"fox-1","thumb":"https://images.unsplash.com/t/fox","full":"https://images.unsplash.com/f/fox",
  "color":"#a0522d","author":"Ana Lopes","authorUrl":"https://unsplash.com/@ana","photoUrl":"https://unsplash.com/photos/fox-1",
  "downloadLocation":"https://api.unsplash.com/photos/fox-1/download","description":"A red fox"})";

Photo fox() {
  return {"fox-1", "https://images.unsplash.com/t/fox", "https://images.unsplash.com/f/fox", "#a0522d", "Ana Lopes",
          "https://unsplash.com/@ana", "https://unsplash.com/photos/fox-1",
          "https://api.unsplash.com/photos/fox-1/download", "A red fox"};
}

Result<SearchReply, core::JsonError> reply_of(std::string_view results, std::string_view rest = "") {
  return parse_photo_search_reply_text(R"({"results":)" + std::string(results) + std::string(rest) + "}");
}

TEST(UnsplashPhoto, PhotosReadFromObjectsInAnyOrderAndFromArrays) {
  const std::string reordered =
      R"({"extra":{"deep":[1]},"downloadLocation":"d","full":"f","thumb":"t","id":"x","color":null,"author":"A"})";
  const std::string as_array =
      R"(["fox-1","https://images.unsplash.com/t/fox","https://images.unsplash.com/f/fox","#a0522d","Ana Lopes",)"
      R"("https://unsplash.com/@ana","https://unsplash.com/photos/fox-1",)"
      R"("https://api.unsplash.com/photos/fox-1/download","A red fox"])";
  auto reply = parse_photo_search_reply_text(R"({"totalPages":7,"results":[)" + std::string(kFox) + "," + reordered +
                                             "," + as_array + R"(,["y","t","f",null,null,null,null,"d"]],"more":1})");
  ASSERT_TRUE(reply) << reply.error().display();
  EXPECT_EQ(reply->totalPages, 7u);
  ASSERT_EQ(reply->results.size(), 4u);
  EXPECT_EQ(reply->results[0], fox());
  EXPECT_EQ(reply->results[1], (Photo{"x", "t", "f", std::nullopt, "A", std::nullopt, std::nullopt, "d", std::nullopt}));
  EXPECT_EQ(reply->results[2], fox());
  EXPECT_EQ(reply->results[3], (Photo{"y", "t", "f", {}, {}, {}, {}, "d", {}}));

  // The reply itself as an array of one or two values.
  auto short_form = parse_photo_search_reply_text("[[]]");
  ASSERT_TRUE(short_form);
  EXPECT_EQ(short_form->totalPages, 0u);
  auto long_form = parse_photo_search_reply_text(R"([[["i","t","f",null,null,null,null,"d",null]],4294967295])");
  ASSERT_TRUE(long_form) << long_form.error().display();
  EXPECT_EQ(long_form->totalPages, 4294967295u);
  ASSERT_EQ(long_form->results.size(), 1u);

  auto no_pages = reply_of("[]");
  ASSERT_TRUE(no_pages);
  EXPECT_EQ(no_pages->totalPages, 0u) << "a reply without totalPages offers no further page";
}

TEST(UnsplashPhoto, ABadPhotoOrPageCountFailsTheWholeReply) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"results":[{"id":"a","thumb":"t","full":"f"}]})", "missing field `downloadLocation`"},
      {R"({"results":[{"id":"a","thumb":"t","id":"b","full":"f","downloadLocation":"d"}]})", "duplicate field `id`"},
      {R"({"results":[],"results":[]})", "duplicate field `results`"},
      {R"({"results":[],"totalPages":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"results":[],"totalPages":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"totalPages":1})", "missing field `results`"},
      {R"({"results":{}})", "invalid type: map, expected a sequence"},
      {R"({"results":[{"id":5,"thumb":"t","full":"f","downloadLocation":"d"}]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"results":[{"id":"a","thumb":null,"full":"f","downloadLocation":"d"}]})",
       "invalid type: null, expected a string"},
      {R"({"results":[["a","t","f",null,null,null,null]]})", "invalid length 7, expected struct Photo with 9 elements"},
      {R"({"results":[["a","t","f",null,null,null,null,"d",null,"extra"]]})",
       "invalid length 10, expected fewer elements in array"},
      {R"({"results":["fox"]})", "invalid type: string \"fox\", expected struct Photo"},
      {R"([])", "invalid length 0, expected struct SearchReply with 2 elements"},
      {R"("photos")", "invalid type: string \"photos\", expected struct SearchReply"},
  };
  for (const auto& c : cases) {
    auto reply = parse_photo_search_reply_text(c.text);
    ASSERT_FALSE(reply) << c.text;
    EXPECT_EQ(reply.error().message, c.message) << c.text;
    EXPECT_NE(reply.error().line, 0u) << c.text;
  }
}

TEST(UnsplashPhoto, TheSearchRequestAndTheProjectValueKeepTheirKeyOrder) {
  EXPECT_EQ(core::write_json_compact(photo_search_request("", 1)), R"({"query":"","page":1})");
  EXPECT_EQ(core::write_json_compact(photo_search_request("red fox", 4294967295u)),
            R"({"query":"red fox","page":4294967295})");

  EXPECT_EQ(core::write_json_compact(photo_to_json({fox(), "/p/assets/unsplash-fox-1.jpg"})),
            R"({"image":"/p/assets/unsplash-fox-1.jpg","id":"fox-1","author":"Ana Lopes",)"
            R"("authorUrl":"https://unsplash.com/@ana","photoUrl":"https://unsplash.com/photos/fox-1","color":"#a0522d"})");
  auto colourless = parse_photo_search_reply_text(R"({"results":[{"id":"a","thumb":"t","full":"f","color":null,"downloadLocation":"d"}]})");
  ASSERT_TRUE(colourless);
  EXPECT_FALSE(colourless->results[0].color);
  EXPECT_EQ(core::write_json_compact(photo_to_json({colourless->results[0], "a.jpg"})),
            R"({"image":"a.jpg","id":"a","author":null,"authorUrl":null,"photoUrl":null,"color":null})");
}

TEST(UnsplashPhoto, CreditLinesAndReferralLinks) {
  EXPECT_EQ(referral_link("https://unsplash.com/@ana"), "https://unsplash.com/@ana?utm_source=kestrova&utm_medium=referral");
  EXPECT_EQ(referral_link("https://unsplash.com/@ana?lang=pt"),
            "https://unsplash.com/@ana?lang=pt&utm_source=kestrova&utm_medium=referral");

  constexpr std::string_view kHome = " on Unsplash (https://unsplash.com/?utm_source=kestrova&utm_medium=referral)";
  struct Case {
    std::string value;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"{}", "Photo by an Unsplash photographer" + std::string(kHome)},
      {"null", "Photo by an Unsplash photographer" + std::string(kHome)},
      {R"(["Ana"])", "Photo by an Unsplash photographer" + std::string(kHome)},
      {R"({"author":"","authorUrl":"","photoUrl":""})", "Photo by an Unsplash photographer" + std::string(kHome)},
      {R"({"author":7,"authorUrl":null,"photoUrl":{}})", "Photo by an Unsplash photographer" + std::string(kHome)},
      {R"({"author":"Ana","authorUrl":"https://unsplash.com/@ana?x=1","photoUrl":"https://unsplash.com/photos/p"})",
       "Photo by Ana (https://unsplash.com/@ana?x=1&utm_source=kestrova&utm_medium=referral) on Unsplash "
       "(https://unsplash.com/photos/p?utm_source=kestrova&utm_medium=referral)"},
      {R"({"author":"Ana","authorUrl":"https://unsplash.com/@ana"})",
       "Photo by Ana (https://unsplash.com/@ana?utm_source=kestrova&utm_medium=referral)" + std::string(kHome)},
  };
  for (const auto& c : cases) {
    auto value = core::parse_json(c.value);
    ASSERT_TRUE(value);
    EXPECT_EQ(photo_credit_line(*value), c.line) << c.value;
  }
  EXPECT_EQ(photo_credit_line(photo_to_json({fox(), "x.jpg"})),
            "Photo by Ana Lopes (https://unsplash.com/@ana?utm_source=kestrova&utm_medium=referral) on Unsplash "
            "(https://unsplash.com/photos/fox-1?utm_source=kestrova&utm_medium=referral)");
}

TEST(UnsplashPhoto, NextUnseenPhotoSkipsPhotosWithAThumbnail) {
  std::vector<Photo> photos(4, fox());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    photos[i].id = "p" + std::to_string(i);
    photos[i].thumb = "t" + std::to_string(i);
  }
  const ThumbnailTable table = {{"p0", "/c/p0.jpg"}, {"p2", "/c/p2.jpg"}};
  std::vector<ThumbnailJob> jobs;
  std::size_t position = 0;
  while (auto job = next_unseen_photo(photos, position, table)) jobs.push_back(*job);
  EXPECT_EQ(jobs, (std::vector<ThumbnailJob>{{"p1", "t1"}, {"p3", "t3"}}));
  EXPECT_FALSE(next_unseen_photo(photos, position, table));
}

}  // namespace
}  // namespace kr::library
