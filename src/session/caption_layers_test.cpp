#include "project/document/document_test_support.hpp"
#include "session/caption_layers.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/testing/temp_folder.hpp"
#include "project/editing/transcript_files.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/layer_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using render::testing::test_gpu;
using namespace testing;

project::TranscriptItem item(std::string text, double start_ms, double end_ms) {
  project::TranscriptItem i;
  i.text = std::move(text);
  i.startMs = start_ms;
  i.endMs = end_ms;
  return i;
}

void save_microphone_transcript(const fs::path& package, std::uint32_t session,
                                std::vector<project::TranscriptItem> items) {
  auto saved = project::save_transcript(
      project::new_microphone_transcript(session, project::Generator{.type = "whisper"}, std::move(items)), package);
  ASSERT_TRUE(saved) << saved.error().display();
}

void save_voice_over_transcript(const fs::path& package, std::string file_name,
                                std::vector<project::TranscriptItem> items) {
  auto saved = project::save_transcript(
      project::new_voice_over_transcript(std::move(file_name), project::Generator{.type = "whisper"}, std::move(items)),
      package);
  ASSERT_TRUE(saved) << saved.error().display();
}

project::Recorder recorder(std::string type, std::vector<double> session_starts) {
  project::Recorder r;
  r.type = std::move(type);
  for (double start : session_starts) {
    project::RecorderSession session;
    session.processTimeStartMs = start;
    r.sessions.push_back(session);
  }
  return r;
}

project::PackageFiles package_at(const fs::path& folder, project::Project project) {
  project::PackageFiles package;
  package.path = folder;
  package.project = std::move(project);
  return package;
}

struct TimedWord {
  std::string text;
  double start_ms;
  double end_ms;
  friend bool operator==(const TimedWord&, const TimedWord&) = default;
  friend std::ostream& operator<<(std::ostream& out, const TimedWord& w) {
    return out << w.text << "@" << w.start_ms << ".." << w.end_ms;
  }
};

std::vector<TimedWord> timed(const SessionCaptions& captions) {
  std::vector<TimedWord> words;
  for (const engine::CaptionWord& w : captions.words) words.push_back({w.text, w.start_ms, w.end_ms});
  return words;
}

// The screen's session timeline: session 0 from source 0, session 1 (after
// a pause) from source 2500, on the recorder clock from 1000 and 9000.
RecordingSources paused_sources() {
  RecordingSources sources;
  sources.session_starts_ms = {0, 2500};
  sources.session_clock_starts_ms = {1000, 9000};
  return sources;
}

TEST(BuildCaptions, MicrophoneWordsPlayWhereTheirSessionsSoundPlays) {
  kr::test::TempFolder folder;
  save_microphone_transcript(folder.path(), 1, {item("hello", 500, 900), item("there", 100, 300)});
  // Session 2 of the second microphone recorder would read this file.
  save_microphone_transcript(folder.path(), 2, {item("ignored", 0, 10)});
  auto package = package_at(folder.path(), project_with({video_slice("s", 0, 20000)}, {}));
  package.recording = project::RecordingMetadata{};
  // The microphone's second session began 40 ms after the screen's.
  package.recording->recorders = {recorder("display", {1000, 9000}), recorder("microphone", {1000, 9040}),
                                  recorder("microphone", {1000, 2000, 3000})};

  CapturedLog captured("kr_session::captions");
  const SessionCaptions captions = build_captions(package, paused_sources(), segments_of(package.project));
  // Session 0 has no transcript: no words and no warning. Session 1's words
  // lie 2540 ms on: the pause does not count.
  EXPECT_EQ(timed(captions), (std::vector<TimedWord>{{"there", 2640, 2840}, {"hello", 3040, 3440}}));
  EXPECT_TRUE(captured.lines().empty());
  ASSERT_EQ(captions.lines.size(), 1u);
  EXPECT_FALSE(captions.cached_key);

  // A session start that is no number leaves the words where the screen's
  // session starts.
  package.recording->recorders[1].sessions[1].processTimeStartMs = std::nan("");
  EXPECT_EQ(build_captions(package, paused_sources(), segments_of(package.project)).words.front().start_ms, 2600);
}

