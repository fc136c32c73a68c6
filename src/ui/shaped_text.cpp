#include "ui/shaped_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <string>
#include <unordered_map>

#include <imgui_internal.h>
#include <unicode/uchar.h>

#include "render/text/text_label.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"

namespace kr::ui {
namespace {

constexpr float kTextPoints = 14;

bool is_complex(char32_t c) {
  return (c >= 0x0590 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0FFF) ||
         (c >= 0x1000 && c <= 0x109F) || (c >= 0xFB1D && c <= 0xFEFF);
}

bool is_right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

// Calls `visit` with each code point until it returns true; invalid bytes
// count as U+FFFD.
template <class Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    unsigned int c = 0;
    const int length = ImTextCharFromUtf8(&c, at, end);
    at += std::max(length, 1);
    if (visit(static_cast<char32_t>(c))) return;
  }
}

struct CacheKey {
  std::string text;
  std::uint32_t width_px;
  std::uint32_t size_tenths;
  ImU32 colour;
  friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& key) const {
    std::size_t h = std::hash<std::string>()(key.text);
    for (const std::uint64_t part : {std::uint64_t{key.width_px}, std::uint64_t{key.size_tenths},
                                     std::uint64_t{key.colour}}) {
      h ^= std::hash<std::uint64_t>()(part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
  }
};

struct CachedText {
  ImTextureID texture = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Least recently drawn at the back.
class ShapedTextCache {
 public:
  const CachedText* find(const CacheKey& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->second;
  }

  const CachedText& insert(CacheKey key, CachedText text) {
    order_.emplace_front(std::move(key), text);
    index_.emplace(order_.front().first, order_.begin());
    while (order_.size() > kShapedTextCacheCapacity) {
      release(order_.back().second);
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return order_.front().second;
  }

  std::size_t size() const { return order_.size(); }

  void clear() {
    for (auto& entry : order_) release(entry.second);
    order_.clear();
    index_.clear();
  }

 private:
  static void release(const CachedText& text) {
    if (TextureStore* store = texture_store(); store != nullptr && text.texture != nullptr) {
      store->release(text.texture);
    }
  }

  std::list<std::pair<CacheKey, CachedText>> order_;
  std::unordered_map<CacheKey, std::list<std::pair<CacheKey, CachedText>>::iterator, CacheKeyHash>
      index_;
};

ShapedTextCache& cache() {
  static ShapedTextCache shared;
  return shared;
}

std::uint32_t to_u32(float value) {
  if (!(value > 0)) return 0;
  if (value >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

render::TitleRequest label_request(std::string_view text, float font_px, ImU32 colour,
                                   std::uint32_t max_width, bool right) {
  render::TitleRequest request;
  std::int64_t line = 0;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) request.words.push_back({std::move(word), line});
    word.clear();
  };
  for (const char ch : text) {
    if (ch == '\n') {
      flush();
      ++line;
    } else if (ch == ' ' || ch == '\t' || ch == '\r') {
      flush();
    } else {
      word += ch;
    }
  }
  flush();
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
  request.color = {c.x, c.y, c.z, c.w};
  request.accent_color = request.color;
  request.subtitle_color = request.color;
  request.font_px = font_px;
  request.max_width = static_cast<float>(max_width);
  request.align = right ? 2 : 0;
  return request;
}

// Renders and uploads one text; none when nothing could be drawn.
std::optional<CachedText> render_text(std::string_view text, float font_px, ImU32 colour,
                                      std::uint32_t max_width) {
  TextureStore* store = texture_store();
  if (store == nullptr) return std::nullopt;
  auto image = render::render_text_label(
      label_request(text, font_px, colour, max_width, starts_right_to_left(text)));
  if (!image) return std::nullopt;
  // The renderer's pixels are premultiplied; textures take straight colour.
  std::vector<std::uint8_t> straight = std::move(image->pixels);
  for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
    const unsigned alpha = straight[i + 3];
    if (alpha == 0 || alpha == 255) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      straight[i + k] = static_cast<std::uint8_t>(std::min(255u, (straight[i + k] * 255u + alpha / 2) / alpha));
    }
  }
  const ImTextureID texture = store->upload(straight.data(), static_cast<int>(image->width),
                                            static_cast<int>(image->height));
  if (texture == nullptr) return std::nullopt;
  return CachedText{texture, image->width, image->height};
}

}  // namespace

bool needs_shaping(std::string_view text) {
  bool found = false;
  for_each_code_point(text, [&](char32_t c) { return found = is_complex(c); });
  return found;
}

bool starts_right_to_left(std::string_view text) {
  bool right = false;
  for_each_code_point(text, [&](char32_t c) {
    if (u_isUWhiteSpace(static_cast<UChar32>(c))) return false;
    right = is_right_to_left(c);
    return true;
  });
  return right;
}

bool first_letter_right_to_left(std::string_view text) {
  bool right = false;
  for_each_code_point(text, [&](char32_t c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c > 0xA9 && u_isUAlphabetic(static_cast<UChar32>(c)));
    if (!letter) return false;
    right = is_right_to_left(c);
    return true;
  });
  return right;
}

Response shaped_text_texture(std::string_view text, ImU32 colour) {
  if (!needs_shaping(text)) {
    const ScopedFontSize size(kTextPoints);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    text_wrapped_at_spaces(text);
    ImGui::PopStyleColor();
    return detail::last_item_response();
  }
  const float ppp = std::max(ImGui::GetIO().DisplayFramebufferScale.x, 0.01f);
  const float width = std::max(ImGui::GetContentRegionAvail().x, 40.0f);
  const std::uint32_t width_px = to_u32(ppp * width);
  const float font_px = kTextPoints * ppp;
  CacheKey key{std::string(text), width_px, to_u32(std::round(font_px * 10)), colour};
  const CachedText* entry = cache().find(key);
  if (entry == nullptr) {
    auto rendered = render_text(text, font_px, colour, width_px);
    if (!rendered) return {};
    entry = &cache().insert(std::move(key), *rendered);
  }
  const ImVec2 size{static_cast<float>(entry->width) / ppp, static_cast<float>(entry->height) / ppp};
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const bool right = first_letter_right_to_left(text);
  const float x = right ? start.x + width - size.x : start.x;
  ImGui::GetWindowDrawList()->AddImage(entry->texture, {x, start.y}, {x + size.x, start.y + size.y});
  ImGui::Dummy({width, size.y});
  Response r;
  r.min = start;
  r.max = {start.x + width, start.y + size.y};
  r.hovered = ImGui::IsItemHovered();
  // The picture of the text carries the text itself as its hover text.
  detail::attach_hover_text(r, text);
  return r;
}

std::size_t shaped_text_cache_size() { return cache().size(); }
void clear_shaped_text_cache() { cache().clear(); }

}  // namespace kr::ui
