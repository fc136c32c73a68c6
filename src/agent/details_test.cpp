#include "agent/details.hpp"

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "fixtures/https_server.hpp"

namespace kr::agent {
namespace {

using core::Json;

export_::ExportDetailsSource source_with(std::string transcript, double duration_ms = 65'400) {
  export_::ExportDetailsSource source;
  source.project_name = "  Demo of the export  ";
  source.transcript_text = std::move(transcript);
  source.duration_ms = duration_ms;
  return source;
}

std::string transcript_in(const Json& body) {
  const std::string message = body["messages"][0]["content"].get<std::string>();
  return message.substr(message.find("Transcript:\n") + 12);
}

std::string repeated(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

TEST(DetailsRequest, TheBodyHoldsTheBriefTheSchemaAndOneUserMessage) {
  export_::ExportDetailsSource source = source_with("  hello there  ");
  source.chapter_titles = {"Intro", "Setting up"};
  const Json body = build_details_request(source);

  const std::string system = body["system"].get<std::string>();
  std::size_t chars = 0;
  for (unsigned char c : system) chars += (c & 0xC0) != 0x80;
  EXPECT_EQ(chars, 681u);
  EXPECT_EQ(system.substr(0, 30), "You write the details people p");
  EXPECT_EQ(system.substr(system.size() - 21), "most important first.");

  Json expected = body;
  expected["system"] = "S";
  EXPECT_EQ(core::write_json_compact(expected),
            R"({"max_tokens":4000,"system":"S","output_config":{"effort":"low","format":{"type":"json_schema",)"
            R"("schema":{"type":"object","properties":{"title":{"type":"string"},"description":{"type":"string"},)"
            R"("tags":{"type":"array","items":{"type":"string"}}},"required":["title","description","tags"],)"
            R"("additionalProperties":false}}},"messages":[{"role":"user","content":"Project name: Demo of the )"
            R"(export\nLength: 65 s\n\nChapters:\nIntro\nSetting up\n\nTranscript:\n  hello there  "}]})");
}

