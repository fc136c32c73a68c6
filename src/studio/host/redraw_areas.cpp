#include "studio/host/redraw_areas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace kr::studio {
namespace {

// Past this share of the framebuffer, one pass over all of it costs less
// than several over parts.
constexpr double kMostShare = 0.6;
// Areas this close are drawn as one.
constexpr int kNear = 8;
constexpr std::uint32_t kCallback = std::numeric_limits<std::uint32_t>::max();
// Past this many separate changes in one list, its changes are drawn as one.
constexpr std::size_t kMostRuns = 32;

// One item of a list's sequence: a callback, or a triangle (its first index).
struct Item {
  std::uint32_t command = 0;
  std::uint32_t first = kCallback;
};

// A list's items in order, found from its commands rather than listed: the
// comparison walks them from either end, so each look-up starts from the
// command of the one before.
class Items {
 public:
  explicit Items(std::span<const ImDrawCmd> commands) : commands_(commands) {
    starts_.reserve(commands.size() + 1);
    std::size_t count = 0;
    for (const ImDrawCmd& command : commands) {
      starts_.push_back(count);
      count += command.UserCallback != nullptr ? 1 : command.ElemCount / 3;
    }
    starts_.push_back(count);
  }
  std::size_t size() const { return starts_.back(); }
  // Item `n`, below `size()`.
  Item operator[](std::size_t n) const {
    while (n < starts_[cursor_]) --cursor_;
    while (n >= starts_[cursor_ + 1]) ++cursor_;
    const ImDrawCmd& command = commands_[cursor_];
    if (command.UserCallback != nullptr) return {cursor_, kCallback};
    return {cursor_, command.IdxOffset + static_cast<std::uint32_t>(3 * (n - starts_[cursor_]))};
  }

 private:
  std::span<const ImDrawCmd> commands_;
  std::vector<std::size_t> starts_;  // each command's first item, then the count
  mutable std::uint32_t cursor_ = 0;
};

// A draw list as the comparison reads it, of this frame or the last.
struct ListView {
  std::span<const ImDrawCmd> commands;
  std::span<const ImDrawIdx> indices;
  std::span<const ImDrawVert> vertices;
  Items items;

  ListView(std::span<const ImDrawCmd> c, std::span<const ImDrawIdx> i, std::span<const ImDrawVert> v)
      : commands(c), indices(i), vertices(v), items(c) {}

