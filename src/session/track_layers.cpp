#include "session/track_layers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "render/color.hpp"
#include "render/image.hpp"
#include "render/text/embedded_fonts.hpp"
#include "session/title_words.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_session::tracks");
  return logger;
}

// `value` within lo..hi; not a number gives lo.
double clamp_number(double value, double lo, double hi) { return value >= lo ? std::min(value, hi) : lo; }

render::Rgba color_or_white(const std::string& text) {
  return render::parse_hex_color(text).value_or(render::Rgba{1, 1, 1, 1});
}

// A layer of one item, and how far its content lies inside the layer's
// rectangle on every side.
struct DrawnItem {
  render::Layer::Overlay layer;
  double inset = 0;
};

double ease_out_cubic(double x) {
  const double rest = 1 - x;
  return 1 - rest * rest * rest;
}

// ---- overlay pictures ----

// The picture of an image item: decoded once; none (for good) when its path
// is refused or it does not load.
std::optional<render::GpuImage> image_picture(TrackStore& store, const render::Gpu& gpu, const fs::path& folder,
                                              const project::MediaItem& item) {
  if (auto found = store.images.find(item.id); found != store.images.end()) return found->second;
  std::optional<render::GpuImage> picture;
  if (auto path = core::join_confined_relative(folder, item.path); !path) {
    log()->warn("overlay image {}: {}", item.path, path.error().text());
  } else if (auto loaded = render::load_image_rgba(gpu, *path); !loaded) {
    log()->warn("overlay image {}: {}", item.path, loaded.error().text());
  } else {
    picture = std::move(*loaded);
  }
  store.images.emplace(item.id, picture);
  return picture;
}

// The source playing a video item, made on first use; null when its path is
// refused or no source can be made.
MediaSource* video_source(TrackStore& store, const render::Gpu& gpu, const fs::path& folder,
                          const project::MediaItem& item) {
  if (auto found = store.videos.find(item.id); found != store.videos.end()) return &found->second;
  if (store.refused_videos.contains(item.id)) return nullptr;
  auto path = core::join_confined_relative(folder, item.path);
  if (!path) {
    log()->warn("overlay video {}: {}", item.path, path.error().text());
    store.refused_videos.insert(item.id);
    return nullptr;
  }
  auto source = new_media_source(gpu, std::move(*path), "overlay");
  if (!source) {
    log()->warn("overlay video {}: {}", item.path, source.error().chain());
    return nullptr;
  }
  return &store.videos.emplace(item.id, std::move(*source)).first->second;
}

// The frame of a video item for the item's time `t`. A failure is logged
// when a decoder was really tried, not for each frame the source answers
// with the failure it remembers.
std::optional<render::GpuImage> video_picture(TrackStore& store, const render::Gpu& gpu, const fs::path& folder,
                                              const project::MediaItem& item, const VisibleTrackItem& visible,
                                              double t, std::uint32_t decode_width) {
  MediaSource* source = video_source(store, gpu, folder, item);
  if (!source) return std::nullopt;
  source->width_limit = decode_width > 0 ? std::optional<std::uint32_t>(decode_width) : std::nullopt;
  const double s = (t - visible.start_ms) * visible.clip.speed + visible.clip.sourceStartMs;
  const std::uint64_t failed_before = source->failed_attempts;
  auto shown = source_frame_at(*source, gpu, s);
  if (!shown) {
    if (source->failed_attempts != failed_before || !source->failure)
      log()->warn("overlay video {} at {:.0f} ms: {}", item.path, s, shown.error().chain());
    return std::nullopt;
  }
  return source->texture;
}

std::optional<DrawnItem> overlay_layer(TrackStore& store, const render::Gpu& gpu, const fs::path& folder,
                                       const VisibleTrackItem& item, double t, double width, double height,
                                       std::uint32_t decode_width) {
  const auto found = store.media.find(*item.clip.media);
  if (found == store.media.end()) return std::nullopt;
  const project::MediaItem& media = found->second;
  std::optional<render::GpuImage> picture;
  switch (media.kind) {
    case project::MediaKind::Image: picture = image_picture(store, gpu, folder, media); break;
    case project::MediaKind::Video:
      picture = video_picture(store, gpu, folder, media, item, t, decode_width);
      break;
    case project::MediaKind::Audio: break;
  }
  if (!picture || !*picture) return std::nullopt;

  const double aspect = double(picture->width()) / double(std::max(picture->height(), 1u));
  const OverlayPlacement placed = overlay_placement(item.clip, aspect, width, height);
  render::Layer::Overlay layer;
  layer.texture = std::move(*picture);
  layer.rect = animated_rect(placed.rect, item.anim, width, height);
  layer.uv = placed.uv;
  if (!placed.full) {
    layer.radius = float(std::min(layer.rect.w, layer.rect.h) * clamp_number(item.clip.cornerRatio, 0, 0.5));
    if (item.clip.shadow > 0)
      layer.shadow = render::LayerShadow{.color = {0, 0, 0, 1},
                                         .offset = {0, float(0.012 * height)},
                                         .blur = float(0.035 * height),
                                         .opacity = float(std::min(item.clip.shadow, 1.0)),
                                         .falloff = 0};
  }
  layer.alpha = item.anim.alpha;
  layer.blur = float(item.anim.blur * 0.03 * height);
  return DrawnItem{std::move(layer)};
}

