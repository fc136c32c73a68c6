// Where an export goes, the "export-details" thread and starting a job from
// the panel.

#include "export/export_start.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "export/export_test_support.hpp"
#include "session/package_create.hpp"
#include "session/package_test_support.hpp"
#include "session/testing/showcase_package.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kr::test::ScopedEnv;

TEST(ExportStart, OutputPath) {
  session::testing::SessionFolder folder;
  ScopedEnv unset("KR_EXPORT_OUT", std::nullopt);
  const fs::path projects = session::projects_dir();
  struct Case {
    fs::path package;
    OutputKind kind;
    std::string name;
  };
  const Case cases[] = {
      {"/p/Demo.kestrova", OutputKind::H264, "Demo.mp4"}, {"/p/Demo.kestrova", OutputKind::WebM, "Demo.webm"},
      {"/p/Demo.kestrova", OutputKind::Gif, "Demo.gif"},  {"/p/Demo.kestrova", OutputKind::ProRes, "Demo.mov"},
      {"/p/Demo.kestrova/", OutputKind::Hevc, "Demo.mp4"}, {"/p/.kestrova", OutputKind::H264, ".kestrova.mp4"},
      {"/p/..", OutputKind::H264, "Named.mp4"},            {"/", OutputKind::H264, "Named.mp4"},
  };
  for (const Case& c : cases) EXPECT_EQ(export_output_path(c.package, "Named", c.kind), projects / c.name) << c.package;
  EXPECT_TRUE(fs::is_directory(projects)) << "the projects folder is made";

  ScopedEnv chosen("KR_EXPORT_OUT", "/elsewhere/clip.weird");
  EXPECT_EQ(export_output_path("/p/Demo.kestrova", "Demo", OutputKind::Gif), fs::path("/elsewhere/clip.weird"));
}

// A model that answers with fixed details or fails.
class FixedModel final : public DetailsModel {
 public:
  explicit FixedModel(std::optional<VideoDetails> answer) : answer_(std::move(answer)) {}
  Result<VideoDetails> write_details(const ExportDetailsSource&, std::string_view model_setting) override {
    setting = std::string(model_setting);
    if (!answer_) return fail(Error{"The model declined."});
    return *answer_;
  }
  std::string setting;

 private:
  std::optional<VideoDetails> answer_;
};

TEST(ExportDetails, ModelSettingAndFallback) {
  kr::test::TempFolder folder("kr-export-details");
  EXPECT_EQ(load_agent_model_setting(std::nullopt), "auto");
  EXPECT_EQ(load_agent_model_setting(folder.path()), "auto") << "no agent.json";
  ASSERT_TRUE(core::atomic_write(folder.path() / "agent.json", "{not json"));
  EXPECT_EQ(load_agent_model_setting(folder.path()), "auto");
  ASSERT_TRUE(core::atomic_write(folder.path() / "agent.json", R"({"other": 1})"));
  EXPECT_EQ(load_agent_model_setting(folder.path()), "auto");
  ASSERT_TRUE(core::atomic_write(folder.path() / "agent.json", R"({"model": "opus"})"));
  EXPECT_EQ(load_agent_model_setting(folder.path()), "opus");

  ExportDetailsSource source;
  source.project_name = "Theme tour";
  source.transcript_text = "we open the settings and change the theme to dark";

  {  // The model answers: its details, marked as the model's.
    auto [tx, rx] = core::make_channel<VideoDetails>();
    FixedModel model(VideoDetails{"From the model", "Text.", {"a"}, false});
    export_details_worker(std::move(tx), source, model, folder.path());
    auto got = rx.recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->title, "From the model");
    EXPECT_TRUE(got->from_model);
    EXPECT_EQ(model.setting, "opus");
  }
  {  // The model fails, or this build has none: local details.
    auto [tx, rx] = core::make_channel<VideoDetails>();
    FixedModel model(std::nullopt);
    export_details_worker(std::move(tx), source, model, std::nullopt);
    auto got = rx.recv();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->from_model);
    const VideoDetails local = engine::local_video_details(details_source_text(source));
    EXPECT_EQ(got->title, local.title);
    EXPECT_EQ(got->description, local.description);
    EXPECT_EQ(got->tags, local.tags);
    EXPECT_EQ(model.setting, "auto");
  }
  {  // The worker stopped waiting: the send fails silently.
    auto [tx, rx] = core::make_channel<VideoDetails>();
    { auto gone = std::move(rx); }
    UnavailableDetailsModel model;
    export_details_worker(std::move(tx), source, model, std::nullopt);
  }
}

TEST(ExportStart, RunExportStartsTheJob) {
  session::testing::SessionFolder folder;
  const kr::test::RecordingSpec spec{.session_ms = {1000}};
  auto package = session::testing::write_showcase_package(folder / "Demo.kestrova", spec);
  ASSERT_TRUE(package) << package.error().text();
  ScopedEnv unset("KR_EXPORT_OUT", std::nullopt);
  session::EditSession session = testing::session_of(session::testing::showcase_project(spec), *package);

  ExportSettings settings;
  settings.format = kFormatGif;
  settings.fps = 10;
  settings.height = 120;
  int saves = 0;
  ExportStartOptions options;
  options.config = folder.path();
  ExportJobHandle job = run_export(settings, session, [&] { ++saves; }, options);
  EXPECT_EQ(saves, 1);

  std::optional<ExportFinished> finished;
  bool details = false;
  while (auto message = job.progress.recv()) {
    if (std::holds_alternative<ExportDetailsMessage>(*message)) details = true;
    if (auto* end = std::get_if<ExportFinished>(&*message)) finished = *end;
  }
  ASSERT_TRUE(finished);
  const auto* video = std::get_if<fs::path>(&finished->result);
  ASSERT_TRUE(video) << std::get<std::string>(finished->result);
  EXPECT_EQ(*video, session::projects_dir() / "Demo.gif");
  EXPECT_TRUE(details);
  EXPECT_TRUE(fs::is_regular_file(session::projects_dir() / "Demo.details.txt"));
  job.worker.join();
}

TEST(ExportStart, DroppingTheHandleStopsTheJob) {
  auto [tx, rx] = core::make_channel<ExportProgress>();
  core::CancelFlag cancel;
  std::thread idle([] {});
  {
    ExportJobHandle handle(std::move(rx), std::move(idle), cancel);
  }
  EXPECT_TRUE(cancel.is_cancelled());
  ExportJobHandle moved_from(core::make_channel<ExportProgress>().second, std::thread([] {}), core::CancelFlag{});
  ExportJobHandle taker = std::move(moved_from);
  taker.worker.join();
}

}  // namespace
}  // namespace kr::export_
