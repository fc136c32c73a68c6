#include "session/text_texture.hpp"

#include "render/text/texture_fit.hpp"

namespace kr::session {

Result<TextTexture> upload_text_image(const render::Gpu& gpu, render::TextImage image, std::string_view label) {
  render::FittedTextImage fitted = render::fit_texture_limit(std::move(image), gpu.max_texture_size());
  KR_TRY_ASSIGN(render::GpuImage texture, render::create_rgba_texture(gpu, fitted.image.width, fitted.image.height,
                                                                      fitted.image.pixels, label));
  return TextTexture{std::move(texture), fitted.layout_width, fitted.layout_height};
}

}  // namespace kr::session
