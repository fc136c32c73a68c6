#include "agent/layers/layer_inputs.hpp"

#include <string>

#include <gtest/gtest.h>

#include "agent/tools/inputs.hpp"
#include "core/json/json_value.hpp"
#include "project/editing/track_clips.hpp"
#include "project/test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using core::Json;
using project::testing::compact;
using project::testing::parse;

// One option input, and the stored member it must give ("key" of the
// written record, compact JSON), or the reader's error.
struct Row {
  const char* input;
  const char* key;
  const char* expected;
};

std::string error_or_member(const TextResult<void>& read, const Json& record, const char* key) {
  if (!read) return read.error();
  return record.contains(key) ? compact(record[key]) : std::string("absent");
}

TEST(LayerOptions, TitleTextOptions) {
  const Row rows[] = {
      {R"({"size_ratio": 0.5})", "sizeRatio", "0.2"},
      {R"({"size_ratio": 0})", "sizeRatio", "0.02"},
      {R"({"size_ratio": -1})", "sizeRatio", "0.02"},
      {R"({"size_ratio": "big"})", "sizeRatio", "`size_ratio` must be a number"},
      {R"({"color": "#FFAA00"})", "color", R"("#ffaa00")"},
      {R"({"color": "#fff"})", "color", "`color` must be #rrggbb, not #fff"},
      {R"({"color": "red"})", "color", "`color` must be #rrggbb, not red"},
      {R"({"color": "#12345g"})", "color", "`color` must be #rrggbb, not #12345g"},
      {R"({"color": 16777215})", "color", R"("#ffffff")"},
      {R"({"accent_color": "blue"})", "accentColor", "`accent_color` must be #rrggbb, not blue"},
      {R"({"font": "Serif"})", "font", "unknown font Serif (sans-serif, heavy, serif, mono)"},
      {R"({"font": "mono"})", "font", R"("mono")"},
      {R"({"font": 3})", "font", R"("sans-serif")"},
      {R"({"align": "middle"})", "align", "unknown align middle (left, center, right)"},
      {R"({"align": "right"})", "align", R"("right")"},
      {R"({"position": {"x": 1.5, "y": -0.2}})", "position01", R"({"x":1.0,"y":0.0})"},
      {R"({"position": {"x": 0.5}})", "position01", "`y` must be a number"},
      {R"({"position": "top"})", "position01", "`x` must be a number"},
      {R"({"position": null})", "position01", R"({"x":0.06,"y":0.8})"},
      {R"({"shadow": 0.7})", "shadow", "true"},
      {R"({"shadow": 0})", "shadow", "false"},
      {R"({"shadow": "yes"})", "shadow", "false"},
      {R"({"shadow": null})", "shadow", "false"},
      {R"({"shadow": true})", "shadow", "true"},
      {R"({"content": "   "})", "content", "`content` is empty"},
      {R"({"content": "  Hello  "})", "content", R"("  Hello  ")"},
      {R"({"content": 7})", "content", R"("Old")"},
      {R"({"subtitle": ""})", "subtitle", "absent"},
      {R"({"subtitle": "Step 2"})", "subtitle", R"("Step 2")"},
      // The first error ends the reader: the font comes before the colour.
      {R"({"font": "comic", "color": "red"})", "font", "unknown font comic (sans-serif, heavy, serif, mono)"},
  };
  for (const Row& row : rows) {
    project::TextStyle style = project::default_text_style("Old");
    style.subtitle = "Was here";
    if (std::string(row.input).find("shadow") != std::string::npos) style.shadow = true;
    const auto read = read_text_style_input(style, parse(row.input));
    EXPECT_EQ(error_or_member(read, project::serialize_text_style(style), row.key), row.expected)
        << row.input;
  }
}

TEST(LayerOptions, OverlayPlacementOptions) {
  const Row rows[] = {
      {R"({"placement": "center"})", "placement", R"("center")"},
      {R"({"placement": "Center"})", "placement",
       "unknown placement Center (full, center, pip-br, pip-bl, pip-tr, pip-tl, custom)"},
      {R"({"placement": " center"})", "placement",
       "unknown placement  center (full, center, pip-br, pip-bl, pip-tr, pip-tl, custom)"},
      {R"({"placement": 3})", "placement", R"("pip-tl")"},
      {R"({"placement": null})", "placement", R"("pip-tl")"},
      {R"({"placement": "full", "rect": {"x": 0.5, "y": 0.5, "width": 0.8, "height": 0.1}})",
       "rect01", R"({"x":0.5,"y":0.5,"width":0.5,"height":0.1})"},
      {R"({"placement": "full", "rect": {"x": 0.1, "y": 0.1, "width": 0.2, "height": 0.2}})",
       "placement", R"("custom")"},
      {R"({"rect": {"x": 0.75, "y": 0, "width": 0.5, "height": 0.5}})", "rect01",
       R"({"x":0.75,"y":0.0,"width":0.25,"height":0.5})"},
      {R"({"rect": {"x": 0.99, "y": 0.995, "width": 0.5, "height": 0.5}})", "rect01",
       R"({"x":0.99,"y":0.995,"width":0.02,"height":0.02})"},
      {R"({"rect": {"x": -0.2, "y": 0.2, "width": 0, "height": 0.3}})", "rect01",
       R"({"x":0.0,"y":0.2,"width":0.02,"height":0.3})"},
      {R"({"rect": {"x": "0.1", "y": 0, "width": 1, "height": 1}})", "rect01",
       "`x` must be a number"},
      {R"({"rect": {"x": 0.1, "y": 0, "width": 1, "height": "1"}})", "rect01",
       "`height` must be a number"},
      {R"({"rect": [0.1, 0.1, 0.5, 0.5]})", "rect01", "`x` must be a number"},
      {R"({"rect": null})", "rect01", "absent"},
      {R"({"corner_ratio": 0.8})", "cornerRatio", "0.5"},
      {R"({"corner_ratio": -1})", "cornerRatio", "absent"},
      {R"({"corner_ratio": "round"})", "cornerRatio", "`corner_ratio` must be a number"},
      {R"({"shadow": true})", "shadow", "0.5"},
      {R"({"shadow": false})", "shadow", "absent"},
      {R"({"shadow": null})", "shadow", "absent"},
      {R"({"shadow": "soft"})", "shadow", "absent"},
      {R"({"shadow": 2})", "shadow", "1.0"},
      {R"({})", "shadow", "0.3"},
      {R"({"backdrop_blur": 3, "backdrop_dim": -2})", "backdropBlur", "1.0"},
      {R"({"backdrop_dim": 0.4})", "backdropDim", "0.4"},
      {R"({"backdrop_dim": true})", "backdropDim", "`backdrop_dim` must be a number"},
  };
  for (const Row& row : rows) {
    project::Clip clip;
    clip.id = "o1";
    clip.placement = "pip-tl";
    clip.shadow = 0.3;
    clip.cornerRatio = 0.1;
    const auto read = read_overlay_placement_input(clip, parse(row.input));
    EXPECT_EQ(error_or_member(read, project::serialize_clip(clip), row.key), row.expected)
        << row.input;
  }
}

// The animation reader is shared with other tools; these are the cases the
// title and overlay tools rely on.
TEST(LayerOptions, AnimationOptions) {
  const Row rows[] = {
      {R"({"anim_in": "none", "anim_ms": 800})", "animIn", "absent"},
      {R"({"anim_in": "none", "anim_ms": 800})", "animOut", R"({"kind":"blur","durationMs":800.0})"},
      {R"({"anim_in": "fade"})", "animIn", R"({"kind":"fade","durationMs":450.0})"},
      {R"({"anim_in": "fade", "anim_ms": 900})", "animIn", R"({"kind":"fade","durationMs":900.0})"},
      {R"({"anim_ms": 50})", "animIn", R"({"kind":"words","durationMs":100.0})"},
      {R"({"anim_ms": 5000})", "animOut", R"({"kind":"blur","durationMs":2000.0})"},
      {R"({"anim_in": "spin"})", "animIn",
       "unknown anim_in spin (none, fade, blur, words, rise, zoom, slide-left, slide-right, "
       "slide-up, slide-down)"},
  };
  for (const Row& row : rows) {
    project::Clip clip = project::new_text_clip(0, 3000, "Hi");
    clip.animIn->durationMs = 900;
    const auto read = read_title_anim_input(clip, parse(row.input));
    EXPECT_EQ(error_or_member(read, project::serialize_clip(clip), row.key), row.expected)
        << row.input;
  }
}

TEST(LayerOptions, ObjectsExtendInTheSourcesOrder) {
  Json target = parse(R"({"a": 1, "b": 2})");
  json_object_extend(target, parse(R"({"b": 3, "c": {"d": [4]}})"));
  EXPECT_EQ(compact(target), R"({"a":1,"b":3,"c":{"d":[4]}})");

  Json list = parse("[1]");
  json_object_extend(list, parse(R"({"a": 1})"));
  EXPECT_EQ(compact(list), "[1]");
  json_object_extend(target, parse("[2]"));
  EXPECT_EQ(compact(target), R"({"a":1,"b":3,"c":{"d":[4]}})");
}

TEST(LayerOptions, MediaItemsAreAddedOncePerId) {
  project::Scene scene;
  scene.id = "sc1";
  project::MediaItem card{.id = "m1", .path = "media/card.png"};
  add_scene_media_item(scene, card);
  ASSERT_EQ(project::read_scene_media(scene).size(), 1u);

  project::MediaItem again = card;
  again.path = "media/other.png";
  add_scene_media_item(scene, again);
  project::MediaItem clip{.id = "m2", .path = "media/clip.mp4", .kind = project::MediaKind::Video};
  add_scene_media_item(scene, clip);
  const auto media = project::read_scene_media(scene);
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].path, "media/card.png");
  EXPECT_EQ(media[1].id, "m2");
}

}  // namespace
}  // namespace kr::agent
