#pragma once
// What the agent run's and the agent panel's tests share: an editor open on
// a real eight-second package, whose runs the loopback backend answers, and
// runs without a worker whose events a test sends itself.

#include <chrono>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "agent/client_test_support.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/package_test_support.hpp"
#include "app/editor/editor_state.hpp"
#include "app/agent/agent_run.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/testing/quiet_editor.hpp"

namespace kr::app::testing {

class AgentEditorFixture {
 public:
  // An editor on an eight-second recording (`eight_seconds`).
  AgentEditorFixture() : AgentEditorFixture(eight_seconds()) {}
  explicit AgentEditorFixture(const test::RecordingSpec& spec) {
    auto session = session::open_package(session::testing::write_package(folder / "Trip.kestrova", spec),
                                         render::testing::test_gpu());
    EXPECT_TRUE(session) << session.error().chain();
    if (!session) return;
    editor_ = open_quiet_editor(std::move(*session));
    panel().services.backend_config = [this](const agent::Settings&)
        -> Result<agent::AgentBackendConfig, std::string> { return backend.config; };
    panel().services.retry_wait = backend.control.wait;
  }

  // 160 × 90 at 30 frames per second, with a microphone, input events and
  // a recorded arrow cursor.
  static test::RecordingSpec eight_seconds() {
    test::RecordingSpec spec = small_recording();
    spec.session_ms = {8000};
    return spec;
  }

  EditorState& editor() { return *editor_; }
  AgentPanel& panel() { return editor_->agent_panel; }

  // A run without a worker whose events the test sends itself.
  core::Sender<agent::AgentEvent> manual_run() {
    auto [sender, receiver] = core::make_channel<agent::AgentEvent>();
    panel().run.emplace(editor().session.package.project, std::move(receiver));
    return std::move(sender);
  }

  session::testing::SessionFolder folder;
  agent::testing::ScriptedAgentBackend backend;
  EditorStatePtr editor_;
};

// The replies of a request that cuts the first five seconds; the second
// comes a second late, so that the cut shows while the run works.
inline void answer_with_a_cut(agent::testing::ScriptedAgentBackend& backend) {
  test::Reply done = test::Reply::json(R"({"content":[{"type":"text","text":"Done: the video now starts at the old 0:05."}],)"
                                       R"("stop_reason":"end_turn"})");
  done.delay = std::chrono::seconds(1);
  backend.answer({
      test::Reply::json(R"({"content":[{"type":"text","text":"Cutting the first five seconds."},)"
                        R"({"type":"tool_use","id":"t1","name":"cut","input":{"ranges":[{"start_ms":0,"end_ms":5000}]}}],)"
                        R"("stop_reason":"tool_use"})"),
      done,
  });
}

}  // namespace kr::app::testing
