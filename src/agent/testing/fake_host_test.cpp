#include "agent/testing/fake_host.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/tools/tool_context.hpp"
#include "core/json/json_writer.hpp"

namespace kr::agent::testing {
namespace {

TEST(FakeHost, RecordsCallsAndAnswersWhatWasScripted) {
  auto host = std::make_shared<FakeHost>();
  host->options = {{"wallpapers", core::Json::array({"sky"})}};
  host->grab_stills = FakeHost::answers<std::vector<JpegImage>>(
      {std::vector<JpegImage>{{0xff, 0xd8}}, fail(std::string("no frame at 12.3 s"))});
  host->apply_preset = [](std::string_view name, project::Project& project) -> TextResult<void> {
    project.name = std::string(name);
    return fail(std::string("no preset named ") + std::string(name));
  };

  ToolContext context;
  context.host = host;
  AgentHost* editor = require_host(context).value();
  EXPECT_EQ(core::write_json_compact(editor->host_options()), R"({"wallpapers":["sky"]})");
  const std::vector<double> times = {1000, 2500.5};
  EXPECT_EQ(editor->host_grab_stills(times).value().size(), 1u);
  EXPECT_EQ(editor->host_grab_stills(times).error(), "no frame at 12.3 s");
  EXPECT_EQ(editor->host_grab_stills({}).error(), "no frame at 12.3 s");  // the last answer stays
  project::Project project;
  EXPECT_EQ(editor->host_apply_preset("Warm", project).error(), "no preset named Warm");
  EXPECT_EQ(project.name, "Warm");
  EXPECT_EQ(editor->host_synthesize_narration("Hi", "af_heart", 1.5, std::nullopt).error(),
            "FakeHost: nothing scripted for host_synthesize_narration");

  EXPECT_EQ(host->call_texts(),
            (std::vector<std::string>{
                "host_options {}",
                R"(host_grab_stills {"times":[1000.0,2500.5]})",
                R"(host_grab_stills {"times":[1000.0,2500.5]})",
                R"(host_grab_stills {"times":[]})",
                R"(host_apply_preset {"name":"Warm"})",
                R"(host_synthesize_narration {"text":"Hi","voice":"af_heart","speed":1.5,"language":null})",
            }));
  host->clear_calls();
  EXPECT_TRUE(host->calls().empty());
}

}  // namespace
}  // namespace kr::agent::testing
