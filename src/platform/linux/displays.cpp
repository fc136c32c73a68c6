#include "platform/displays.hpp"

#include "platform/linux/x11.hpp"

namespace kr::platform {
namespace {

// The refresh rate of the mode that drives `output`; 0 when there is none.
double output_rate(::Display* display, XRRScreenResources* resources, RROutput output) {
  double rate = 0;
  XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
  if (info == nullptr) return 0;
  if (info->crtc != 0) {
    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
      for (int i = 0; i < resources->nmode; ++i)
        if (resources->modes[i].id == crtc->mode) rate = x11::mode_refresh_rate(resources->modes[i]);
      XRRFreeCrtcInfo(crtc);
    }
  }
  XRRFreeOutputInfo(info);
  return rate;
}

std::string atom_name(::Display* display, ::Atom atom) {
  if (atom == 0) return {};
  char* name = XGetAtomName(display, atom);
  if (name == nullptr) return {};
  std::string out(name);
  XFree(name);
  return out;
}

bool has_monitor_list(::Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return false;
  // Asking for the version also tells the server which one this client
  // speaks; the monitor requests need 1.5.
  if (!XRRQueryVersion(display, &major, &minor)) return false;
  return major > 1 || (major == 1 && minor >= 5);
}

std::vector<Display> read_displays(x11::Connection& connection) {
  ::Display* display = connection.display();
  const double scale = x11::screen_scale(connection);
  std::vector<Display> monitors;
  if (has_monitor_list(display)) {
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(display, connection.root(), True, &count);
    XRRScreenResources* resources = count > 0 ? XRRGetScreenResourcesCurrent(display, connection.root()) : nullptr;
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& m = list[i];
      Display info;
      info.device_name = atom_name(display, m.name);
      info.pixels = Rect{double(m.x), double(m.y), double(m.width), double(m.height)};
      info.scale = scale;
      const double rate = (resources != nullptr && m.noutput > 0) ? output_rate(display, resources, m.outputs[0]) : 0;
      info.refresh_rate = rate > 1 ? rate : 60.0;
      info.id = static_cast<std::uint32_t>(i + 1);
      info.primary = m.primary != 0;
      monitors.push_back(std::move(info));
    }
    if (resources != nullptr) XRRFreeScreenResources(resources);
    if (list != nullptr) XRRFreeMonitors(list);
    if (!monitors.empty()) {
      sort_displays(monitors);
      return monitors;
    }
  }
  // No monitor list: the screen is the one monitor.
  const int screen = DefaultScreen(display);
  Display whole;
  whole.device_name = "screen";
  whole.pixels = Rect{0, 0, double(DisplayWidth(display, screen)), double(DisplayHeight(display, screen))};
  whole.scale = scale;
  whole.id = 1;
  whole.primary = true;
  monitors.push_back(std::move(whole));
  return monitors;
}

class X11DisplayService final : public DisplayService {
 public:
  explicit X11DisplayService(std::string display_name) : display_name_(std::move(display_name)) {}

  std::vector<Display> list_displays() const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return {};
    return read_displays(*connection);
  }

  // X applies one scale to the whole screen, so the nearest monitor's is the
  // screen's.
  double scale_at_point(double, double) const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return 1.0;
    return x11::screen_scale(*connection);
  }

 private:
  std::string display_name_;
};

}  // namespace

const DisplayService& system_displays() {
  static const X11DisplayService service{std::string()};
  return service;
}

std::unique_ptr<DisplayService> x11_display_service(std::string display_name) {
  return std::make_unique<X11DisplayService>(std::move(display_name));
}

}  // namespace kr::platform