// ---- titles ----

void append_number(std::string& out, double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

// A text of the key, its length first, so that no text can imitate the
// separators around it.
void append_text(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
  out += ';';
}

std::vector<std::string> subtitle_lines(std::string_view subtitle) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= subtitle.size()) {
    std::size_t end = subtitle.find('\n', start);
    if (end == std::string_view::npos) end = subtitle.size();
    std::string_view line = subtitle.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!core::trim_unicode_white_space(line).empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::uint8_t title_align(std::string_view align) {
  if (align == "right") return 2;
  if (align == "center" || align == "centre") return 1;
  return 0;
}

std::optional<DrawnItem> title_layer(TrackStore& store, const render::Gpu& gpu, const VisibleTrackItem& item,
                                     std::uint32_t width, std::uint32_t height) {
  const project::TextStyle& style = *item.clip.text;
  const render::TitleRequest request = title_request(style, item.anim, width, height);
  std::string key = title_cache_key(style, request, width, height);

  const TextTexture* texture = nullptr;
  if (auto cached = store.title_images.find(item.clip.id);
      cached != store.title_images.end() && cached->second.key == key) {
    texture = &cached->second.texture;
  } else {
    std::optional<render::TextImage> image = render::render_text_label(request);
    if (!image) return std::nullopt;
    auto uploaded = upload_text_image(gpu, std::move(*image), "title");
    if (!uploaded) {
      log()->warn("title {}: {}", item.clip.id, uploaded.error().text());
      return std::nullopt;
    }
    TitleImage& entry = store.title_images[item.clip.id];
    entry = TitleImage{std::move(key), std::move(*uploaded)};
    texture = &entry.texture;
  }

  const double iw = texture->width;
  const double ih = texture->height;
  const double anchor_x = style.position01.x * width;
  const double anchor_y = style.position01.y * height;
  double x = anchor_x - request.margin;
  if (request.align == 1) x = anchor_x - iw / 2;
  if (request.align == 2) x = anchor_x - iw + request.margin;
  // The words stay inside the frame: a title whose place would put them past
  // an edge (a wide centred title near the left, a long one near the right)
  // moves in, before its animation, in the preview and the export alike.
  const double margin = request.margin;
  const auto inside = [margin](double at, double size, double frame) {
    const double words = size - 2 * margin;
    if (words >= frame) return (frame - size) / 2;
    return std::clamp(at, -margin, frame - words - margin);
  };
  const render::Rect rect{inside(x, iw, width), inside(anchor_y - ih / 2, ih, height), iw, ih};

  render::Layer::Overlay layer;
  layer.texture = texture->image;
  layer.rect = animated_rect(rect, item.anim, width, height);
  layer.alpha = item.anim.alpha;
  layer.blur = float(item.anim.blur * 0.03 * height);
  // The picture's margin as drawn: the rectangle may be scaled.
  const double inset = request.margin * layer.rect.w / std::max(iw, 1.0);
  return DrawnItem{std::move(layer), inset};
}

}  // namespace

std::vector<VisibleTrackItem> track_items_at(const TrackStore& store, const engine::SegmentList& segments, double t) {
  std::vector<VisibleTrackItem> items;
  for (auto track = store.tracks.rbegin(); track != store.tracks.rend(); ++track) {
    if (track->hidden) continue;
    for (const project::Clip& clip : track->clips) {
      const std::optional<double> start = engine::clip_output_start(clip, segments);
      if (!start) continue;
      const std::optional<engine::ClipAnimState> anim = engine::clip_animation_at(clip, *start, t);
      if (!anim) continue;
      items.push_back(VisibleTrackItem{clip, *start, *anim});
    }
  }
  return items;
}

void track_item_layers(TrackStore& store, const render::Gpu& gpu, const fs::path& package_folder,
                       std::span<const VisibleTrackItem> items, double t, std::uint32_t width, std::uint32_t height,
                       std::uint32_t decode_width, std::vector<render::Layer>& layers) {
  store.item_rects.clear();
  for (const VisibleTrackItem& item : items) {
    std::optional<DrawnItem> drawn;
    if (item.clip.text) {
      drawn = title_layer(store, gpu, item, width, height);
    } else if (item.clip.media) {
      drawn = overlay_layer(store, gpu, package_folder, item, t, width, height, decode_width);
    }
    if (!drawn) continue;
    const render::Rect& rect = drawn->layer.rect;
    const double p = drawn->inset;
    store.item_rects.insert_or_assign(
        item.clip.id, render::Rect{rect.x + p, rect.y + p, std::max(rect.w - 2 * p, 1.0), std::max(rect.h - 2 * p, 1.0)});
    layers.emplace_back(std::move(drawn->layer));
  }
}

