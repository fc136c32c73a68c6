#include "agent/layers/card_tools.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "agent/layers/layer_tools.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::ItemRow;
using testing::Json;
using testing::context_on;
using testing::fixture_project;
using testing::parse;
using testing::project_with_slices;
using testing::run_checked;
using testing::said;
using testing::video_slice;

ToolAnswer call_layer(ToolContext& context, std::string_view name, std::string_view input) {
  return testing::call_family(apply_layer_tool, context, name, input);
}

std::string number_text(double value) { return testing::value_text(Json(value)); }

// The slices of the first scene: "id@output start", a card as "[card length
// background]", a transition as "<kind length>".
std::string slices_text(const ToolContext& context) {
  const project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  std::string text;
  for (std::size_t i = 0; i < scene.slices.size(); ++i) {
    const project::Slice& slice = scene.slices[i];
    if (!text.empty()) text += " | ";
    text += slice.id + "@" + number_text(segments[i].output_start_ms);
    if (slice.krCard) {
      text += " [card " + number_text(slice.krCard->durationMs) + " " +
              slice.krCard->background.value_or("none") + "]";
    }
    if (slice.krTransition) {
      text += " <" + slice.krTransition->kind + " " + number_text(slice.krTransition->durationMs) +
              ">";
    }
  }
  return text;
}

// The track clips: "id start..end" on the timeline, "pinned" for a clip with
// a link, the text and subtitle of a title in quotes.
std::string clips_text(const ToolContext& context) {
  const project::Scene& scene = context.project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  std::string text;
  for (const project::Track& track : project::read_scene_tracks(scene)) {
    for (const project::Clip& clip : track.clips) {
      if (!text.empty()) text += " | ";
      const double start = engine::clip_output_start(clip, segments).value_or(-1);
      text += clip.id + " " + number_text(start) + ".." +
              number_text(start + engine::clip_output_length(clip));
      if (clip.link) text += " pinned";
      if (clip.text) {
        text += " \"" + clip.text->content + "\"";
        if (!clip.text->subtitle.empty()) text += " \"" + clip.text->subtitle + "\"";
      }
    }
  }
  return text.empty() ? "none" : text;
}

std::string cards_text(const ToolContext& context) {
  return slices_text(context) + " // " + clips_text(context);
}

// Three recording clips of 10 s each.
ToolContext three_clips() {
  return context_on(project_with_slices(
      {video_slice("a", 0, 10000), video_slice("b", 10000, 20000), video_slice("c", 20000, 30000)}));
}

ToolContext three_clips_last_fading() {
  ToolContext context = three_clips();
  context.project.scenes.front().slices[2].krTransition = project::Transition{"fade-black", 800};
  return context;
}

// Names the clips of the tracks after their texts and the card slices
// "card", so that rows can name what a setup made.
void name_by_content(ToolContext& context) {
  project::Scene& scene = context.project.scenes.front();
  for (project::Slice& slice : scene.slices) {
    if (slice.krCard) slice.id = "card";
  }
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  for (project::Track& track : tracks) {
    for (project::Clip& clip : track.clips) {
      if (clip.text) clip.id = clip.text->content;
    }
  }
  project::write_scene_tracks(scene, std::move(tracks));
}

// Three clips with an unpinned title at 10 s and one pinned to recording
// time 10 s, both 2 s long.
ToolContext three_clips_with_titles() {
  ToolContext context = three_clips();
  ToolAnswer free = call_layer(context, "add_title",
                               R"({"content": "Free", "start_ms": 10000, "duration_ms": 2000, "pinned": false})");
  ToolAnswer pinned = call_layer(
      context, "add_title",
      R"({"content": "Pinned", "start_ms": 10000, "duration_ms": 2000, "pinned": true})");
  EXPECT_TRUE(free && pinned);
  name_by_content(context);
  return context;
}

constexpr const char* kThreeClips = "a@0 | b@10000 | c@20000 // none";