TEST(BuildCaptions, VoiceOverWordsAreTheOnesHeardMappedToSourceTime) {
  kr::test::TempFolder folder;
  save_voice_over_transcript(folder.path(), "take.wav",
                             {item("early", 1500, 1800), item("heard", 3000, 3400), item("late", 8000, 8200),
                              item("cut-short", 7900, 9000)});
  save_voice_over_transcript(folder.path(), "muted.wav", {item("muted", 3000, 3400)});
  // Output o shows source o + 5000, so the take anchored at source 15000
  // plays from output 10000 to 16000, from 2000 ms into its file.
  auto project = project_with({video_slice("s", 5000, 30000)}, {});
  auto take = [](std::string id, std::string file) {
    project::VoiceOver v = project::testing::voice_over_take(std::move(id), 15000, 6000);
    v.fileName = std::move(file);
    v.krFileOffsetMs = 2000;
    return v;
  };
  project.scenes[0].voiceOvers = {take("a", "take.wav"), take("b", "muted.wav"), take("c", "muted.wav")};
  project.scenes[0].voiceOvers[1].volume = 0;
  project.scenes[0].voiceOvers[2].isDisabled = true;
  const auto package = package_at(folder.path(), std::move(project));

  const SessionCaptions captions = build_captions(package, RecordingSources{}, segments_of(package.project));
  // "heard" is at output 11000 = source 16000; a word running past the take
  // ends where the take does.
  EXPECT_EQ(timed(captions), (std::vector<TimedWord>{{"heard", 16000, 16400}, {"cut-short", 20900, 21000}}));
}

// The refresh keeps words and lines only while nothing they come from
// changed: each step must give what a fresh gathering gives.
TEST(RefreshCaptions, FollowsTranscriptsOnDiskAndCaptionEdits) {
  kr::test::TempFolder folder;
  save_microphone_transcript(folder.path(), 0, {item("hello", 100, 400), item("world.", 500, 900)});
  auto package = package_at(folder.path(), project_with({video_slice("s", 0, 20000)}, {}));
  package.recording = project::RecordingMetadata{};
  package.recording->recorders = {recorder("display", {1000}), recorder("microphone", {1000})};
  RecordingSources sources;
  sources.session_starts_ms = {0};
  sources.session_clock_starts_ms = {1000};

  TranscriptCache cache;
  SessionCaptions captions;
  auto expect_fresh = [&](std::string_view step) {
    refresh_captions(captions, package, sources, segments_of(package.project), cache);
    const SessionCaptions fresh = build_captions(package, sources, segments_of(package.project));
    EXPECT_EQ(timed(captions), timed(fresh)) << step;
    EXPECT_EQ(captions.lines.size(), fresh.lines.size()) << step;
    EXPECT_EQ(captions.compact, fresh.compact) << step;
    EXPECT_FALSE(captions.cached_key) << step;
  };

  expect_fresh("opening");
  ASSERT_EQ(captions.words.size(), 2u);
  captions.cached_key = "picture";
  expect_fresh("an edit that leaves the captions alone");

  // A transcription job rewrites the transcript (to a temporary file renamed
  // over it).
  save_microphone_transcript(folder.path(), 0, {item("rewritten", 100, 400)});
  expect_fresh("the rewritten transcript");
  EXPECT_EQ(timed(captions), (std::vector<TimedWord>{{"rewritten", 100, 400}}));

  package.project.config.captions.krStyle = "highlight";
  expect_fresh("the highlight style");
  EXPECT_TRUE(captions.compact);

  // A voice-over take heard whose transcript appears later.
  project::VoiceOver take = project::testing::voice_over_take("v", 2000, 3000);
  take.fileName = "take.wav";
  package.project.scenes[0].voiceOvers = {take};
  expect_fresh("a take without a transcript");
  save_voice_over_transcript(folder.path(), "take.wav", {item("spoken", 100, 300)});
  expect_fresh("the take's transcript");
  EXPECT_EQ(captions.words.size(), 2u);
  package.project.scenes[0].slices = {video_slice("s", 1000, 20000)};
  expect_fresh("a cut that moves the take");
  std::error_code ignored;
  fs::remove(project::microphone_transcript_path(folder.path(), 0), ignored);
  expect_fresh("the microphone transcript removed");
  EXPECT_EQ(timed(captions).size(), 1u);
}

