#include "app/layers/layer_lanes.hpp"

#include <algorithm>
#include <string_view>

namespace kr::app {

std::optional<LayerItemRange> layer_item_range(const project::Clip& item, const engine::SegmentList& segments) {
  const std::optional<double> start = engine::clip_output_start(item, segments);
  if (!start) return std::nullopt;
  return LayerItemRange{*start, *start + engine::clip_output_length(item)};
}

namespace {

std::string title_label(std::string_view content) {
  std::string label;
  label.reserve(content.size());
  for (char c : content) {
    if (c == '*') continue;
    label.push_back(c == '\n' ? ' ' : c);
  }
  return label;
}

std::string media_label(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (const std::size_t dash = path.find('-'); dash != std::string_view::npos) path.remove_prefix(dash + 1);
  return std::string(path);
}

}  // namespace

std::string layer_item_label(const project::Clip& item,
                             const std::unordered_map<std::string, project::MediaItem>& media) {
  if (item.text) return title_label(item.text->content);
  if (!item.media) return "Media";
  const auto entry = media.find(*item.media);
  return entry == media.end() ? std::string("Media") : media_label(entry->second.path);
}

}  // namespace kr::app
