#pragma once
// A window shape for tests: remembers every shape it was given.

#include <optional>
#include <string>
#include <vector>

#include "platform/window_shape.hpp"

namespace kr::platform {

class FakeWindowShape final : public WindowShape {
 public:
  Result<void> set_rectangles(std::span<const ShapeRect> rects) override {
    calls.push_back(std::vector<ShapeRect>(rects.begin(), rects.end()));
    if (failure) return fail_with(*failure);
    return {};
  }
  Result<void> clear() override {
    calls.push_back(std::nullopt);
    if (failure) return fail_with(*failure);
    return {};
  }

  // Each call in order: the rectangles set, or nothing for a clear.
  std::vector<std::optional<std::vector<ShapeRect>>> calls;
  std::optional<std::string> failure;
};

}  // namespace kr::platform