TEST(BuildCaptions, MissingTranscriptsAreSilentAndBrokenOnesWarnOncePerBuild) {
  kr::test::TempFolder folder;
  auto project = project_with({video_slice("s", 0, 20000)}, {});
  project::VoiceOver take = project::testing::voice_over_take("a", 0, 1000);
  take.fileName = "broken.wav";
  project.scenes[0].voiceOvers = {take, take};
  project.scenes[0].voiceOvers[1].id = "b";
  project.scenes[0].voiceOvers[1].sourceStartMs = 5000;
  auto package = package_at(folder.path(), std::move(project));
  package.recording = project::RecordingMetadata{};
  package.recording->recorders = {recorder("microphone", {0, 1000})};

  {
    CapturedLog captured("kr_session::captions");
    EXPECT_TRUE(build_captions(package, RecordingSources{}, segments_of(package.project)).words.empty());
    EXPECT_TRUE(captured.lines().empty()) << "no transcripts folder at all";
  }
  fs::create_directories(folder.path() / "transcripts" / "microphone-session-1.json");
  std::ofstream(folder.path() / "transcripts" / "voice-over-broken.json") << "{";
  CapturedLog captured("kr_session::captions");
  EXPECT_TRUE(build_captions(package, RecordingSources{}, segments_of(package.project)).words.empty());
  EXPECT_EQ(captured.count("transcript for voice-over broken.wav: "), 1) << "two takes, one file";
  EXPECT_EQ(captured.lines().size(), 1u) << "a folder in place of a transcript is no transcript";
}

TEST(CaptionRect, PlacesThePictureInsideTheMargin) {
  EXPECT_EQ(caption_rect(600, 100, 1920, 1080, {0.5, 0.9}), (render::Rect{660, 843, 600, 100}));
  EXPECT_EQ(caption_rect(600, 100, 1920, 1080, {0, 0}), (render::Rect{49, 49, 600, 100}));
  EXPECT_EQ(caption_rect(600, 100, 1920, 1080, {2, -1}), (render::Rect{1271, 49, 600, 100}));
  // Too wide for the space: pinned at the left margin.
  EXPECT_EQ(caption_rect(1900, 100, 1920, 1080, {1, 1}), (render::Rect{49, 931, 1900, 100}));
}

void expect_rgba_near(const render::Rgba& actual, const render::Rgba& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6);
  EXPECT_NEAR(actual.g, expected.g, 1e-6);
  EXPECT_NEAR(actual.b, expected.b, 1e-6);
  EXPECT_NEAR(actual.a, expected.a, 1e-6);
}