TEST(TitleCardTools, AddTitleCard) {
  const std::string three = kThreeClips;
  const std::string index_error =
      "index must be a clip index from 0 to 3 (the card goes before that clip; 3 = at the end)";
  const std::vector<ItemRow> rows = {
      // Every clip index, the clip count appending an outro.
      {three_clips, R"({"content": "Hi"})",
       "0123456789@0 [card 3000 #0f1220] | a@3000 <crossfade 600> | "
       "b@13000 | c@23000 // GHIJKLMNOP 0..3000 \"Hi\"",
       R"({"index":0,"title_id":"GHIJKLMNOP"} Added a title card)"},
      {three_clips, R"({"content": "Hi", "index": 1})",
       "a@0 | 0123456789@10000 [card 3000 #0f1220] | b@13000 <crossfade "
       "600> | c@23000 // GHIJKLMNOP 10000..13000 \"Hi\"",
       R"({"index":1,"title_id":"GHIJKLMNOP"} Added a title card)"},
      {three_clips, R"({"content": "Hi", "index": 2.0})",
       "a@0 | b@10000 | 0123456789@20000 [card 3000 #0f1220] | c@23000 "
       "<crossfade 600> // GHIJKLMNOP 20000..23000 \"Hi\"",
       R"({"index":2,"title_id":"GHIJKLMNOP"} Added a title card)"},
      {three_clips, R"({"content": "Bye", "index": 3, "duration_ms": 500})",
       "a@0 | b@10000 | c@20000 | 0123456789@30000 [card 500 #0f1220] // "
       "GHIJKLMNOP 30000..30500 \"Bye\"",
       R"({"index":3,"title_id":"GHIJKLMNOP"} Added a title card)"},
      // A transition of its own stays.
      {three_clips_last_fading, R"({"content": "Hi", "index": 2, "duration_ms": 10000})",
       "a@0 | b@10000 | 0123456789@20000 [card 10000 #0f1220] | c@30000 "
       "<fade-black 800> // GHIJKLMNOP 20000..30000 \"Hi\"",
       R"({"index":2,"title_id":"GHIJKLMNOP"} Added a title card)"},
      // The colour in lower case; untrimmed content; a subtitle.
      {three_clips, R"({"content": "  Hi", "subtitle": "", "background": "#ABCDEF"})",
       "0123456789@0 [card 3000 #abcdef] | a@3000 <crossfade 600> | "
       "b@13000 | c@23000 // GHIJKLMNOP 0..3000 \"  Hi\"",
       R"({"index":0,"title_id":"GHIJKLMNOP"} Added a title card)"},
      {three_clips, R"({"content": "Hi", "subtitle": "Part one", "background": 5})",
       "0123456789@0 [card 3000 #0f1220] | a@3000 <crossfade 600> | "
       "b@13000 | c@23000 // GHIJKLMNOP 0..3000 \"Hi\" \"Part one\"",
       R"({"index":0,"title_id":"GHIJKLMNOP"} Added a title card)"},
      {three_clips, R"({"content": "Hi", "subtitle": 7, "background": null})",
       "0123456789@0 [card 3000 #0f1220] | a@3000 <crossfade 600> | "
       "b@13000 | c@23000 // GHIJKLMNOP 0..3000 \"Hi\"",
       R"({"index":0,"title_id":"GHIJKLMNOP"} Added a title card)"},
      // An unpinned title at the insertion time moves; a pinned one stays
      // with its recording moment.
      {three_clips_with_titles, R"({"content": "Hi", "index": 1, "duration_ms": 1000})",
       "a@0 | 0123456789@10000 [card 1000 #0f1220] | b@11000 <crossfade "
       "600> | c@21000 // GHIJKLMNOP 10000..11000 \"Hi\" | "
       "Free 11000..13000 \"Free\" | Pinned 11000..13000 pinned \"Pinned\"",
       R"({"index":1,"title_id":"GHIJKLMNOP"} Added a title card)"},
      // Errors, in the order the checks run.
      {three_clips, R"({"content": "   "})", "", "`content` is required"},
      {three_clips, R"({"content": 3})", "", "`content` is required"},
      {three_clips, R"([1])", "", "`content` is required"},
      {three_clips, R"({"content": "Hi", "index": 4})", "", index_error},
      {three_clips, R"({"content": "Hi", "index": -1})", "", index_error},
      {three_clips, R"({"content": "Hi", "index": 1.5})", "", index_error},
      {three_clips, R"({"content": "Hi", "index": "1"})", "", "`index` must be a number"},
      {three_clips, R"({"content": "Hi", "duration_ms": 499.9})", "", "a title card lasts 0.5\u201310 s"},
      {three_clips, R"({"content": "Hi", "duration_ms": 10000.1})", "", "a title card lasts 0.5\u201310 s"},
      {three_clips, R"({"content": "Hi", "duration_ms": true})", "", "`duration_ms` must be a number"},
      {three_clips, R"({"content": "Hi", "background": "red"})", "",
       "`background` must be #rrggbb, not red"},
  };
  testing::run_item_rows("add_title_card", rows, cards_text, {"/scenes/0/slices", "/scenes/0/krTracks"},
                         call_layer);
}

