#include "core/json/envelope.hpp"

#include <gtest/gtest.h>

#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"

namespace kr::core {
namespace {

std::string read_outcome(std::string_view text) {
  auto e = read_envelope(text);
  if (!e) return "error: " + e.error().display();
  std::string out = write_json_compact(e->json);
  if (e->meta) out += " meta " + write_json_compact(e->meta->values) + " v" + std::to_string(e->meta->v);
  return out;
}

TEST(Envelope, Reading) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"json": 5})", "5"},
      {R"({"meta": null, "json": {}})", "{}"},
      {R"({"extra": [1, {"a": [2]}], "json": "x", "more": null})", "\"x\""},
      {R"({})", "error: missing field `json` at line 1 column 2"},
      {R"({"json": 1, "json": 2})", "error: duplicate field `json` at line 1 column 19"},
      {R"({"json": 1, "meta": null, "meta": null})", "error: duplicate field `meta` at line 1 column 33"},
      {R"({"json": 1} x)", "error: trailing characters at line 1 column 13"},
      {"[7]", "7"},
      {"[]", "error: invalid length 0, expected struct Envelope with 2 elements at line 1 column 2"},
      {"[1, null, 3]", "error: trailing characters at line 1 column 11"},
      {"5", "error: invalid type: integer `5`, expected struct Envelope at line 1 column 1"},
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"{", "error: EOF while parsing an object at line 1 column 1"},
      // Meta forms.
      {R"({"json": 1, "meta": {}})", "1 meta {} v1"},
      {R"({"json": 1, "meta": []})", "1 meta {} v1"},
      {R"({"json": 1, "meta": {"v": 2, "x": [[{"y": []}]]}})", "1 meta {} v2"},
      {R"({"json": 1, "meta": {"values": {"b": 1, "a": 2, "b": 3}, "v": 1}})", R"(1 meta {"b":3,"a":2} v1)"},
      {R"({"json": 1, "meta": [{"a": ["Date"]}, 4]})", R"(1 meta {"a":["Date"]} v4)"},
      {R"({"json": 1, "meta": [{}, 1, 2]})", "error: trailing characters at line 1 column 29"},
      {R"({"json": 1, "meta": {"v": 1, "v": 1}})", "error: duplicate field `v` at line 1 column 33"},
      {R"({"json": 1, "meta": {"values": {}, "values": {}}})", "error: duplicate field `values` at line 1 column 44"},
      {R"({"json": 1, "meta": {"v": 4294967296}})", "error: invalid value: integer `4294967296`, expected u32 at line 1 column 36"},
      {R"({"json": 1, "meta": {"v": 1.5}})", "error: invalid type: floating point `1.5`, expected u32 at line 1 column 29"},
      {R"({"json": 1, "meta": "x"})", "error: invalid type: string \"x\", expected struct Meta at line 1 column 23"},
      {R"({"json": 1, "meta": {"values": [1]}})", "error: invalid type: sequence, expected a map at line 1 column 34"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_outcome(c.text), c.expected) << "input: " << c.text;
}

TEST(Envelope, DepthCountsTheEnvelope) {
  auto wrap = [](int levels) {
    return "{\"json\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  EXPECT_TRUE(read_envelope(wrap(126)));
  auto deep = read_envelope(wrap(127));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

TEST(Envelope, WriterLayoutAndRoundTrip) {
  EXPECT_EQ(write_envelope_pretty(Envelope{Json::object(), std::nullopt}).value(), "{\n  \"json\": {}\n}");
  EXPECT_EQ(write_envelope_pretty(Envelope{Json(1), Meta{}}).value(), "{\n  \"json\": 1,\n  \"meta\": {\n    \"v\": 1\n  }\n}");

  Json doc = Json::object();
  doc["version"] = "4.0.0";
  doc["createdAt"] = "2024-05-01T10:00:00Z";
  doc["updatedAt"] = nullptr;
  doc["lastSavedAt"] = "2024-05-01T12:00:00.250Z";
  doc["size"] = 48.0;
  doc["ratio"] = 16.0 / 9.0;
  const std::string_view dates[] = {"createdAt", "updatedAt", "lastSavedAt"};
  const std::string text = encode_document_file(doc, dates).value();
  const std::string expected =
      "{\n"
      "  \"json\": {\n"
      "    \"version\": \"4.0.0\",\n"
      "    \"createdAt\": \"2024-05-01T10:00:00Z\",\n"
      "    \"updatedAt\": null,\n"
      "    \"lastSavedAt\": \"2024-05-01T12:00:00.250Z\",\n"
      "    \"size\": 48,\n"
      "    \"ratio\": 1.7777777777777777\n"
      "  },\n"
      "  \"meta\": {\n"
      "    \"values\": {\n"
      "      \"createdAt\": [\n"
      "        \"Date\"\n"
      "      ],\n"
      "      \"lastSavedAt\": [\n"
      "        \"Date\"\n"
      "      ]\n"
      "    },\n"
      "    \"v\": 1\n"
      "  }\n"
      "}";
  EXPECT_EQ(text, expected);
  // Read back and write again: byte-identical.
  auto envelope = read_envelope(text);
  ASSERT_TRUE(envelope) << envelope.error().display();
  EXPECT_EQ(write_envelope_pretty(*envelope).value(), text);
  // No date set: no meta at all.
  EXPECT_EQ(encode_document_file(Json::object({{"createdAt", nullptr}}), dates).value(),
            "{\n  \"json\": {\n    \"createdAt\": null\n  }\n}");
}

TEST(Envelope, ReadJsonObject) {
  JsonReader r(R"({"b": 1, "a": 2, "b": 3})");
  auto obj = read_json_object(r);
  ASSERT_TRUE(obj);
  EXPECT_EQ(write_json_compact(*obj), R"({"b":3,"a":2})");
  JsonReader arr("[1]");
  EXPECT_EQ(read_json_object(arr).error().display(), "invalid type: sequence, expected a map at line 1 column 3");
}

}  // namespace
}  // namespace kr::core
