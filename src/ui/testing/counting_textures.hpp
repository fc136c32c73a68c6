#pragma once
// A texture store for tests: hands out made-up texture ids and counts what
// was uploaded and released.

#include <cstdint>
#include <optional>
#include <set>

#include "ui/widget_host.hpp"

namespace kr::ui::testing {

class CountingTextures : public TextureStore {
 public:
  ImTextureID upload(const std::uint8_t*, int width, int height) override {
    ++uploads;
    last_width = width;
    last_height = height;
    live.insert(++next);
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(next));
  }
  bool update(ImTextureID texture, const std::uint8_t*, int width, int height) override {
    if (texture == nullptr) return false;
    ++updates;
    last_width = width;
    last_height = height;
    return true;
  }
  bool update_area(ImTextureID texture, const std::uint8_t* rgba, int width, int height, TextureArea area) override {
    last_area = area;
    return update(texture, rgba, width, height);
  }
  void release(ImTextureID texture) override {
    live.erase(static_cast<int>(reinterpret_cast<std::intptr_t>(texture)));
    ++releases;
  }
  int uploads = 0;
  int releases = 0;
  int updates = 0;
  int last_width = 0;
  int last_height = 0;
  // The area of the last partial refill.
  std::optional<TextureArea> last_area;
  int next = 100;
  std::set<int> live;
};

}  // namespace kr::ui::testing