TEST(CaptionRequest, OnlyACentredLineLaysOutJustItsRevealedWords) {
  engine::CaptionPage page;
  page.words = {{.text = "one", .reveal = 1, .slide = 0, .shown = true, .current = false},
                {.text = "two", .reveal = 0.5f, .slide = 0.25f, .shown = true, .current = true},
                {.text = "three", .reveal = 0, .slide = 1, .shown = false, .current = false}};
  project::CaptionsConfig config = project::default_captions_config();
  auto shown = [&](engine::LineGrowth growth) {
    page.growth = growth;
    std::vector<bool> flags;
    for (const auto& w : caption_request(page, config, 1920, 1080).words) flags.push_back(w.shown);
    return flags;
  };
  EXPECT_EQ(shown(engine::LineGrowth::Centered), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(shown(engine::LineGrowth::LeftAnchored), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(shown(engine::LineGrowth::EntireLine), (std::vector<bool>{true, true, true}));

  // The normal style: a box of the background colour at 0.78, no active word.
  config.backgroundColor = "#336699ff";
  config.sizeRatio = 0.5;
  render::CaptionText normal = caption_request(page, config, 1920, 1080);
  expect_rgba_near(normal.background, {0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f, 0.78f});
  EXPECT_FALSE(normal.words[1].active);
  EXPECT_FALSE(normal.shadow);
  EXPECT_FLOAT_EQ(normal.font_px, 0.3f * 1080);
  EXPECT_FLOAT_EQ(normal.max_width, 0.9f * 1920);
  EXPECT_EQ(normal.words[1].alpha, 0.5f);
  EXPECT_EQ(normal.words[1].rise, 0.25f);

  // The highlight style: no box, a shadow, the spoken word marked.
  config.krStyle = "highlight";
  config.krHighlightBox = true;
  config.font = "heavy";
  page.growth = engine::LineGrowth::LeftAnchored;
  render::CaptionText highlight = caption_request(page, config, 1920, 1080);
  EXPECT_EQ(highlight.background.a, 0);
  EXPECT_TRUE(highlight.words[1].active);
  EXPECT_TRUE(highlight.shadow && highlight.highlight_box && highlight.grow);
  expect_rgba_near(highlight.highlight_color, {0xfa / 255.f, 0x4a / 255.f, 0x32 / 255.f, 1});
  EXPECT_EQ(highlight.font, render::FontChoice::Heavy);
}

// Captions of `count` words "w0" ... of 300 ms each, one after the other.
SessionCaptions spoken_words(int count) {
  SessionCaptions captions;
  for (int i = 0; i < count; ++i) captions.words.push_back({"w" + std::to_string(i), i * 300.0, i * 300.0 + 250});
  set_caption_compact(captions, false, true);
  return captions;
}

TEST(CaptionLayers, DrawTheLineOnScreenRenderingOnlyWhenItChanges) {
  SessionCaptions captions = spoken_words(6);
  project::CaptionsConfig config = project::default_captions_config();
  config.position01 = {0.5, 0.9};
  std::vector<render::Layer> layers;

  config.enableTranscript = false;
  caption_layers(captions, config, test_gpu(), 500, 1280, 720, layers);
  EXPECT_TRUE(layers.empty());

  config.enableTranscript = true;
  render::GpuImage first;
  for (double s = 0; s < 1500; s += 1000.0 / 60) {
    layers.clear();
    caption_layers(captions, config, test_gpu(), s, 1280, 720, layers);
    ASSERT_EQ(layers.size(), 1u) << s;
    if (!first) first = captions.cached_image.image;
    EXPECT_EQ(captions.cached_image.image, first) << "a line shown at once renders once";
  }
  const auto& layer = std::get<render::Layer::Cursor>(layers[0].kind);
  EXPECT_EQ(layer.texture.label(), "caption");
  EXPECT_EQ(layer.rect, caption_rect(captions.cached_image.width, captions.cached_image.height, 1280, 720,
                                     config.position01));
  EXPECT_EQ(layer.pivot, (render::Vec2{float(layer.rect.x + layer.rect.w / 2), float(layer.rect.y + layer.rect.h / 2)}));
  EXPECT_EQ(layer.alpha, 1);
  EXPECT_TRUE(captions.cached_key->ends_with("|1")) << *captions.cached_key;  // left-anchored growth

  layers.clear();
  caption_layers(captions, config, test_gpu(), 60000, 1280, 720, layers);
  EXPECT_TRUE(layers.empty()) << "no line on screen";
}

TEST(CaptionLayers, TheHighlightStyleBreaksTheLinesAgainAtTheNextFrame) {
  SessionCaptions captions = spoken_words(10);
  ASSERT_EQ(captions.lines.size(), 1u);
  project::CaptionsConfig config = project::default_captions_config();
  config.krStyle = "highlight";
  std::vector<render::Layer> layers;
  caption_layers(captions, config, test_gpu(), 100, 1280, 720, layers);
  EXPECT_TRUE(captions.compact);
  ASSERT_EQ(captions.lines.size(), 3u);
  for (const engine::CaptionLine& line : captions.lines) EXPECT_LE(line.words.size(), 4u);
  EXPECT_EQ(layers.size(), 1u);

  config.krStyle = "boxed";
  caption_layers(captions, config, test_gpu(), 100, 1280, 720, layers);
  EXPECT_FALSE(captions.compact);
  EXPECT_EQ(captions.lines.size(), 1u);
}

TEST(CaptionCacheKey, SeparatesWhatChangesThePicture) {
  engine::CaptionPage page;
  page.words = {{.text = "a", .reveal = 0.5f, .slide = 0, .shown = true, .current = true}};
  project::CaptionsConfig config = project::default_captions_config();
  const auto key = [&](std::uint32_t w = 1920) {
    return caption_cache_key(caption_request(page, config, w, 1080), config, page.growth, w);
  };
  EXPECT_EQ(key(), "#fa4a32/normal/#ffffff/#000000/54/0/1920|a:1:8:0:0|1");
  const std::string normal = key();
  config.krStyle = "highlight";
  EXPECT_EQ(key(), "#fa4a32/unset/#ffffff/#000000/54/0/1920|a:1:8:0:1|1");
  config.krHighlightBox = false;
  const std::string no_box = key();
  EXPECT_NE(no_box, normal);
  EXPECT_NE(key(1280), no_box);
  page.words[0].reveal = 0.52f;  // within the same sixteenth
  EXPECT_EQ(key(), no_box);
  page.words[0].reveal = 0.6f;
  EXPECT_NE(key(), no_box);
}

}  // namespace
}  // namespace kr::session