  const ImDrawVert* vertex(const Item& item, int corner) const {
    const std::size_t at = item.first + static_cast<std::size_t>(corner);
    if (at >= indices.size()) return nullptr;
    const std::size_t v = commands[item.command].VtxOffset + indices[at];
    return v < vertices.size() ? &vertices[v] : nullptr;
  }
};

// Byte for byte: a vertex the toolkit wrote anew with the same numbers is
// the same (ImDrawVert has no padding).
bool same_vertex(const ImDrawVert* a, const ImDrawVert* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::memcmp(a, b, sizeof(ImDrawVert)) == 0;
}
static_assert(sizeof(ImDrawVert) == sizeof(ImVec2) * 2 + sizeof(ImU32));

bool same_command(const ImDrawCmd& a, const ImDrawCmd& b) {
  return std::memcmp(&a.ClipRect, &b.ClipRect, sizeof a.ClipRect) == 0 && a.TextureId == b.TextureId &&
         a.VtxOffset == b.VtxOffset && a.IdxOffset == b.IdxOffset && a.ElemCount == b.ElemCount &&
         a.UserCallback == b.UserCallback && a.UserCallbackData == b.UserCallbackData;
}

template <class T>
bool same_buffer(const ImVector<T>& before, const ImVector<T>& now) {
  return before.Size == now.Size && (before.Size == 0 || std::memcmp(before.Data, now.Data, before.size_in_bytes()) == 0);
}

template <class T>
std::span<const T> span_of(const ImVector<T>& v) {
  return {v.Data, static_cast<std::size_t>(v.Size)};
}

// `to` becomes a copy of `from`, in the room it has.
template <class T>
void copy_into(ImVector<T>& to, const ImVector<T>& from) {
  to.resize(from.Size);
  if (from.Size > 0) std::memcpy(to.Data, from.Data, from.size_in_bytes());
}

bool same_item(const ListView& a, const Item& ia, const ListView& b, const Item& ib) {
  const ImDrawCmd& ca = a.commands[ia.command];
  const ImDrawCmd& cb = b.commands[ib.command];
  if ((ia.first == kCallback) != (ib.first == kCallback)) return false;
  if (ia.first == kCallback) return ca.UserCallback == cb.UserCallback && ca.UserCallbackData == cb.UserCallbackData;
  if (ca.TextureId != cb.TextureId || std::memcmp(&ca.ClipRect, &cb.ClipRect, sizeof ca.ClipRect) != 0) return false;
  for (int corner = 0; corner < 3; ++corner)
    if (!same_vertex(a.vertex(ia, corner), b.vertex(ib, corner))) return false;
  return true;
}

// How many elements the two buffers share from their beginnings.
template <class T>
std::size_t first_difference(std::span<const T> a, std::span<const T> b) {
  const std::size_t common = std::min(a.size(), b.size());
  constexpr std::size_t kBlock = 512;
  std::size_t at = 0;
  while (at + kBlock <= common && std::memcmp(a.data() + at, b.data() + at, kBlock * sizeof(T)) == 0) at += kBlock;
  while (at < common && std::memcmp(a.data() + at, b.data() + at, sizeof(T)) == 0) ++at;
  return at;
}

// Bounds in display points, growing.
struct Bounds {
  float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
  float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
  bool empty() const { return x1 < x0 || y1 < y0; }
  void add(const Bounds& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
  }
};

// Where a triangle draws: its corners' bounds inside its clip rectangle.
Bounds item_bounds(const ListView& list, const Item& item) {
  Bounds bounds;
  if (item.first == kCallback) return bounds;
  for (int corner = 0; corner < 3; ++corner) {
    const ImDrawVert* v = list.vertex(item, corner);
    if (v == nullptr) continue;
    bounds.add({v->pos.x, v->pos.y, v->pos.x, v->pos.y});
  }
  const ImVec4& clip = list.commands[item.command].ClipRect;
  bounds.x0 = std::max(bounds.x0, clip.x);
  bounds.y0 = std::max(bounds.y0, clip.y);
  bounds.x1 = std::min(bounds.x1, clip.z);
  bounds.y1 = std::min(bounds.y1, clip.w);
  return bounds;
}

// Where the part `area` of a triangle's texture lands inside `bounds`, the
// triangle's: for a triangle whose texture coordinates grow with x and y
// alone, as an upright picture's do, the area mapped through the
// triangle's corners; for any other, all of `bounds`.
Bounds texture_area_bounds(const ListView& list, const Item& item, const Bounds& bounds, const ImVec4& area) {
  const ImDrawVert* corners[3] = {list.vertex(item, 0), list.vertex(item, 1), list.vertex(item, 2)};
  if (!corners[0] || !corners[1] || !corners[2] || bounds.empty()) return bounds;
  Bounds place, uv;
  for (const ImDrawVert* v : corners) {
    place.add({v->pos.x, v->pos.y, v->pos.x, v->pos.y});
    uv.add({v->uv.x, v->uv.y, v->uv.x, v->uv.y});
  }
  const float du = uv.x1 - uv.x0, dv = uv.y1 - uv.y0;
  if (!(du > 0) || !(dv > 0)) return bounds;
  const float sx = (place.x1 - place.x0) / du, sy = (place.y1 - place.y0) / dv;
  // Each corner where the mapping puts it: else the picture is turned or
  // mirrored, and the area's place is not a rectangle of this one's.
  constexpr float kSlack = 0.05f;
  for (const ImDrawVert* v : corners) {
    if (std::abs(place.x0 + (v->uv.x - uv.x0) * sx - v->pos.x) > kSlack ||
        std::abs(place.y0 + (v->uv.y - uv.y0) * sy - v->pos.y) > kSlack)
      return bounds;
  }
  Bounds mapped{place.x0 + (area.x - uv.x0) * sx, place.y0 + (area.y - uv.y0) * sy,
                place.x0 + (area.z - uv.x0) * sx, place.y0 + (area.w - uv.y0) * sy};
  mapped.x0 = std::max(mapped.x0, bounds.x0);
  mapped.y0 = std::max(mapped.y0, bounds.y0);
  mapped.x1 = std::min(mapped.x1, bounds.x1);
  mapped.y1 = std::min(mapped.y1, bounds.y1);
  return mapped;
}

Bounds items_bounds(const ListView& list, std::size_t from, std::size_t to) {
  Bounds bounds;
  for (std::size_t n = from; n < to; ++n) bounds.add(item_bounds(list, list.items[n]));
  return bounds;
}

// What differs between two frames of one list. Past the items alike at
// both ends, items are compared pair by pair: each run of differing pairs
// changed where either draws, and so did the items one frame has beyond
// the other's (a text that grew). All of both changed when a callback
// (which sets how the items after it draw) is among the differing ones.
std::vector<Bounds> changed_runs(const ListView& before, const ListView& now) {
  const std::size_t nb = before.items.size();
  const std::size_t nn = now.items.size();
  // The buffers' common beginnings: a triangle of the same indices there,
  // over vertices there, is the same without comparing its vertices.
  const std::size_t same_indices = first_difference(before.indices, now.indices);
  const std::size_t same_vertices = first_difference(before.vertices, now.vertices);
  const auto quickly_same = [&](const Item& a, const Item& b) {
    if (a.first == kCallback || b.first == kCallback || a.first != b.first || a.first + 3 > same_indices) return false;
    const ImDrawCmd& ca = before.commands[a.command];
    const ImDrawCmd& cb = now.commands[b.command];
    if (ca.VtxOffset != cb.VtxOffset || ca.TextureId != cb.TextureId ||
        std::memcmp(&ca.ClipRect, &cb.ClipRect, sizeof ca.ClipRect) != 0)
      return false;
    for (int corner = 0; corner < 3; ++corner)
      if (ca.VtxOffset + before.indices[a.first + static_cast<std::size_t>(corner)] >= same_vertices) return false;
    return true;
  };
  // Whole runs of triangles that are quickly the same, command by command:
  // the commands alike, and every index of the run inside both common
  // beginnings. A list that changed only near its end (the playhead drawn
  // last over a long timeline) is passed over in a scan of its indices.
  std::size_t head = 0;
  for (std::size_t c = 0; c < before.commands.size() && c < now.commands.size(); ++c) {
    const ImDrawCmd& cb = before.commands[c];
    const ImDrawCmd& cn = now.commands[c];
    if (cb.UserCallback != nullptr || cn.UserCallback != nullptr || cb.IdxOffset != cn.IdxOffset ||
        cb.VtxOffset != cn.VtxOffset || cb.TextureId != cn.TextureId ||
        std::memcmp(&cb.ClipRect, &cn.ClipRect, sizeof cb.ClipRect) != 0)
      break;
    const std::size_t own = std::min(cb.ElemCount, cn.ElemCount) / 3 * 3;
    const std::size_t shared = std::min(own, same_indices > cb.IdxOffset ? (same_indices - cb.IdxOffset) / 3 * 3 : 0);
    std::size_t e = 0;
    while (e < shared && cb.VtxOffset + before.indices[cb.IdxOffset + e] < same_vertices) ++e;
    head += e / 3;
    if (e < own || cb.ElemCount != cn.ElemCount) break;
  }
  while (head < nb && head < nn &&
         (quickly_same(before.items[head], now.items[head]) ||
          same_item(before, before.items[head], now, now.items[head])))
    ++head;
  if (head == nb && head == nn) return {};
  std::size_t tail = 0;
  while (tail < nb - head && tail < nn - head &&
         same_item(before, before.items[nb - 1 - tail], now, now.items[nn - 1 - tail]))
    ++tail;
  const std::size_t end_before = nb - tail;
  const std::size_t end_now = nn - tail;
  const auto has_callback = [](const ListView& list, std::size_t from, std::size_t to) {
    for (std::size_t n = from; n < to; ++n)
      if (list.items[n].first == kCallback) return true;
    return false;
  };
  if (has_callback(before, head, end_before) || has_callback(now, head, end_now)) {
    Bounds all = items_bounds(before, 0, nb);
    all.add(items_bounds(now, 0, nn));
    return {all};
  }
  std::vector<Bounds> runs;
  Bounds run;
  const std::size_t paired = std::min(end_before, end_now);
  for (std::size_t n = head; n < paired; ++n) {
    if (same_item(before, before.items[n], now, now.items[n])) {
      if (!run.empty()) runs.push_back(std::exchange(run, Bounds{}));
      continue;
    }
    run.add(item_bounds(before, before.items[n]));
    run.add(item_bounds(now, now.items[n]));
  }
  run.add(items_bounds(before, paired, end_before));
  run.add(items_bounds(now, paired, end_now));
  if (!run.empty()) runs.push_back(run);
  // Many small runs (a list redrawn throughout) draw as one.
  if (runs.size() > kMostRuns) {
    Bounds all;
    for (const Bounds& each : runs) all.add(each);
    return {all};
  }
  return runs;
}

// Points to framebuffer pixels, grown by a pixel for rounding and clamped.
std::optional<PixelArea> to_pixels(const Bounds& bounds, const ImDrawData& frame) {
  if (bounds.empty()) return std::nullopt;
  const ImVec2 scale = frame.FramebufferScale;
  const int width = static_cast<int>(frame.DisplaySize.x * scale.x);
  const int height = static_cast<int>(frame.DisplaySize.y * scale.y);
  const auto px = [](float v, float s, float off) { return (v - off) * s; };
  PixelArea area{static_cast<int>(std::floor(px(bounds.x0, scale.x, frame.DisplayPos.x))) - 1,
                 static_cast<int>(std::floor(px(bounds.y0, scale.y, frame.DisplayPos.y))) - 1,
                 static_cast<int>(std::ceil(px(bounds.x1, scale.x, frame.DisplayPos.x))) + 1,
                 static_cast<int>(std::ceil(px(bounds.y1, scale.y, frame.DisplayPos.y))) + 1};
  area.x0 = std::clamp(area.x0, 0, width);
  area.x1 = std::clamp(area.x1, 0, width);
  area.y0 = std::clamp(area.y0, 0, height);
  area.y1 = std::clamp(area.y1, 0, height);
  if (area.empty()) return std::nullopt;
  return area;
}

PixelArea united(const PixelArea& a, const PixelArea& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool near(const PixelArea& a, const PixelArea& b) {
  return a.x0 <= b.x1 + kNear && b.x0 <= a.x1 + kNear && a.y0 <= b.y1 + kNear && b.y0 <= a.y1 + kNear;
}

// Unites areas that overlap or nearly touch, then the pair that grows least,
// until at most `most` are left. The result overlaps nowhere: a pixel drawn
// twice would blend twice.
std::vector<PixelArea> merged(std::vector<PixelArea> areas, std::size_t most) {
  bool again = true;
  while (again) {
    again = false;
    for (std::size_t i = 0; i < areas.size() && !again; ++i)
      for (std::size_t j = i + 1; j < areas.size() && !again; ++j)
        if (near(areas[i], areas[j])) {
          areas[i] = united(areas[i], areas[j]);
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          again = true;
        }
  }
  while (areas.size() > most) {
    std::size_t best_i = 0, best_j = 1;
    long long best = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < areas.size(); ++i)
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        const long long growth = united(areas[i], areas[j]).pixels() - areas[i].pixels() - areas[j].pixels();
        if (growth < best) best = growth, best_i = i, best_j = j;
      }
    areas[best_i] = united(areas[best_i], areas[best_j]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(best_j));
    // A united area may now overlap a third one.
    const std::size_t left = areas.size();
    areas = merged(std::move(areas), left);
  }
  return areas;
}

