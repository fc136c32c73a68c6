#include "app/sidebar/general_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/number_text.hpp"
#include "engine/slice_edit.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/color.hpp"
#include "render/image.hpp"
#include "core/log.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/sidebar/asset_copy.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::sidebar"); }

constexpr double kSpeedTolerance = 0.001;
constexpr double kLeastTimeScale = 0.000001;

constexpr std::string_view kPreferredCategories[] = {
    "Windows", "macOS",    "Aurora",     "Dusk",     "Neon",          "Studio", "Spring",
    "Sunset",  "Radiant",  "Energy",     "Iridescent", "Midnight",    "Glassmorphism", "Raycast"};


double slice_speed(const project::Slice& slice) { return 1 / std::max(slice.timeScale, kLeastTimeScale); }

std::optional<std::size_t> preset_of(double speed) {
  for (std::size_t i = 0; i < std::size(kRecordingSpeedPresets); ++i) {
    if (std::abs(kRecordingSpeedPresets[i] - speed) <= kSpeedTolerance) return i;
  }
  return std::nullopt;
}

// Nanoseconds since 1970; none for a clock before it.
std::optional<std::uint64_t> nanoseconds_since_epoch(std::chrono::system_clock::time_point now) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  if (ns < 0) return std::nullopt;
  return static_cast<std::uint64_t>(ns);
}

std::uint8_t byte_of(double channel) {
  return static_cast<std::uint8_t>(std::clamp(channel * 255.0, 0.0, 255.0));
}

}  // namespace

std::optional<std::size_t> speed_target_slice(const EditorState& editor) {
  if (!editor.selected_cut || *editor.selected_cut >= first_scene(editor)->slices.size()) return std::nullopt;
  return editor.selected_cut;
}

std::optional<std::size_t> recording_speed_choice(const EditorState& editor) {
  const std::vector<project::Slice>& slices = first_scene(editor)->slices;
  if (const std::optional<std::size_t> target = speed_target_slice(editor)) return preset_of(slice_speed(slices[*target]));
  if (slices.empty()) return std::nullopt;
  const double first = slice_speed(slices.front());
  for (const project::Slice& slice : slices) {
    if (std::abs(slice_speed(slice) - first) > kSpeedTolerance) return std::nullopt;
  }
  return preset_of(first);
}

void keep_playhead_on_source(EditorState& editor, std::optional<double> source_ms) {
  if (!source_ms) return;
  const std::optional<double> output = engine::timeline_output_time(editor.session.segments, *source_ms);
  if (!output) return;
  editor.playhead_ms = std::clamp(*output, 0.0, editor.timeline_end_ms());
  audio::player_seek(editor.audio, editor.playhead_ms, editor.playing ? std::optional<bool>(true) : std::nullopt);
}

void choose_recording_speed(EditorState& editor, double speed) {
  const std::optional<std::size_t> target = speed_target_slice(editor);
  const std::optional<double> source = engine::timeline_source_time(editor.session.segments, editor.playhead_ms);
  undoable_edit(editor, [&] {
    project::Scene& scene = *first_scene(editor);
    if (target) {
      scene.slices = engine::set_slice_speed(scene.slices, *target, speed);
      return;
    }
    std::vector<project::Slice> slices = scene.slices;
    for (std::size_t i = 0; i < slices.size(); ++i) slices = engine::set_slice_speed(slices, i, speed);
    scene.slices = std::move(slices);
    if (std::optional<std::vector<project::AudioClip>> clips = project::read_scene_audio_clips(scene)) {
      for (project::AudioClip& clip : *clips) {
        clip.outputStartMs = clip.outputStartMs * clip.speed / speed;
        clip.speed = speed;
      }
      project::write_scene_audio_clips(scene, std::move(clips));
    }
  });
  keep_playhead_on_source(editor, source);
  const std::string times = core::format_times(speed);
  show_notice(editor, target ? "Clip " + std::to_string(*target + 1) + " speed " + times
                             : "Speed " + times + " for the whole recording");
}

std::size_t background_kind_choice(std::string_view type) {
  for (std::size_t i = 0; i < std::size(kBackgroundKinds); ++i) {
    if (kBackgroundKinds[i].type == type) return i;
  }
  return 0;
}

std::vector<std::string> wallpaper_categories(std::span<const std::string> names) {
  std::set<std::string, std::less<>> found;
  for (const std::string& name : names) {
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) found.insert(name.substr(0, slash));
  }
  std::vector<std::string> ordered;
  for (const std::string_view preferred : kPreferredCategories) {
    if (auto it = found.find(preferred); it != found.end()) {
      ordered.push_back(*it);
      found.erase(it);
    }
  }
  ordered.insert(ordered.end(), found.begin(), found.end());
  return ordered;
}

std::optional<std::size_t> wallpaper_category_choice(std::span<const std::string> categories,
                                                     std::optional<std::size_t> stored,
                                                     const std::optional<std::string>& system_name) {
  if (categories.empty()) return std::nullopt;
  if (stored) return std::min(*stored, categories.size() - 1);
  if (system_name) {
    for (std::size_t i = 0; i < categories.size(); ++i) {
      if (system_name->starts_with(categories[i] + "/")) return i;
    }
  }
  return 0;
}

std::vector<std::string_view> wallpapers_in_category(std::span<const std::string> names, std::string_view category) {
  std::vector<std::string_view> in;
  for (const std::string& name : names) {
    if (name.size() > category.size() && name.starts_with(category) && name[category.size()] == '/') in.push_back(name);
  }
  return in;
}

