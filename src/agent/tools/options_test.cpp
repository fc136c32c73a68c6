#include "agent/tools/options.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "agent/tools/dispatch.hpp"
#include "engine/device_mockup.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::FakeHost;
using testing::Json;
using testing::parse;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(OptionsTool, WithoutAHostAndWithAnEmptyOneTheSameThreeMembers) {
  const Json alone = options_tool_json(nullptr);
  EXPECT_EQ(keys_of(alone), (std::vector<std::string>{"gradients", "settings", "deviceFrames"}));
  FakeHost host;
  EXPECT_EQ(compact(options_tool_json(&host)), compact(alone));
  EXPECT_EQ(compact(alone["gradients"]),
            R"([{"name":"Indigo","stops":[{"color":"#4776e6","at":0.0},{"color":"#8e54e9","at":1.0}]},)"
            R"({"name":"Mint Peach","stops":[{"color":"#86d3bf","at":0.0},)"
            R"({"color":"#f3d0a6","at":0.55},{"color":"#ee8e85","at":1.0}]}])");
}

TEST(OptionsTool, TheHostsListsComeFirstAndAHostGradientsKeyKeepsItsPlace) {
  FakeHost host;
  host.options = parse(R"({"wallpapers": ["Sea"], "gradients": "old", "cursorSets": []})");
  const Json options = options_tool_json(&host);
  EXPECT_EQ(keys_of(options), (std::vector<std::string>{"wallpapers", "gradients", "cursorSets",
                                                        "settings", "deviceFrames"}));
  EXPECT_EQ(options["gradients"].size(), 2u);
  EXPECT_EQ(compact(options["wallpapers"]), R"(["Sea"])");

  host.options = parse(R"(["not", "an object"])");
  EXPECT_EQ(compact(options_tool_json(&host)), R"(["not","an object"])");
}

TEST(OptionsTool, TheSettingsReferenceText) {
  const std::string_view text = settings_reference_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
  EXPECT_EQ(code_points(text), 4878u);
  EXPECT_EQ(text.size(), 4989u);
  EXPECT_TRUE(text.starts_with("Settings in the project file ("));
  EXPECT_TRUE(text.ends_with("Project name: /name."));
  for (std::string_view part : {"background/blur 0\u2013100.", "baseRotation \u2212180\u2013180",
                                "(\u00b10.5 at the rim)", "never a \"w:h\" string",
                                "\nCrop: /config/crop/rect01 {x, y, width, height} 0\u20131 of the "
                                "recording.\n"}) {
    EXPECT_NE(text.find(part), std::string_view::npos) << part;
  }
  EXPECT_EQ(options_tool_json(nullptr)["settings"], text);
}

TEST(OptionsTool, TwelveDeviceFramesKindsOuterColoursInner) {
  const Json frames = options_tool_json(nullptr)["deviceFrames"];
  ASSERT_EQ(frames.size(), 12u);
  EXPECT_EQ(frames.front(), "phone-black");
  EXPECT_EQ(frames[4], "punch-hole-black");
  EXPECT_EQ(frames.back(), "tablet-white");
  for (const Json& key : frames) {
    EXPECT_TRUE(engine::parse_device_frame_key(key.get<std::string>())) << key;
  }
}

TEST(OptionsTool, GetOptionsIsAReadingThatNeedsNoEditor) {
  ToolContext context = testing::context_on(testing::fixture_project());
  auto answer = dispatch_tool(context, "get_options", parse("{}"));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->summary, "Read the options");
  EXPECT_FALSE(answer->changed);
  EXPECT_EQ(answer->content, compact(options_tool_json(nullptr)));

  auto host = std::make_shared<FakeHost>();
  host->options = parse(R"({"presets": ["Mine"]})");
  context.host = host;
  answer = dispatch_tool(context, "get_options", parse("{}"));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->content.starts_with(R"({"presets":["Mine"],"gradients":)"));
}

}  // namespace
}  // namespace kr::agent