std::string owner_of(const ImDrawList& list) { return list._OwnerName != nullptr ? list._OwnerName : ""; }

ListView view_of(const ImDrawList& list) {
  return ListView(span_of(list.CmdBuffer), span_of(list.IdxBuffer), span_of(list.VtxBuffer));
}

template <class List>
ListView view_of_copy(const List& list) {
  return ListView(span_of(list.commands), span_of(list.indices), span_of(list.vertices));
}

}  // namespace

std::vector<PixelArea> RedrawAreas::compare(const ImDrawData& frame, std::span<const RefilledTexture> changed_textures) {
  const int width = static_cast<int>(frame.DisplaySize.x * frame.FramebufferScale.x);
  const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
  const PixelArea whole{0, 0, std::max(width, 0), std::max(height, 0)};
  bool everything = !have_last_ || frame.DisplaySize.x != last_size_.x || frame.DisplaySize.y != last_size_.y ||
                    frame.FramebufferScale.x != last_scale_.x || frame.FramebufferScale.y != last_scale_.y;

  std::vector<List> now;
  now.reserve(static_cast<std::size_t>(std::max(frame.CmdListsCount, 0)));
  std::vector<PixelArea> areas;
  const auto add = [&](const Bounds& bounds) {
    if (auto area = to_pixels(bounds, frame)) areas.push_back(*area);
  };
  // Lists are matched by owner in order: a list of an owner the other frame
  // lacks came or went; owners in another order change everything.
  std::size_t before = 0;
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    const ImDrawList& list = *frame.CmdLists[l];
    List& copy = now.emplace_back();
    if (!spare_.empty()) {
      copy.commands.swap(spare_.back().commands);
      copy.indices.swap(spare_.back().indices);
      copy.vertices.swap(spare_.back().vertices);
      spare_.pop_back();
    }
    copy.owner = owner_of(list);
    copy_into(copy.commands, list.CmdBuffer);
    copy_into(copy.indices, list.IdxBuffer);
    copy_into(copy.vertices, list.VtxBuffer);
    // Where the commands that sample a refilled texture draw.
    for (std::uint32_t n = 0; !changed_textures.empty() && n < static_cast<std::uint32_t>(list.CmdBuffer.Size); ++n) {
      const ImDrawCmd& command = list.CmdBuffer[static_cast<int>(n)];
      const auto samples = [&](const RefilledTexture& refilled) { return refilled.texture == command.TextureId; };
      if (command.UserCallback != nullptr || std::none_of(changed_textures.begin(), changed_textures.end(), samples))
        continue;
      const ListView view = view_of(list);
      for (const RefilledTexture& refilled : changed_textures) {
        if (refilled.texture != command.TextureId) continue;
        for (std::uint32_t e = 0; e + 2 < command.ElemCount; e += 3) {
          const Item item{n, command.IdxOffset + e};
          const Bounds bounds = item_bounds(view, item);
          add(refilled.area ? texture_area_bounds(view, item, bounds, *refilled.area) : bounds);
        }
      }
    }
    if (!everything) {
      const auto same_owner = [&](const List& old) { return old.owner == copy.owner; };
      const auto found = std::find_if(last_.begin() + static_cast<std::ptrdiff_t>(before), last_.end(), same_owner);
      if (found == last_.end()) {
        if (std::any_of(last_.begin(), last_.begin() + static_cast<std::ptrdiff_t>(before), same_owner)) {
          everything = true;
        } else {
          const ListView view = view_of(list);
          add(items_bounds(view, 0, view.items.size()));
        }
      } else {
        // The lists skipped over went away.
        for (auto gone = last_.begin() + static_cast<std::ptrdiff_t>(before); gone != found; ++gone) {
          const ListView old = view_of_copy(*gone);
          add(items_bounds(old, 0, old.items.size()));
        }
        // Most lists are drawn as they were: their buffers alone tell.
        const bool same = found->commands.Size == copy.commands.Size &&
                          std::equal(found->commands.begin(), found->commands.end(), copy.commands.begin(),
                                     same_command) &&
                          same_buffer(found->indices, list.IdxBuffer) && same_buffer(found->vertices, list.VtxBuffer);
        if (!same) {
          const ListView old = view_of_copy(*found);
          for (const Bounds& run : changed_runs(old, view_of(list))) add(run);
        }
        before = static_cast<std::size_t>(found - last_.begin()) + 1;
      }
    }
  }
  for (std::size_t gone = before; !everything && gone < last_.size(); ++gone) {
    const ListView old = view_of_copy(last_[gone]);
    add(items_bounds(old, 0, old.items.size()));
  }

  spare_ = std::move(last_);
  last_ = std::move(now);
  last_size_ = frame.DisplaySize;
  last_scale_ = frame.FramebufferScale;
  have_last_ = true;
  if (everything) return whole.empty() ? std::vector<PixelArea>{} : std::vector<PixelArea>{whole};
  areas = merged(std::move(areas), kMostAreas);
  long long covered = 0;
  for (const PixelArea& area : areas) covered += area.pixels();
  if (static_cast<double>(covered) > kMostShare * static_cast<double>(whole.pixels())) return {whole};
  return areas;
}