OverlayPlacement overlay_placement(const project::Clip& clip, double aspect, double width, double height) {
  const std::string_view placement = clip.placement ? std::string_view(*clip.placement) : "center";
  if (placement == "full") {
    OverlayPlacement full{.rect = {0, 0, width, height}, .full = true};
    const double frame_aspect = width / height;
    if (frame_aspect > 0 && aspect > 0) {
      if (aspect > frame_aspect) {
        const double visible = frame_aspect / aspect;
        full.uv = {(1 - visible) / 2, 0, visible, 1};
      } else {
        const double visible = aspect / frame_aspect;
        full.uv = {0, (1 - visible) / 2, 1, visible};
      }
    }
    return full;
  }

  const render::Rect centred_box{0.15 * width, 0.15 * height, 0.7 * width, 0.7 * height};
  const bool pip = placement.starts_with("pip-");
  render::Rect box = centred_box;
  if (pip) {
    box.w = 0.32 * width;
    box.h = 0.32 * height;
  } else if (placement == "custom" && clip.rect01) {
    const project::Rect& r = *clip.rect01;
    box = {r.x * width, r.y * height, r.width * width, r.height * height};
  }

  const double box_aspect = box.w / std::max(box.h, 0.000001);
  double w = box.w;
  double h = box.w / std::max(aspect, 0.000001);
  if (aspect < box_aspect) {
    h = box.h;
    w = box.h * aspect;
  }

  render::Rect rect{box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
  if (pip) {
    const double margin = 0.04 * height;
    rect.x = placement.back() == 'l' ? margin : width - margin - w;
    rect.y = placement.size() > 4 && placement[4] == 't' ? margin : height - margin - h;
  }
  return {.rect = rect};
}

render::Rect animated_rect(const render::Rect& rect, const engine::ClipAnimState& anim, double width, double height) {
  const double cx = rect.x + rect.w / 2 + anim.offset_x * width;
  const double cy = rect.y + rect.h / 2 + anim.offset_y * height;
  const double w = rect.w * anim.scale;
  const double h = rect.h * anim.scale;
  return {cx - w / 2, cy - h / 2, w, h};
}

render::TitleRequest title_request(const project::TextStyle& style, const engine::ClipAnimState& anim,
                                   std::uint32_t width, std::uint32_t height) {
  render::TitleRequest request;
  request.words = split_accent_words(style.content);
  const double font_px = clamp_number(style.sizeRatio, 0.01, 0.3) * height;
  const std::size_t n = request.words.size();
  if (anim.words) {
    const double p = anim.words_progress;
    for (std::size_t i = 0; i < n; ++i) {
      const double delay = n == 1 ? 0 : 0.55 * double(i) / double(n - 1);
      const double e = ease_out_cubic(std::clamp((p - delay) / 0.45, 0.0, 1.0));
      request.words[i].alpha = float(e);
      request.words[i].blur = float((1 - e) * font_px * 0.35);
    }
    const double l = n > 0 ? (p - 0.55) / 0.45 : p / 0.45;
    request.subtitle_alpha = float(ease_out_cubic(std::clamp(l, 0.0, 1.0)));
  }
  request.subtitle_lines = subtitle_lines(style.subtitle);
  request.color = color_or_white(style.color);
  request.accent_color = color_or_white(style.accentColor);
  request.subtitle_color = color_or_white(style.subtitleColor);
  request.font_px = float(font_px);
  request.max_width = float(0.88 * width);
  request.margin = float(0.6 * font_px);
  request.shadow = style.shadow;
  request.align = title_align(style.align);
  request.font = render::font_choice_for_name(style.font);
  return request;
}

std::string title_cache_key(const project::TextStyle& style, const render::TitleRequest& request,
                            std::uint32_t width, std::uint32_t height) {
  std::string key;
  append_text(key, style.content);
  append_text(key, style.subtitle);
  append_text(key, style.font);
  append_number(key, style.sizeRatio);
  key += ';';
  append_text(key, style.color);
  append_text(key, style.accentColor);
  append_text(key, style.subtitleColor);
  append_text(key, style.align);
  append_number(key, style.position01.x);
  key += ',';
  append_number(key, style.position01.y);
  key += style.shadow ? ";1" : ";0";
  key += '|' + std::to_string(std::lround(request.subtitle_alpha * 24.0)) + '|';
  key += std::to_string(width) + 'x' + std::to_string(height) + '|';
  for (std::size_t i = 0; i < request.words.size(); ++i) {
    if (i > 0) key += ',';
    key += std::to_string(std::lround(request.words[i].alpha * 24.0)) + ':' +
           std::to_string(std::lround(request.words[i].blur * 2.0));
  }
  return key;
}

}  // namespace kr::session
