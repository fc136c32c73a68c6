#include "app/host/app_icon.hpp"

#include "render/image.hpp"

// KR_APP_ICON_PNG names the icon file (app/CMakeLists.txt); the assembler
// copies it into the read-only data.
asm(".section .rodata\n"
    ".global kr_app_icon_begin\n"
    ".global kr_app_icon_end\n"
    ".balign 16\n"
    "kr_app_icon_begin:\n"
    ".incbin \"" KR_APP_ICON_PNG "\"\n"
    "kr_app_icon_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const std::uint8_t kr_app_icon_begin[];
extern "C" const std::uint8_t kr_app_icon_end[];

namespace kr::app {

std::span<const std::uint8_t> app_icon_png() { return {kr_app_icon_begin, kr_app_icon_end}; }

Result<platform::Screenshot> decode_app_icon() {
  auto image = render::decode_image_rgba(app_icon_png());
  if (!image) return fail_with("The built-in app icon could not be decoded: " + image.error().text());
  platform::Screenshot icon;
  icon.width = image->width;
  icon.height = image->height;
  icon.rgba.assign(image->pixels.begin(), image->pixels.end());
  return icon;
}

}  // namespace kr::app