std::vector<ImVec4> clip_to_area(ImDrawData& frame, const PixelArea& area) {
  std::vector<ImVec4> clips;
  const ImVec2 off = frame.DisplayPos;
  const ImVec2 scale = frame.FramebufferScale;
  const int fb_height = static_cast<int>(frame.DisplaySize.y * scale.y);
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    for (ImDrawCmd& command : frame.CmdLists[l]->CmdBuffer) {
      clips.push_back(command.ClipRect);
      if (command.UserCallback != nullptr) continue;
      // The scissor the back end makes of the clip rectangle, rows from the
      // top, as it rounds.
      const ImVec4& c = command.ClipRect;
      const float min_x = (c.x - off.x) * scale.x, min_y = (c.y - off.y) * scale.y;
      const float max_x = (c.z - off.x) * scale.x, max_y = (c.w - off.y) * scale.y;
      PixelArea scissor;
      if (max_x > min_x && max_y > min_y) {
        const int x = static_cast<int>(min_x);
        const int gl_y = static_cast<int>(static_cast<float>(fb_height) - max_y);
        scissor = {x, fb_height - gl_y - static_cast<int>(max_y - min_y), x + static_cast<int>(max_x - min_x),
                   fb_height - gl_y};
      }
      const PixelArea r{std::max(scissor.x0, area.x0), std::max(scissor.y0, area.y0), std::min(scissor.x1, area.x1),
                        std::min(scissor.y1, area.y1)};
      if (r.empty()) {
        command.ClipRect = {0, 0, 0, 0};
        continue;
      }
      // Fractions that the back end's truncation turns into exactly `r`.
      command.ClipRect = {(static_cast<float>(r.x0) + 0.25f) / scale.x + off.x,
                          (static_cast<float>(r.y0) - 0.5f) / scale.y + off.y,
                          (static_cast<float>(r.x1) + 0.5f) / scale.x + off.x,
                          (static_cast<float>(r.y1) - 0.25f) / scale.y + off.y};
    }
  }
  return clips;
}

