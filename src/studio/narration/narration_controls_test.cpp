// The narration controls and the transcription rows, headless: what a click
// starts or reports, and that disabled controls ignore clicks and input but
// keep their hover texts.

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "net/backend_settings.hpp"
#include "speech/cloud_voices.hpp"
#include "studio/narration/narration_controls.hpp"
#include "studio/narration/transcription_rows.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

using namespace std::chrono_literals;
using ui::testing::centre_of;
using ui::testing::WidgetDriver;

ImVec2 centre(const ui::Response& r) { return centre_of(r.min, r.max); }

// The narration panel's controls over one job slot. The backend is a closed
// port on this machine, so a reading that starts fails at once.
struct NarrationControls {
  NarrationControls() {
    reading.voice = "el_eric";
    reading.package_folder = folder.path();
    reading.services.backend = &backend;
  }
  std::function<void()> body() {
    return [this] {
      add = read_script_button(library::read_script_enabled(job, script), 65250, {}, script, reading, job);
      read_all = read_all_takes_button(!library::narration_job_running(job), "Eric", takes, reading, job);
      again = read_again_button(library::read_again_enabled(job, edited, original), "el_eric", edited, pending);
      remove = remove_voice_model_button(!library::narration_job_running(job));
    };
  }
  // Polls the slot until its job has ended.
  void wait_for_the_job() {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (library::narration_job_running(job) && std::chrono::steady_clock::now() < deadline) {
      library::poll_narration_job(job);
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(library::narration_job_running(job));
  }

  test::TempFolder folder;
  net::ScopedBackendSettings settings{{"https://127.0.0.1:1", "test-anon-key"}};
  speech::CloudVoiceCatalogue catalogue;
  library::VoiceBackend backend{std::string(64, 'a'), &catalogue};
  NarrationReading reading;
  library::NarrationJob job;
  std::string script = "  Hello there. \n";
  std::vector<library::TakeToReread> takes = {
      {"t1", "af_bella", "One.", 100}, {"t2", "af_bella", "Two.", 2000}, {"t3", "el_eric", "Three.", 3000}};
  std::string original = "Hello.";
  std::string edited = "Hello.";
  std::optional<library::PendingRead> pending;
  ui::Response add, read_all, again, remove;
};

TEST(NarrationControls, ClicksStartOneReadingOrLeaveAPendingRead) {
  NarrationControls c;
  WidgetDriver driver;
  const auto body = c.body();
  driver.frame(body);

  driver.click(centre(c.read_all), body);
  ASSERT_TRUE(library::narration_job_running(c.job));
  EXPECT_EQ(c.job.take_count, 3u);
  EXPECT_TRUE(c.job.all_cloud);
  c.wait_for_the_job();

  driver.click(centre(c.add), body);
  ASSERT_TRUE(library::narration_job_running(c.job));
  EXPECT_EQ(c.job.take_count, 1u);
  c.wait_for_the_job();

  // Only white space changed: "Read again" stays off.
  c.edited = "  Hello.\n";
  driver.click(centre(c.again), body);
  EXPECT_FALSE(c.pending);
  c.edited = "Hello again.  ";
  driver.click(centre(c.again), body);
  ASSERT_TRUE(c.pending);
  EXPECT_EQ(c.pending->voice, "el_eric");
  EXPECT_EQ(c.pending->script, "Hello again.  ");
}

TEST(NarrationControls, DisabledControlsIgnoreClicksAndKeepTheirHoverTexts) {
  struct Case {
    const char* what;
    std::function<void(NarrationControls&)> set_up;
    std::function<ui::Response(NarrationControls&)> control;
  };
  const std::vector<Case> cases = {
      {"a blank script", [](NarrationControls& c) { c.script = " \n\t"; }, [](NarrationControls& c) { return c.add; }},
      {"a script read unchanged", [](NarrationControls&) {}, [](NarrationControls& c) { return c.again; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    NarrationControls c;
    k.set_up(c);
    WidgetDriver driver;
    const auto body = c.body();
    driver.frame(body);
    driver.hover(centre(k.control(c)), body);
    EXPECT_TRUE(driver.tooltip_shown());
    driver.click(centre(k.control(c)), body);
    EXPECT_FALSE(library::narration_job_running(c.job));
    EXPECT_FALSE(c.pending);
  }

  // While a job runs every control is off, also with a script to read.
  NarrationControls c;
  c.edited = "Something else.";
  const library::NarrationJobStart running = library::begin_narration_job(c.job, library::NarrationActivity::ModelDownload);
  WidgetDriver driver;
  const auto body = c.body();
  driver.frame(body);
  for (const auto control : {&NarrationControls::add, &NarrationControls::read_all, &NarrationControls::again,
                             &NarrationControls::remove}) {
    driver.hover(centre(c.*control), body);
    EXPECT_TRUE(driver.tooltip_shown());
    driver.click(centre(c.*control), body);
    EXPECT_FALSE((c.*control).clicked);
  }
  EXPECT_EQ(c.job.activity, library::NarrationActivity::ModelDownload);
  EXPECT_FALSE(c.pending);
}

TEST(NarrationControls, TheLanguageMenuReportsOnlyAChange) {
  // Rows are 24 high with the style's spacing between them; German is the
  // fourth, English the first.
  struct Case {
    std::optional<std::string> current;
    int row;
    std::optional<std::string> chosen;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 3, "de"}, {std::nullopt, 0, std::nullopt}, {"de", 3, std::nullopt}, {"de", 0, "en"}};
  for (const Case& k : cases) {
    WidgetDriver driver;
    ImVec2 origin{0, 0};
    std::optional<std::string> chosen;
    const auto body = [&] {
      origin = ImGui::GetCursorScreenPos();
      const auto picked = narration_language_menu(k.current ? std::optional<std::string_view>(*k.current) : std::nullopt);
      if (picked) chosen = picked;
    };
    driver.frame(body);
    const float pitch = 24 + ImGui::GetStyle().ItemSpacing.y;
    driver.click({origin.x + 60, origin.y + pitch * static_cast<float>(k.row) + 12}, body);
    EXPECT_EQ(chosen, k.chosen) << k.row;
  }
}

// Finds, by clicking down the rows' left part, where a click first changes
// what `changed` watches.
std::optional<ImVec2> first_click_that(WidgetDriver& driver, const std::function<void()>& body, ImVec2 from,
                                       float x_offset, const std::function<bool()>& changed) {
  for (float y = from.y; y < from.y + 160; y += 4) {
    driver.click({from.x + x_offset, y}, body);
    if (changed()) return ImVec2{from.x + x_offset, y};
  }
  return std::nullopt;
}

TEST(TranscriptionRows, TheSettingsTakeInputOnlyWhileNoTranscriptionRuns) {
  WidgetDriver driver;
  bool enabled = true;
  std::uint8_t model = 0;
  std::string language;
  ImVec2 origin{0, 0};
  const auto body = [&] {
    origin = ImGui::GetCursorScreenPos();
    transcription_settings_rows(enabled, model, language);
  };
  driver.frame(body);
  // Past "Base (148 MB)": the second option.
  const float small_x = ui::text_width("Base (148 MB)", 14) + 24 + 6 + 20;
  const auto small = first_click_that(driver, body, origin, small_x, [&] { return model == 1; });
  ASSERT_TRUE(small);
  const auto field = first_click_that(driver, body, {origin.x, small->y + 20}, 40, [&] {
    return ImGui::GetActiveID() != 0;
  });
  ASSERT_TRUE(field);
  driver.type("de", body);
  EXPECT_EQ(language, "de");

  // The same clicks and typing while a transcription runs change nothing.
  enabled = false;
  model = 0;
  driver.click({origin.x + 4, origin.y - 100}, body);  // away from the field
  driver.click(*small, body);
  EXPECT_EQ(model, 0);
  driver.click(*field, body);
  driver.type("fr", body);
  EXPECT_EQ(language, "de");
}

}  // namespace
}  // namespace kr::studio