TEST(DetailsRequest, TheUserMessageCutsTheTranscriptAndRoundsTheLength) {
  const std::string marker = "\n[the rest of the transcript is left out]";
  EXPECT_EQ(marker.size(), 41u);
  const std::string full = repeated("a", 24'000);
  EXPECT_EQ(transcript_in(build_details_request(source_with(full))), full);
  EXPECT_EQ(transcript_in(build_details_request(source_with(full + "b"))), full + marker);
  const std::string wide = repeated("€", 24'000);
  EXPECT_EQ(transcript_in(build_details_request(source_with(wide))), wide) << "characters, not bytes";
  EXPECT_EQ(transcript_in(build_details_request(source_with(wide + "€"))), wide + marker);
  EXPECT_EQ(transcript_in(build_details_request(source_with(" \n\t \n"))),
            "(no transcript: nothing is said, or it was not transcribed)");
  EXPECT_EQ(transcript_in(build_details_request(source_with(""))),
            "(no transcript: nothing is said, or it was not transcribed)");

  for (const auto& [ms, seconds] : std::vector<std::pair<double, std::string>>{
           {1'499, "1"}, {1'500, "2"}, {0, "0"}, {65'400, "65"}, {2'500, "3"}}) {
    EXPECT_NE(details_user_message(source_with("x", ms)).find("\nLength: " + seconds + " s\n\n"), std::string::npos)
        << ms;
  }
  EXPECT_EQ(details_user_message(source_with("x")),
            "Project name: Demo of the export\nLength: 65 s\n\nChapters:\n(none)\n\nTranscript:\nx");
}

Json reply_with(std::vector<std::string> texts, std::string stop_reason = "end_turn") {
  Json content = Json::array();
  content.push_back(Json{{"type", "thinking"}, {"text", "ignored"}});
  for (std::string& text : texts) content.push_back(Json{{"type", "text"}, {"text", std::move(text)}});
  Json reply = Json::object();
  reply["content"] = std::move(content);
  reply["stop_reason"] = std::move(stop_reason);
  return reply;
}

TEST(DetailsReply, AnswersBecomeDetailsOrTheirErrors) {
  export_::ExportDetailsSource source = source_with("x");
  source.chapter_list = "0:00 Intro\n0:12 Setting up";
  const std::string answer = R"({"title": "Export a video", "description": "  A short tour.  ", "tags": ["export"]})";
  struct Case {
    std::string name;
    Json reply;
    Result<engine::VideoDetails, std::string> expected;
  };
  const engine::VideoDetails tour{"Export a video", "A short tour.\n\nChapters\n0:00 Intro\n0:12 Setting up",
                                  {"export"}, true};
  const std::vector<Case> cases = {
      {"whole", reply_with({answer}), tour},
      {"split inside the title", reply_with({R"({"title": "Export a)", R"( video", "description": "  A short tour.  ", "tags": ["export"]})"}), tour},
      {"cut off", reply_with({answer}, "max_tokens"), fail(std::string("Claude's answer was cut off."))},
      {"refused", reply_with({answer}, "refusal"), fail(std::string("Claude declined to write details for this video."))},
      {"a sentence after it", reply_with({answer + " Hope this helps!"}),
       fail(std::string("Claude's answer could not be read: trailing characters at line 1 column 85"))},
      {"fenced", reply_with({"```json\n" + answer + "\n```"}),
       fail(std::string("Claude's answer could not be read: expected value at line 1 column 1"))},
      {"empty", reply_with({}), fail(std::string("Claude's answer could not be read: EOF while parsing a value at line 1 column 0"))},
      {"quotes only", reply_with({R"({"title": " \" “” \" ", "description": "d"})"}), fail(std::string("Claude's answer has no title."))},
      {"not an object", reply_with({R"(["Export a video"])"}), fail(std::string("Claude's answer has no title."))},
      {"no description", reply_with({R"({"title": "T", "description": 4})"}),
       engine::VideoDetails{"T", "Chapters\n0:00 Intro\n0:12 Setting up", {}, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto details = parse_details_reply(c.reply, source);
    ASSERT_EQ(details.has_value(), c.expected.has_value()) << (details ? details->title : details.error());
    if (!details) {
      EXPECT_EQ(details.error(), c.expected.error());
      continue;
    }
    EXPECT_EQ(details->title, c.expected->title);
    EXPECT_EQ(details->description, c.expected->description);
    EXPECT_EQ(details->tags, c.expected->tags);
    EXPECT_TRUE(details->from_model);
  }
}

std::vector<std::string> tags_of(const Json& tags) {
  Json value = Json::object();
  value["title"] = "T";
  value["tags"] = tags;
  auto details = parse_details_reply(reply_with({core::write_json_compact(value)}), source_with(""));
  EXPECT_TRUE(details);
  return details ? details->tags : std::vector<std::string>{};
}

TEST(DetailsReply, TagsAreCleanedDeduplicatedAndLimited) {
  const std::string long_tag = repeated("x", 61);
  EXPECT_EQ(tags_of(Json::array({"#Tutorial", "tutorial", " ## ", long_tag, 7, "TUTORIAL"})),
            std::vector<std::string>{"Tutorial"});
  EXPECT_EQ(tags_of(Json::array({"Über", "über", "  # screen recording "})),
            (std::vector<std::string>{"Über", "über", "screen recording"}))
      << "only ASCII letters fold";

  Json thirteen = Json::array();
  std::vector<std::string> first_twelve;
  for (int i = 0; i < 13; ++i) {
    thirteen.push_back("tag " + std::to_string(i));
    if (i < 12) first_twelve.push_back("tag " + std::to_string(i));
  }
  EXPECT_EQ(tags_of(thirteen), first_twelve);

  Json sixty = Json::array();
  std::vector<std::string> first_eight;
  for (int i = 0; i < 10; ++i) {
    std::string tag = std::to_string(i) + repeated("é", 59);
    sixty.push_back(tag);
    if (i < 8) first_eight.push_back(tag);
  }
  EXPECT_EQ(tags_of(sixty), first_eight) << "8 × 62 = 496; a ninth makes 558";
  EXPECT_TRUE(tags_of(Json("tags")).empty());
}

TEST(DetailsModel, AsksTheAgentFunctionWithTheChosenModel) {
  test::HttpsServer server({"backend.kestrova.test"});
  server.route("POST", "/functions/v1/agent",
               test::Reply::json(R"({"content":[{"type":"text","text":"{\"title\":\"Made by the model\",\"tags\":[\"a\"]}"}],"stop_reason":"end_turn"})"));
  AgentDetailsModel model(AgentBackendConfig{"https://backend.kestrova.test/functions/v1/agent", "key", "device"});

  auto details = model.write_details(source_with("words"), " claude-haiku-5-5 ");
  ASSERT_TRUE(details) << details.error().message;
  EXPECT_EQ(details->title, "Made by the model");
  EXPECT_EQ(details->tags, std::vector<std::string>{"a"});
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const Json sent = *core::parse_json(requests[0].body);
  EXPECT_EQ(sent["device"], "device");
  EXPECT_EQ(sent["request"]["model"], "claude-haiku-5-5");
  EXPECT_EQ(sent["request"]["max_tokens"], 4000);

  server.route("POST", "/functions/v1/agent", test::Reply::json(R"({"content":[],"stop_reason":"refusal"})"));
  EXPECT_EQ(model.write_details(source_with("words"), "auto"),
            fail(Error{"Claude declined to write details for this video."}));
}

}  // namespace
}  // namespace kr::agent