void restore_clip_rects(ImDrawData& frame, const std::vector<ImVec4>& clips) {
  std::size_t n = 0;
  for (int l = 0; l < frame.CmdListsCount; ++l)
    for (ImDrawCmd& command : frame.CmdLists[l]->CmdBuffer)
      if (n < clips.size()) command.ClipRect = clips[n++];
}

std::vector<ImDrawList*> lists_drawing(const ImDrawData& frame) {
  std::vector<ImDrawList*> lists;
  for (int l = 0; l < frame.CmdListsCount; ++l) {
    ImDrawList* list = frame.CmdLists[l];
    const bool draws = std::any_of(list->CmdBuffer.begin(), list->CmdBuffer.end(), [](const ImDrawCmd& command) {
      return command.UserCallback == nullptr && command.ElemCount > 0 && command.ClipRect.z > command.ClipRect.x &&
             command.ClipRect.w > command.ClipRect.y;
    });
    if (draws) lists.push_back(list);
  }
  return lists;
}

TrianglesInsideClips::TrianglesInsideClips(std::span<ImDrawList* const> lists) {
  // A pixel is drawn where its centre falls inside the triangle and inside
  // the scissor the back end truncates from the clip rectangle: bounds a
  // point short of the rectangle cannot reach it at a framebuffer scale of
  // a half or more.
  constexpr float kMargin = 1;
  // Each command's indices count from its first vertex and fit an index:
  // where each of them went in the kept vertices, marked by the command it
  // was kept for.
  constexpr std::size_t kIndices = std::size_t{1} << (8 * sizeof(ImDrawIdx));
  struct Moved {
    std::uint32_t command = 0;
    ImDrawIdx to = 0;
  };
  static thread_local std::vector<Moved> moved(kIndices);
  static thread_local std::uint32_t command_mark = 0;
  kept_.reserve(lists.size());
  for (ImDrawList* list : lists) {
    Kept& kept = kept_.emplace_back();
    kept.list = list;
    kept.commands.reserve(list->CmdBuffer.Size);
    for (const ImDrawCmd& command : list->CmdBuffer) {
      ImDrawCmd copy = command;
      copy.IdxOffset = static_cast<unsigned int>(kept.indices.Size);
      copy.VtxOffset = static_cast<unsigned int>(kept.vertices.Size);
      copy.ElemCount = 0;
      const ImVec4& c = command.ClipRect;
      if (command.UserCallback != nullptr) {
        copy.IdxOffset = 0;
        copy.ElemCount = 0;
      } else if (c.z > c.x && c.w > c.y) {
        if (++command_mark == 0) {
          std::fill(moved.begin(), moved.end(), Moved{});
          command_mark = 1;
        }
        const ImDrawIdx* index = list->IdxBuffer.Data + command.IdxOffset;
        const ImDrawVert* vertices = list->VtxBuffer.Data + command.VtxOffset;
        const auto keep = [&](ImDrawIdx i) {
          Moved& m = moved[i];
          if (m.command != command_mark) {
            m = {command_mark, static_cast<ImDrawIdx>(kept.vertices.Size - static_cast<int>(copy.VtxOffset))};
            kept.vertices.push_back(vertices[i]);
          }
          kept.indices.push_back(m.to);
        };
        for (unsigned int e = 0; e + 2 < command.ElemCount; e += 3) {
          const ImVec2& a = vertices[index[e]].pos;
          const ImVec2& b = vertices[index[e + 1]].pos;
          const ImVec2& d = vertices[index[e + 2]].pos;
          if (std::max({a.x, b.x, d.x}) < c.x - kMargin || std::min({a.x, b.x, d.x}) > c.z + kMargin ||
              std::max({a.y, b.y, d.y}) < c.y - kMargin || std::min({a.y, b.y, d.y}) > c.w + kMargin)
            continue;
          keep(index[e]);
          keep(index[e + 1]);
          keep(index[e + 2]);
          copy.ElemCount += 3;
        }
      }
      kept.commands.push_back(copy);
    }
    list->CmdBuffer.swap(kept.commands);
    list->IdxBuffer.swap(kept.indices);
    list->VtxBuffer.swap(kept.vertices);
  }
}

TrianglesInsideClips::~TrianglesInsideClips() {
  for (Kept& kept : kept_) {
    kept.list->CmdBuffer.swap(kept.commands);
    kept.list->IdxBuffer.swap(kept.indices);
    kept.list->VtxBuffer.swap(kept.vertices);
  }
}

}  // namespace kr::studio