// A card of 2 s between two clips, with a title on it, a title running past
// its end and a pinned title on it.
ToolContext card_with_titles() {
  ToolContext context = three_clips();
  EXPECT_TRUE(call_layer(context, "add_title_card",
                         R"({"content": "Card", "index": 1, "duration_ms": 2000})"));
  EXPECT_TRUE(call_layer(context, "add_title",
                         R"({"content": "Past", "start_ms": 11000, "duration_ms": 3000, "pinned": false})"));
  EXPECT_TRUE(call_layer(context, "add_title",
                         R"({"content": "Pin", "start_ms": 13000, "duration_ms": 1000, "pinned": true})"));
  name_by_content(context);
  return context;
}

ToolContext card_first() {
  ToolContext context = three_clips();
  EXPECT_TRUE(call_layer(context, "add_title_card", R"({"content": "Intro", "index": 0})"));
  name_by_content(context);
  return context;
}

ToolContext bare_card_first() {
  ToolContext context = card_first();
  project::Scene& scene = context.project.scenes.front();
  project::write_scene_tracks(scene, {});
  return context;
}

TEST(TitleCardTools, RemoveTitleCard) {
  const std::vector<ItemRow> rows = {
      // The title on the card goes; the one running past the end stays and
      // moves back, not before the card's former start; the pinned one stays
      // with the recording.
      {card_with_titles, R"({"index": 1})",
       "a@0 | b@10000 <crossfade 600> | c@20000 // Pin 11000..12000 pinned \"Pin\" | "
       "Past 10000..13000 \"Past\"",
       R"({"ok":true,"removed_titles":["Card"]} Removed a title card)"},
      {card_first, R"({"index": -1})", "a@0 <crossfade 600> | b@10000 | c@20000 // none",
       R"({"ok":true,"removed_titles":["Intro"]} Removed a title card)"},
      {bare_card_first, R"({"index": 0.9})", "a@0 <crossfade 600> | b@10000 | c@20000 // none",
       R"({"ok":true,"removed_titles":[]} Removed a title card)"},
      {three_clips, R"({"index": 0})", "", "clip 0 is not a title card"},
      {card_with_titles, R"({"index": 2.7})", "", "clip 2 is not a title card"},
      {three_clips, R"({"index": 3})", "", "clip 3 is not a title card"},
      {three_clips, R"({"index": 99})", "", "clip 99 is not a title card"},
      {three_clips, R"({"index": "1"})", "", "`index` must be a number"},
      {three_clips, R"({})", "", "`index` must be a number"},
      {three_clips, R"(null)", "", "`index` must be a number"},
  };
  testing::run_item_rows("remove_title_card", rows, cards_text,
                         {"/scenes/0/slices", "/scenes/0/krTracks"}, call_layer);
}

// The fixture's clips: a@0, b@10000 (2x), the card c@24000, d@26000.
ToolContext fixture() { return context_on(fixture_project()); }

ToolContext fixture_with_crossfade() {
  ToolContext context = fixture();
  context.project.scenes.front().slices[3].krTransition = project::Transition{"crossfade", 600};
  return context;
}

// Two cuts 30 ms apart: a clip of 30 ms at 10,000.
ToolContext short_clip() {
  return context_on(project_with_slices(
      {video_slice("a", 0, 10000), video_slice("b", 10000, 10030), video_slice("c", 20000, 30000)}));
}

