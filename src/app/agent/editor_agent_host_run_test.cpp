// The agent host on a real open package: its context from the edit session,
// narration takes, and a scripted request of the conversation loop whose
// tool calls reach the host.

#include "app/agent/editor_agent_host.hpp"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/client_test_support.hpp"
#include "agent/conversation.hpp"
#include "core/files.hpp"
#include "library/narration/narration_test_support.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package_folder.hpp"
#include "render/image.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/package_test_support.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using core::Json;

TEST(HostNarration, ReadsATakeIntoTheVoiceoversOfAPackageThatIsThere) {
  library::testing::NarrationFixture f;
  f.answer_speech(library::testing::cloud_reply(36000, "Hello"));
  AgentHostContext context;
  context.package_dir = f.package;
  context.narration = f.services();
  project::Project project;
  const auto host = build_agent_options(project, std::move(context));

  auto take = host->host_synthesize_narration("Hello", "el_eric", 1.0, std::nullopt);
  ASSERT_TRUE(take) << take.error();
  EXPECT_EQ(take->duration_ms, 1500);
  EXPECT_TRUE(take->file_name.starts_with("narration-")) << take->file_name;
  EXPECT_TRUE(fs::is_regular_file(f.voiceovers() / take->file_name));
  EXPECT_EQ(host->host_synthesize_narration("Hello", "nobody", 1.0, std::nullopt).error(), "unknown voice nobody");

  fs::remove_all(f.package);
  EXPECT_EQ(host->host_synthesize_narration("Hello", "el_eric", 1.0, std::nullopt).error(),
            project::kPackageFolderGone);
  EXPECT_FALSE(fs::exists(f.package));
}

class OpenPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path package = session::testing::write_package(folder / "Trip.kestrova", spec);
    auto opened = session::open_package(package, render::testing::test_gpu());
    ASSERT_TRUE(opened) << opened.error().chain();
    session_.emplace(std::move(*opened));
  }
  session::EditSession& session() { return *session_; }

  const test::RecordingSpec spec{.session_ms = {4000}, .microphone = true, .input_events = false};
  session::testing::SessionFolder folder;
  std::optional<session::EditSession> session_;
};

TEST_F(OpenPackage, TheContextComesFromTheEditSession) {
  AgentHostContext context = agent_host_context(session());
  EXPECT_EQ(context.package_dir, session().package.path);
  EXPECT_EQ(context.video_path.filename(), test::display_playlist_name(0));
  EXPECT_EQ(context.video_width, 320u);
  EXPECT_EQ(context.video_height, 180u);
  EXPECT_TRUE(context.has_microphone);
  EXPECT_FALSE(context.has_system_audio);
  EXPECT_FALSE(context.has_camera);
  EXPECT_FALSE(context.has_transcript);

  project::Generator generator;
  generator.type = "whisper";
  project::TranscriptItem word;
  word.text = "hello";
  word.endMs = 400;
  ASSERT_TRUE(project::save_transcript(project::new_microphone_transcript(0, generator, {word}),
                                       session().package.path));
  EXPECT_TRUE(agent_host_context(session()).has_transcript);
}

TEST_F(OpenPackage, AScriptedRequestImportsAFileAndLooksAtTheVideo) {
  const fs::path picture = folder / "user" / "home" / "pic.png";
  fs::create_directories(picture.parent_path());
  ASSERT_TRUE(core::atomic_write(picture, "png"));

  AgentHostContext context = agent_host_context(session());
  MotionCache cache;
  context.motion_cache = &cache;
  agent::ToolContext tools;
  tools.project = session().package.project;
  tools.host = build_agent_options(session().package.project, std::move(context));

  agent::testing::ScriptedAgentBackend backend;
  backend.answer({
      test::Reply::json(R"({"content":[)"
                        R"({"type":"tool_use","id":"t1","name":"import_file","input":{"path":"~/pic.png","use_as":"background"}},)"
                        R"({"type":"tool_use","id":"t2","name":"view_frames","input":{"at_ms":[1000,2500]}}],)"
                        R"("stop_reason":"tool_use"})"),
      test::Reply::json(R"({"content":[{"type":"text","text":"Done."}],"stop_reason":"end_turn"})"),
  });
  const agent::AgentClientSettings client{backend.config, "claude-sonnet-5-5", backend.control};
  const std::atomic<bool> stop{false};
  std::vector<agent::AgentEvent> events;
  agent::run_agent_conversation({}, client, tools, "use my picture and look at the video", "", stop,
                                [&](agent::AgentEvent event) { events.push_back(std::move(event)); });

  std::vector<std::string> tool_lines;
  bool edited = false;
  for (const agent::AgentEvent& event : events) {
    if (const auto* done = std::get_if<agent::AgentEvent::ToolDone>(&event.value)) {
      tool_lines.push_back((done->failed ? "! " : "") + done->line);
    }
    edited = edited || std::holds_alternative<agent::AgentEvent::ProjectEdited>(event.value);
  }
  ASSERT_EQ(tool_lines.size(), 2u);
  EXPECT_EQ(tool_lines[0], "Imported pic.png");
  EXPECT_FALSE(tool_lines[1].starts_with("! ")) << tool_lines[1];
  EXPECT_TRUE(edited);
  EXPECT_EQ(tools.project.config.styles.background.image, Json("pic.png"));
  EXPECT_TRUE(fs::is_regular_file(session().package.path / "assets" / "pic.png"));

  // The model got both stills as JPEG images with the tool results.
  const std::vector<Json> bodies = backend.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  const Json& results = bodies[1]["messages"].back()["content"];
  std::size_t images = 0;
  for (const Json& result : results) {
    if (!result.contains("content") || !result["content"].is_array()) continue;
    for (const Json& block : result["content"]) {
      if (block.value("type", "") != "image") continue;
      auto bytes = core::base64_decode(block["source"]["data"].get<std::string>());
      ASSERT_TRUE(bytes);
      auto still = render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
      ASSERT_TRUE(still);
      EXPECT_EQ(still->width, 768u);
      ++images;
    }
  }
  EXPECT_EQ(images, 2u);
}

}  // namespace
}  // namespace kr::app
