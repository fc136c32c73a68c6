#include "recording/joined_canvas.hpp"

#include <algorithm>
#include <cmath>

namespace kr::recording {
namespace {

std::uint32_t round_up_to_even(std::uint32_t value) { return value % 2 == 0 ? value : value + 1; }

bool same_rect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

JoinedCanvasPlan plan_joined_parts(const JoinedCanvasSource& base, const JoinedCanvasSource& appended,
                                   const Rect& base_crop, const Rect& appended_crop) {
  const double aw = base.video_width;
  const double ah = base.video_height;
  const double bw = appended.video_width;
  const double bh = appended.video_height;

  JoinedCanvasPlan plan;
  plan.crop_fraction = {base.crop_width / aw, base.crop_height / ah};

  const bool ratios_agree = std::fabs((aw / ah) / (bw / bh) - 1) <= 0.01;
  if (base.parts.empty() && ratios_agree && same_rect(base_crop, appended_crop)) {
    plan.canvas_width = round_up_to_even(base.video_width);
    plan.canvas_height = round_up_to_even(base.video_height);
    plan.appended_size = {double(plan.canvas_width), double(plan.canvas_height)};
    return plan;
  }

  plan.canvas_width = round_up_to_even(std::max(base.video_width, appended.video_width));
  plan.canvas_height = round_up_to_even(std::max(base.video_height, appended.video_height));
  const double w = plan.canvas_width;
  const double h = plan.canvas_height;

  std::vector<Part> parts = base.parts;
  if (parts.empty()) parts.push_back(Part{.startMs = 0, .rect01 = Rect{0, 0, 1, 1}});
  const Rect& c = base_crop;
  for (Part& part : parts) {
    const Rect r = part.rect01;
    part.rect01 = Rect{(r.x + c.x * r.width) * aw / w, (r.y + c.y * r.height) * ah / h,
                       r.width * c.width * aw / w, r.height * c.height * ah / h};
  }
  const Rect& d = appended_crop;
  parts.push_back(Part{.startMs = base.duration_ms,
                       .rect01 = Rect{d.x * bw / w, d.y * bh / h, d.width * bw / w, d.height * bh / h}});
  plan.parts = std::move(parts);
  plan.appended_size = {bw, bh};
  return plan;
}

}  // namespace kr::recording