TEST(TransitionTool, SetTransition) {
  const std::string fixture_text = "a@0 | b@10000 | c@24000 [card 2000 none] | d@26000";
  const auto with = [](std::string_view text) { return std::string(text); };
  const std::vector<ItemRow> rows = {
      {fixture, R"({"kind": "fade-black", "at_ms": 0})",
       with("a@0 <fade-black 500> | b@10000 | c@24000 [card 2000 none] | d@26000"),
       R"({"ok":true} fade black at 0:00.0)"},
      {fixture, R"({"kind": "crossfade", "at_ms": 10050})",
       with("a@0 | b@10000 <crossfade 500> | c@24000 [card 2000 none] | d@26000"),
       R"({"ok":true} crossfade at 0:10.0)"},
      {fixture, R"({"kind": "blur", "at_ms": 23950, "duration_ms": 50})",
       with("a@0 | b@10000 | c@24000 [card 2000 none] <blur 100> | d@26000"),
       R"({"ok":true} blur at 0:24.0)"},
      {fixture_with_crossfade, R"({"kind": "blur", "index": 3, "duration_ms": 5000})",
       with("a@0 | b@10000 | c@24000 [card 2000 none] | d@26000 <blur 2000>"),
       R"({"ok":true} blur at 0:26.0)"},
      {fixture_with_crossfade, R"({"kind": "none", "index": 3})", fixture_text,
       R"({"ok":true} Hard cut into clip 3)"},
      {fixture, R"({"kind": "none", "index": 1})", fixture_text,
       R"({"ok":true} Hard cut into clip 1)"},
      // `index` wins over a matching or missing cut.
      {fixture, R"({"kind": "crossfade", "index": 2, "at_ms": 12300})",
       with("a@0 | b@10000 | c@24000 [card 2000 none] <crossfade 500> | d@26000"),
       R"({"ok":true} crossfade at 0:24.0)"},
      // Of two cuts within 50 ms the earlier.
      {short_clip, R"({"kind": "crossfade", "at_ms": 10015})",
       with("a@0 | b@10000 <crossfade 500> | c@10030"), R"({"ok":true} crossfade at 0:10.0)"},
      {fixture, R"({"kind": "crossfade", "at_ms": 0})", "",
       "the first clip has nothing before it: only fade-black (fade in from black) works there"},
      {fixture, R"({"kind": "blur", "index": 0, "duration_ms": "x"})", "",
       "the first clip has nothing before it: only fade-black (fade in from black) works there"},
      {fixture, R"({"kind": "fade-black", "index": 0, "duration_ms": "x"})", "",
       "`duration_ms` must be a number"},
      {fixture, R"({"kind": "crossfade", "at_ms": 10050.5})", "",
       "there is no cut at 0:10.1; use a clip's startMs from get_project"},
      {fixture, R"({"kind": "crossfade", "at_ms": 12300})", "",
       "there is no cut at 0:12.3; use a clip's startMs from get_project"},
      {fixture, R"({"kind": "crossfade", "index": 2, "at_ms": "x"})", "", "`at_ms` must be a number"},
      {fixture, R"({"kind": "crossfade", "index": -1})", "", "give the clip `index` or the cut's `at_ms`"},
      {fixture, R"({"kind": "crossfade", "index": 1.5})", "", "give the clip `index` or the cut's `at_ms`"},
      {fixture, R"({"kind": "crossfade", "index": 2.0})", "", "give the clip `index` or the cut's `at_ms`"},
      {fixture, R"({"kind": "crossfade", "index": 4})", "", "there is no clip 4 (the video has 4)"},
      {fixture, R"({"kind": "Crossfade", "index": 1})", "",
       "unknown kind Crossfade (crossfade, fade-black, blur, none)"},
      {fixture, R"({"kind": 3, "index": 1})", "", "`kind` is required"},
      {fixture, R"("crossfade")", "", "`kind` is required"},
  };
  testing::run_item_rows("set_transition", rows, slices_text, {"/scenes/0/slices"}, call_layer);
}

}  // namespace
}  // namespace kr::agent
