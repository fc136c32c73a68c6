#include "project/document/package_meta.hpp"

#include <gtest/gtest.h>

#include "core/json/envelope.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;

std::string meta(std::string_view text) {
  return testing::round_trip(text, deserialize_package_meta, serialize_package_meta);
}

TEST(PackageMeta, NewRecordRoundTripsToTheNanosecond) {
  const PackageMeta fresh = new_package_meta();
  EXPECT_EQ(fresh.version, "4.0.4-4926");
  EXPECT_EQ(fresh.requiredVersion, "4.0.0");
  EXPECT_TRUE(fresh.extra.empty());
  const auto now = core::Instant::now();
  EXPECT_LE(fresh.createdAt, now);
  EXPECT_GT(fresh.createdAt.seconds, now.seconds - 60);

  PackageMeta precise = fresh;
  precise.createdAt.nanos = 123456789;
  auto again = deserialize_package_meta(serialize_package_meta(precise));
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again->createdAt, precise.createdAt);
  EXPECT_EQ(again->version, precise.version);
  EXPECT_EQ(again->requiredVersion, precise.requiredVersion);
  EXPECT_TRUE(again->extra.empty());
}

TEST(PackageMeta, ReadsAndWrites) {
  struct Case {
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"app": {"n": 1}, "version": "4.0.4-4926", "requiredVersion": "4.0.0",
          "createdAt": "2024-05-01T12:00:00+02:00", "z": 1.5})",
       canonical(R"({"version": "4.0.4-4926", "requiredVersion": "4.0.0",
         "createdAt": "2024-05-01T10:00:00Z", "app": {"n": 1}, "z": 1.5})")},
      {R"({"version": "", "requiredVersion": "9", "createdAt": "2024-05-01 12:00:00.25utc"})",
       canonical(R"({"version": "", "requiredVersion": "9",
         "createdAt": "2024-05-01T12:00:00.250Z"})")},
      {R"({"version": "4", "createdAt": "2024-05-01T10:00:00Z"})",
       "error: missing field `requiredVersion`"},
      {R"({})", "error: missing field `version`"},
      {R"({"version": "4", "requiredVersion": "4", "createdAt": 5})",
       "error: invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
      {R"({"version": "4", "requiredVersion": "4", "createdAt": "yesterday"})",
       "error: input contains invalid characters"},
      {R"(["4", "4", "2024-05-01T10:00:00Z"])",
       "error: invalid type: sequence, expected struct PackageMeta"},
  };
  for (const Case& c : cases) EXPECT_EQ(meta(c.input), c.expected) << c.input;
}

TEST(PackageMeta, FileRoundTripKeepsExtrasAndDates) {
  const std::string_view file = R"({
  "json": {
    "version": "4.0.4-4926",
    "requiredVersion": "4.0.0",
    "createdAt": "2024-05-01T10:00:00.123456Z",
    "krApp": {
      "build": 7,
      "ratio": 0.5
    }
  },
  "meta": {
    "values": {
      "createdAt": [
        "Date"
      ]
    },
    "v": 1
  }
})";
  auto envelope = core::read_envelope(file);
  ASSERT_TRUE(envelope);
  auto record = deserialize_package_meta(std::move(envelope->json));
  ASSERT_TRUE(record) << record.error().message;
  const std::string_view dates[] = {"createdAt"};
  auto text = core::encode_document_file(serialize_package_meta(*record), dates);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, file);
}

}  // namespace
}  // namespace kr::project
