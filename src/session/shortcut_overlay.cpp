#include "session/shortcut_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "render/color.hpp"
#include "render/text/key_caps.hpp"

namespace kr::session {
namespace {

double clamp_number(double value, double lo, double hi) { return value >= lo ? std::min(value, hi) : lo; }

std::string shortcut_key(const render::ShortcutKeys& request, const project::CaptionsConfig& config,
                         std::uint32_t width) {
  std::string key;
  for (std::size_t i = 0; i < request.keys.size(); ++i) {
    if (i > 0) key += ' ';
    key += request.keys[i];
  }
  key += '|' + std::to_string(std::lround(double(request.key_height))) + '|' + config.backgroundColor + '|' +
         std::to_string(width);
  return key;
}

}  // namespace

SessionShortcuts build_shortcuts(const engine::InputTimeline& timeline, const project::CaptionsConfig& config) {
  return {engine::shortcut_labels(timeline.keystrokes, config.showShortcutsWithSingleLetters), std::nullopt, {}};
}

void shortcut_layers(SessionShortcuts& shortcuts, const project::CaptionsConfig& config, const render::Gpu& gpu,
                     double s, std::uint32_t width, std::uint32_t height, std::vector<render::Layer>& layers) {
  if (!config.enableShortcuts || shortcuts.labels.empty()) return;
  const auto& labels = shortcuts.labels;
  const auto after = std::upper_bound(labels.begin(), labels.end(), s,
                                      [](double time, const engine::ShortcutLabel& l) { return time < l.time_ms; });
  if (after == labels.begin()) return;
  const auto label = std::prev(after);
  const double d = s - label->time_ms;
  if (!(d < kShortcutShowMs)) return;
  // Caps that replace caps still on screen appear at once.
  const bool replaces = label != labels.begin() && label->time_ms - std::prev(label)->time_ms < kShortcutShowMs;
  const double entrance = replaces ? 1 : std::min(d / kShortcutFadeInMs, 1.0);

  render::ShortcutKeys request;
  request.keys = label->keys;
  request.text_color = {1, 1, 1, 1};
  request.background = render::parse_hex_color(config.backgroundColor).value_or(render::Rgba{0, 0, 0, 1});
  request.background.a = 0.78f;
  request.key_height = float(0.7 * clamp_number(config.shortcutsSizeRatio, 0.02, 0.3) * height);
  request.max_width = float(0.9 * width);
  request.font = render::FontChoice::SansSerif;

  std::string key = shortcut_key(request, config, width);
  if (shortcuts.cached_key != key) {
    std::optional<render::TextImage> image = render::render_shortcut_keys(request);
    if (!image) return;
    auto uploaded = upload_text_image(gpu, std::move(*image), "shortcut");
    if (!uploaded) {
      core::logger("kr_session")->warn("shortcut picture: {}", uploaded.error().text());
      return;
    }
    shortcuts.cached_image = std::move(*uploaded);
    shortcuts.cached_key = std::move(key);
  }

  const double alpha =
      std::clamp(std::min((kShortcutShowMs - d) / kShortcutFadeOutMs, 1.0) * entrance, 0.0, 1.0);
  double bottom = 0.955 * height;
  if (config.enableTranscript && config.position01.y > 0.5)
    bottom -= 1.9 * clamp_number(config.sizeRatio, 0.01, 0.3) * height;
  const TextTexture& picture = shortcuts.cached_image;
  const render::Rect rect{std::round((double(width) - picture.width) / 2),
                          std::round(std::max(bottom - picture.height, 0.0)), double(picture.width),
                          double(picture.height)};
  layers.emplace_back(render::Layer::Cursor{.texture = picture.image,
                                            .rect = rect,
                                            .pivot = {float(rect.x + rect.w / 2), float(rect.y + rect.h / 2)},
                                            .rotation = 0,
                                            .alpha = float(alpha)});
}

}  // namespace kr::session
