// libraries: core project render session
// A stored layout range over the default layout: the layout in effect and its
// placement never crash, and a floating camera always gets a positive aspect
// and a position within the frame.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/json/json_reader.hpp"
#include "project/config/layout.hpp"
#include "project/document/items.hpp"
#include "session/camera_layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = kr::core::parse_json(text);
  if (!value) return 0;
  auto item = kr::project::deserialize_layout(std::move(*value));
  if (!item) return 0;
  const std::vector<kr::project::Layout> layouts{*item};
  const kr::session::ScreenLayout screen{
      {0, 0, 1920, 1080}, {40, 40, 1840, 1000}, {40, 40, 1777.8, 1000}, 16.0 / 9};
  const auto base = kr::project::default_layout_config();
  for (double t : {item->sourceStartMs, (item->sourceStartMs + item->sourceEndMs) / 2, 0.0}) {
    const auto layout = kr::session::camera_layout_params(base, layouts, t);
    const auto placement = kr::session::camera_layout_placement(layout, screen, 16.0 / 9);
    if (placement.kind != kr::session::CameraPlacementKind::Floating) continue;
    if (!(placement.aspect_ratio > 0)) std::abort();
    const auto p = placement.position01;
    if (!(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1)) std::abort();
  }
  return 0;
}