std::optional<std::size_t> random_wallpaper_index(std::size_t count, std::chrono::system_clock::time_point now) {
  if (count == 0) return std::nullopt;
  return static_cast<std::size_t>(nanoseconds_since_epoch(now).value_or(0) % count);
}

Rgb8 gradient_colour_at(const project::Gradient& gradient, double p) {
  const std::vector<project::GradientStop>& stops = gradient.stops;
  if (stops.empty()) return {0, 0, 0};
  const auto colour = [](const project::GradientStop& stop) {
    const std::optional<render::Rgba> parsed = render::parse_hex_color(stop.color);
    return parsed ? std::array<double, 3>{parsed->r, parsed->g, parsed->b} : std::array<double, 3>{0, 0, 0};
  };
  std::array<double, 3> mixed = colour(stops.back());
  if (p <= stops.front().at) {
    mixed = colour(stops.front());
  } else {
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      if (p > stops[i + 1].at) continue;
      const double span = std::max(stops[i + 1].at - stops[i].at, kLeastTimeScale);
      const double f = std::clamp((p - stops[i].at) / span, 0.0, 1.0);
      const std::array<double, 3> a = colour(stops[i]);
      const std::array<double, 3> b = colour(stops[i + 1]);
      for (std::size_t c = 0; c < 3; ++c) mixed[c] = a[c] + (b[c] - a[c]) * f;
      break;
    }
  }
  Rgb8 out{};
  for (std::size_t c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed[c], 0.0, 1.0) * 255));
  return out;
}

double gradient_position(const project::Gradient& gradient, double u, double v) {
  const double dx = gradient.end.x - gradient.start.x;
  const double dy = gradient.end.y - gradient.start.y;
  const double along = ((u - gradient.start.x) * dx + (v - gradient.start.y) * dy) / std::max(dx * dx + dy * dy, kLeastTimeScale);
  return std::clamp(along, 0.0, 1.0);
}

bool same_gradient_stops(const project::Gradient& gradient, const project::Gradient& preset) {
  return gradient.stops == preset.stops;
}

std::array<float, 3> colour_of_text(std::string_view text) {
  const std::optional<render::Rgba> parsed = render::parse_hex_color(text);
  if (!parsed) return {0, 0, 0};
  return {parsed->r, parsed->g, parsed->b};
}

std::string colour_text(double r, double g, double b) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte_of(r), byte_of(g), byte_of(b));
  return text;
}

std::string random_color_hex(std::chrono::system_clock::time_point now) {
  std::uint32_t hue = 14;
  if (const std::optional<std::uint64_t> t = nanoseconds_since_epoch(now)) {
    const std::uint64_t mixed = *t * 6364136223846793005ULL + 1442695040888963404ULL;
    hue = static_cast<std::uint32_t>((mixed >> 33) % 360);
  }
  const double c = std::fmod(hue / 60.0, 2.0);
  const double x = (1 - std::abs(c - 1)) * 0.6;
  std::array<double, 3> rgb{};
  if (hue < 60) rgb = {0.6, x, 0};
  else if (hue < 120) rgb = {x, 0.6, 0};
  else if (hue < 180) rgb = {0, 0.6, x};
  else if (hue < 240) rgb = {0, x, 0.6};
  else if (hue < 300) rgb = {x, 0, 0.6};
  else rgb = {0.6, 0, x};
  return colour_text(rgb[0] + 0.2, rgb[1] + 0.2, rgb[2] + 0.2);
}

void randomize_gradient_colours(EditorState& editor, std::string first, std::string second) {
  undoable_edit(editor, [&] {
    std::vector<project::GradientStop>& stops = editor.session.package.project.config.styles.background.gradient.stops;
    if (stops.size() < 2) return;
    stops[0].color = std::move(first);
    stops[1].color = std::move(second);
  });
}

void choose_background_image(EditorState& editor, platform::Dialogs& dialogs) {
  auto picked = dialogs.pick_file({"", std::nullopt, {{"Image", {"png", "jpg", "jpeg"}}}});
  if (!picked) {
    log()->warn("no image dialog: {}", picked.error().text());
    return;
  }
  if (!*picked) return;
  // Checked as it comes in, as the background draws it: one that does not
  // decode whole would be a blank background.
  if (auto decoded = render::read_image_file(**picked); !decoded) {
    log()->warn("the chosen image {} is refused: {}", core::path_display(**picked), decoded.error().message);
    show_notice(editor, "“" + core::path_display((*picked)->filename()) +
                            "” cannot be the background: it is not a picture Kestrova can read (PNG, JPEG or WebP), "
                            "or it is damaged.");
    return;
  }
  auto copied = copy_into_assets(editor.package_path(), **picked);
  if (!copied) {
    log()->warn("the chosen image was not copied: {}", copied.error().text());
    return;
  }
  set_background_image(editor, std::move(*copied));
}

bool inset_on(const project::ScreenInset& inset) { return inset.size > 0; }

void set_inset_on(EditorState& editor, bool on) {
  undoable_edit(editor, [&] { editor.session.package.project.config.styles.screenInset.size = on ? kInsetOnSize : 0; });
}

double padding_percent(double ratio01) { return ratio01 * 100; }
double padding_ratio(double percent) { return percent / 100; }

}  // namespace kr::app
