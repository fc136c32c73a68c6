#include "recording/capture_source.hpp"

#include <cstdlib>

#include "recording/debug_form.hpp"

namespace kr::recording {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string debug_text(const Rect& rect) {
  return "Rect { x: " + debug_float(rect.x) + ", y: " + debug_float(rect.y) + ", width: " +
         debug_float(rect.width) + ", height: " + debug_float(rect.height) + " }";
}

std::string debug_text(const CaptureSource& source) {
  return std::visit(
      Overloaded{
          [](const CaptureSource::Display& d) { return "Display { display_id: " + std::to_string(d.display_id) + " }"; },
          [](const CaptureSource::Area& a) {
            return "Area { display_id: " + std::to_string(a.display_id) + ", rect_points: " +
                   debug_text(a.rect_points) + " }";
          },
          [](const CaptureSource::Window& w) { return "Window { window_id: " + std::to_string(w.window_id) + " }"; },
          [](const CaptureSource::PortalWindow&) { return std::string("PortalWindow"); },
          [](const CaptureSource::Device& d) { return "Device { id: " + debug_quoted(d.id) + " }"; },
      },
      source.value);
}

std::string debug_text(const CaptureBackend& backend) {
  return std::visit(Overloaded{
                        [](const CaptureBackend::Dda& d) {
                          return "Dda { output_idx: " + std::to_string(d.output_idx) + " }";
                        },
                        [](const CaptureBackend::Gdi&) { return std::string("Gdi"); },
                        [](const CaptureBackend::X11Grab&) { return std::string("X11Grab"); },
                    },
                    backend.value);
}

PipewireNodeGuard::~PipewireNodeGuard() {
  if (set_by_this_opener_) ::unsetenv("PIPEWIRE_NODE");
}

}  // namespace kr::recording
