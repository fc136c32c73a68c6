#include "platform/screen_grabber.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/x11.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrender.h>

namespace kr::platform {
namespace {

// A rectangle in pixels: of the screen, or of a picture.
struct Box {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

Box intersect(const Box& a, const Box& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// The part of a region that lies on the screen (`box`, screen pixels), and
// where it sits in the region.
struct Visible {
  Box box;
  std::uint32_t left = 0, top = 0;
};

Visible visible_part(const GrabRegion& region, std::int64_t screen_width, std::int64_t screen_height) {
  const std::int64_t left = std::clamp<std::int64_t>(region.x, 0, screen_width);
  const std::int64_t top = std::clamp<std::int64_t>(region.y, 0, screen_height);
  const std::int64_t right = std::clamp<std::int64_t>(region.x + region.width, 0, screen_width);
  const std::int64_t bottom = std::clamp<std::int64_t>(region.y + region.height, 0, screen_height);
  Visible v;
  if (right <= left || bottom <= top) return v;
  v.box = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
           static_cast<int>(bottom - top)};
  v.left = static_cast<std::uint32_t>(left - region.x);
  v.top = static_cast<std::uint32_t>(top - region.y);
  return v;
}

// Copies the rows of `source` (a picture of 32-bit pixels) into `target` at
// (`x`, `y`) of it.
void copy_pixels(const XImage& source, XImage& target, int x, int y) {
  const int width = std::min(source.width, target.width - x);
  const int height = std::min(source.height, target.height - y);
  if (width <= 0 || height <= 0 || x < 0 || y < 0) return;
  for (int row = 0; row < height; ++row) {
    std::memcpy(target.data + std::size_t(y + row) * target.bytes_per_line + std::size_t(x) * 4,
                source.data + std::size_t(row) * source.bytes_per_line, std::size_t(width) * 4);
  }
}

// Reads rectangles of drawables of the screen's depth into this process:
// into shared memory when the server offers MIT-SHM (the image is kept while
// the rectangle's size stays), else with a fresh XGetImage each time.
class ImageReader {
 public:
  ImageReader(x11::Connection& connection, bool shared) : connection_(&connection), shared_(shared) {}
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
  ~ImageReader() {
    drop_fresh();
    detach();
  }

  // The `width` × `height` pixels at (`x`, `y`) of `drawable`, writable and
  // valid until the next read; nullptr when the server refused.
  XImage* read(::Drawable drawable, int x, int y, unsigned width, unsigned height) {
    ::Display* display = connection_->display();
    drop_fresh();
    if (shared_ && (image_ == nullptr || image_->width != int(width) || image_->height != int(height))) {
      detach();
      shared_ = attach(width, height);
    }
    if (image_ != nullptr) {
      const bool read = XShmGetImage(display, drawable, image_, x, y, AllPlanes) != 0;
      if (connection_->sync_failed() || !read) return nullptr;
      return image_;
    }
    fresh_ = XGetImage(display, drawable, x, y, width, height, AllPlanes, ZPixmap);
    if (fresh_ == nullptr) (void)connection_->sync_failed();  // forgets the error
    return fresh_;
  }

 private:
  bool attach(unsigned width, unsigned height) {
    ::Display* display = connection_->display();
    const int screen = DefaultScreen(display);
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &shm_, width, height);
    if (image == nullptr) return false;
    const int id = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                          IPC_CREAT | 0600);
    if (id < 0) {
      XDestroyImage(image);
      return false;
    }
    shm_.shmid = id;
    shm_.shmaddr = image->data = static_cast<char*>(shmat(id, nullptr, 0));
    shm_.readOnly = False;
    // Marked for removal at once: the segment goes when both sides detach,
    // however this process ends.
    shmctl(id, IPC_RMID, nullptr);
    if (shm_.shmaddr == reinterpret_cast<char*>(-1)) {
      image->data = nullptr;
      XDestroyImage(image);
      return false;
    }
    const bool attached = XShmAttach(display, &shm_) && !connection_->sync_failed();
    if (!attached) {
      shmdt(shm_.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      return false;
    }
    image_ = image;
    return true;
  }

  void detach() {
    if (image_ == nullptr) return;
    XShmDetach(connection_->display(), &shm_);
    XSync(connection_->display(), False);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }

  void drop_fresh() {
    if (fresh_ != nullptr) XDestroyImage(fresh_);
    fresh_ = nullptr;
  }

  x11::Connection* connection_;
  bool shared_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
  XImage* fresh_ = nullptr;
};

// A window's picture as the Composite extension keeps it: a pixmap named
// for the window (valid, with the window's last picture, until released,
// even once the window is unmapped or gone) and a Render picture of it.
struct NamedPicture {
  Pixmap pixmap = 0;
  Picture picture = 0;
  int width = 0, height = 0;
  int depth = 0;
  bool alpha = false;  // an ARGB window: drawn over what lies beneath

  static std::optional<NamedPicture> name(x11::Connection& connection, ::Window window, Visual* visual, int depth,
                                          int width, int height) {
    ::Display* display = connection.display();
    XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
    if (format == nullptr) return std::nullopt;
    NamedPicture named;
    named.pixmap = XCompositeNameWindowPixmap(display, window);
    named.picture = XRenderCreatePicture(display, named.pixmap, format, 0, nullptr);
    named.width = width;
    named.height = height;
    named.depth = depth;
    named.alpha = format->type == PictTypeDirect && format->direct.alphaMask != 0;
    if (connection.sync_failed()) {
      named.release(display);
      return std::nullopt;
    }
    return named;
  }

  void release(::Display* display) {
    if (picture != 0) XRenderFreePicture(display, picture);
    if (pixmap != 0) XFreePixmap(display, pixmap);
    picture = 0;
    pixmap = 0;
  }
};

// A pixmap of the screen's depth that pictures are composed into, and its
// Render picture.
class Canvas {
 public:
  Canvas(x11::Connection& connection, int width, int height) : display_(connection.display()) {
    const int screen = DefaultScreen(display_);
    pixmap_ = XCreatePixmap(display_, RootWindow(display_, screen), unsigned(width), unsigned(height),
                            unsigned(DefaultDepth(display_, screen)));
    XRenderPictFormat* format = XRenderFindVisualFormat(display_, DefaultVisual(display_, screen));
    if (format != nullptr) picture_ = XRenderCreatePicture(display_, pixmap_, format, 0, nullptr);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas() {
    if (picture_ != 0) XRenderFreePicture(display_, picture_);
    XFreePixmap(display_, pixmap_);
  }

  bool ok() const { return picture_ != 0; }
  Pixmap pixmap() const { return pixmap_; }
  Picture picture() const { return picture_; }

  void fill_black(const Box& box) {
    const XRenderColor black{0, 0, 0, 0xffff};
    XRenderFillRectangle(display_, PictOpSrc, picture_, &black, box.x, box.y, unsigned(box.width),
                         unsigned(box.height));
  }

 private:
  ::Display* display_;
  Pixmap pixmap_ = 0;
  Picture picture_ = 0;
};

bool is_structure_event(int type) {
  return type == ConfigureNotify || type == MapNotify || type == UnmapNotify || type == CreateNotify ||
         type == DestroyNotify || type == ReparentNotify || type == CirculateNotify || type == GravityNotify;
}

// The windows kept out of the frames, and the other top-level windows
// whose pictures fill their places. The root's children are followed
// through their structure events: moves, size and stacking changes, maps
// and unmaps update the list as they come; windows made, destroyed or
// reparented (a window manager framing one) read the tree anew.
class HiddenWindows {
 public:
  HiddenWindows(x11::Connection& connection, std::vector<WindowHandle> hidden, Box area)
      : connection_(&connection), hidden_(std::move(hidden)), area_(area), canvas_(connection, area.width, area.height) {}
  HiddenWindows(const HiddenWindows&) = delete;
  HiddenWindows& operator=(const HiddenWindows&) = delete;
  ~HiddenWindows() {
    for (auto& [window, named] : named_) named.release(connection_->display());
    if (background_ != 0) XRenderFreePicture(connection_->display(), background_);
  }

  void note(const XEvent& event) {
    const ::Window root = connection_->root();
    switch (event.type) {
      case ConfigureNotify:
        if (event.xconfigure.event == root) moved(event.xconfigure);
        break;
      case GravityNotify:
        if (event.xgravity.event == root) {
          if (Child* child = find(event.xgravity.window)) {
            child->box.x = event.xgravity.x;
            child->box.y = event.xgravity.y;
          }
        }
        break;
      case MapNotify:
      case UnmapNotify: {
        const bool mapped = event.type == MapNotify;
        const ::Window parent = mapped ? event.xmap.event : event.xunmap.event;
        const ::Window window = mapped ? event.xmap.window : event.xunmap.window;
        if (parent != root) break;
        if (Child* child = find(window)) {
          child->viewable = mapped;
          forget(window);  // a window mapped again has a new pixmap
        }
        break;
      }
      case PropertyNotify:
        if (event.xproperty.window == root && (event.xproperty.atom == connection_->atom("_XROOTPMAP_ID") ||
                                               event.xproperty.atom == connection_->atom("ESETROOT_PMAP_ID")))
          background_stale_ = true;
        break;
      default:
        if (is_structure_event(event.type)) tree_stale_ = true;
        break;
    }
  }

  // Fills the places of the hidden windows in `image`, the screen's pixels
  // of the area, with what lies beneath them; `reader` reads the patches.
  void patch(XImage& image, ImageReader& reader) {
    if (!canvas_.ok()) return;
    if (tree_stale_) read_tree();
    if (background_stale_) read_background();
    for (const Child& place : stack_) {
      if (!place.hidden || !place.viewable) continue;
      const Box hole = intersect(place.box, area_);
      if (hole.empty()) continue;
      compose(hole);
      XImage* patch = reader.read(canvas_.pixmap(), hole.x - area_.x, hole.y - area_.y, unsigned(hole.width),
                                  unsigned(hole.height));
      // A window went while it was drawn: the tree is read again next time.
      if (patch == nullptr) {
        tree_stale_ = true;
        continue;
      }
      copy_pixels(*patch, image, hole.x - area_.x, hole.y - area_.y);
    }
  }

 private:
  struct Child {
    ::Window window = 0;
    Box box;  // its outer rectangle (border included), screen pixels
    bool viewable = false;
    bool drawn = false;  // an InputOutput window: it has a picture
    bool hidden = false;
    Visual* visual = nullptr;
    int depth = 0;
  };

  Child* find(::Window window) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const Child& c) { return c.window == window; });
    return it == stack_.end() ? nullptr : &*it;
  }

  void forget(::Window window) {
    auto it = named_.find(window);
    if (it == named_.end()) return;
    it->second.release(connection_->display());
    named_.erase(it);
  }

  void moved(const XConfigureEvent& event) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const Child& c) { return c.window == event.window; });
    if (it == stack_.end()) {
      tree_stale_ = true;
      return;
    }
    const Box box{event.x, event.y, event.width + 2 * event.border_width, event.height + 2 * event.border_width};
    if (box.width != it->box.width || box.height != it->box.height) forget(event.window);
    it->box = box;
    // Restacked: it now lies right above `above` (at the bottom for none).
    Child child = *it;
    stack_.erase(it);
    auto below = stack_.begin();
    if (event.above != 0) {
      below = std::find_if(stack_.begin(), stack_.end(), [&](const Child& c) { return c.window == event.above; });
      if (below == stack_.end()) {
        stack_.push_back(child);
        tree_stale_ = true;
        return;
      }
      ++below;
    }
    stack_.insert(below, child);
  }

  void read_tree() {
    tree_stale_ = false;
    ::Display* display = connection_->display();
    for (auto& [window, named] : named_) named.release(display);
    named_.clear();
    stack_.clear();
    std::unordered_set<::Window> hidden_tops;
    for (WindowHandle window : hidden_)
      if (auto top = x11::top_level_of(*connection_, static_cast<::Window>(window))) hidden_tops.insert(*top);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, connection_->root(), &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
        Child child;
        child.window = children[i];
        child.box = {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                     attributes.height + 2 * attributes.border_width};
        child.viewable = attributes.map_state == IsViewable;
        child.drawn = attributes.c_class == InputOutput;
        child.hidden = hidden_tops.contains(children[i]);
        child.visual = attributes.visual;
        child.depth = attributes.depth;
        stack_.push_back(child);
      }
      if (children != nullptr) XFree(children);
    }
    // Windows that went meanwhile have failed their reads; that is all.
    (void)connection_->sync_failed();
  }

  // The root's background picture, as desktops publish it; none leaves the
  // background black.
  void read_background() {
    background_stale_ = false;
    ::Display* display = connection_->display();
    if (background_ != 0) XRenderFreePicture(display, background_);
    background_ = 0;
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
      auto pixmap = x11::read_long(*connection_, connection_->root(), name, XA_PIXMAP);
      if (!pixmap || *pixmap == 0) continue;
      ::Window root = 0;
      int x = 0, y = 0;
      unsigned width = 0, height = 0, border = 0, depth = 0;
      if (XGetGeometry(display, *pixmap, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
          int(depth) != DefaultDepth(display, DefaultScreen(display))) {
        (void)connection_->sync_failed();
        continue;
      }
      XRenderPictFormat* format = XRenderFindVisualFormat(display, DefaultVisual(display, DefaultScreen(display)));
      if (format == nullptr) return;
      XRenderPictureAttributes repeat{};
      repeat.repeat = RepeatNormal;
      background_ = XRenderCreatePicture(display, *pixmap, format, CPRepeat, &repeat);
      if (connection_->sync_failed()) background_ = 0;
      return;
    }
  }

  // Draws what lies beneath the hidden windows in `hole` (screen pixels)
  // into the canvas: the background, then every other shown window from the
  // bottom up.
  void compose(const Box& hole) {
    ::Display* display = connection_->display();
    const Box at{hole.x - area_.x, hole.y - area_.y, hole.width, hole.height};
    canvas_.fill_black(at);
    if (background_ != 0)
      XRenderComposite(display, PictOpSrc, background_, 0, canvas_.picture(), hole.x, hole.y, 0, 0, at.x, at.y,
                       unsigned(at.width), unsigned(at.height));
    for (const Child& child : stack_) {
      if (child.hidden || !child.viewable || !child.drawn) continue;
      const Box part = intersect(child.box, hole);
      if (part.empty()) continue;
      const NamedPicture* named = picture_of(child);
      if (named == nullptr) continue;
      XRenderComposite(display, named->alpha ? PictOpOver : PictOpSrc, named->picture, 0, canvas_.picture(),
                       part.x - child.box.x, part.y - child.box.y, 0, 0, part.x - area_.x, part.y - area_.y,
                       unsigned(part.width), unsigned(part.height));
    }
  }

  const NamedPicture* picture_of(const Child& child) {
    if (auto it = named_.find(child.window); it != named_.end()) return &it->second;
    auto named = NamedPicture::name(*connection_, child.window, child.visual, child.depth, child.box.width,
                                    child.box.height);
    if (!named) return nullptr;
    return &named_.emplace(child.window, *named).first->second;
  }

  x11::Connection* connection_;
  std::vector<WindowHandle> hidden_;
  Box area_;
  Canvas canvas_;
  std::vector<Child> stack_;  // the root's children, bottom to top
  std::unordered_map<::Window, NamedPicture> named_;
  Picture background_ = 0;
  bool tree_stale_ = true;
  bool background_stale_ = true;
};

// The window of a Window take: its top-level window (the window manager's
// frame around it) stays redirected, and each frame reads the pixmap of its
// latest picture, scaled into the frame when its size is another.
class FollowedWindow {
 public:
  FollowedWindow(x11::Connection& connection, ::Window window, int width, int height)
      : connection_(&connection), window_(window), width_(width), height_(height),
        canvas_(connection, width, height) {
    XSelectInput(connection.display(), window, StructureNotifyMask);
  }
  FollowedWindow(const FollowedWindow&) = delete;
  FollowedWindow& operator=(const FollowedWindow&) = delete;
  ~FollowedWindow() { named_.release(connection_->display()); }

  void note(const XEvent& event) {
    switch (event.type) {
      case DestroyNotify:
        if (event.xdestroywindow.window == window_) closed_ = true;
        else if (event.xdestroywindow.window == top_) stale_ = true;
        break;
      case ReparentNotify:
        if (event.xreparent.window == window_) stale_ = true;
        break;
      case ConfigureNotify:
        if (event.xconfigure.window == top_ &&
            (event.xconfigure.width + 2 * event.xconfigure.border_width != named_.width ||
             event.xconfigure.height + 2 * event.xconfigure.border_width != named_.height))
          stale_ = true;
        break;
      case MapNotify:
        if (event.xmap.window == top_) stale_ = true;  // mapped again: a new pixmap
        break;
      default: break;
    }
  }

  Result<void> grab(std::span<std::byte> frame, ImageReader& reader) {
    if (closed_) return fail_with("The window being recorded was closed.");
    if (stale_) refresh();
    if (closed_) return fail_with("The window being recorded was closed.");
    const auto w = static_cast<std::uint32_t>(width_), h = static_cast<std::uint32_t>(height_);
    if (named_.picture == 0 || !canvas_.ok()) {
      fill_i420_black(frame, w, h);
      return {};
    }
    ::Display* display = connection_->display();
    const bool as_is = named_.width == width_ && named_.height == height_ && !named_.alpha &&
                       named_.depth == DefaultDepth(display, DefaultScreen(display));
    XImage* image = nullptr;
    if (as_is) {
      image = reader.read(named_.pixmap, 0, 0, unsigned(width_), unsigned(height_));
    } else {
      scale_into_canvas();
      image = reader.read(canvas_.pixmap(), 0, 0, unsigned(width_), unsigned(height_));
    }
    if (image == nullptr) {
      // The pixmap went with a change not seen yet: named again next time.
      stale_ = true;
      fill_i420_black(frame, w, h);
      return {};
    }
    convert_bgrx_to_i420(reinterpret_cast<const std::byte*>(image->data), std::size_t(image->bytes_per_line), w, h,
                         frame);
    return {};
  }

 private:
  // Finds the top-level window again and names its picture anew; a window
  // that is not shown (minimised) keeps the picture it had.
  void refresh() {
    stale_ = false;
    ::Display* display = connection_->display();
    XWindowAttributes own{};
    if (XGetWindowAttributes(display, window_, &own) == 0) {
      (void)connection_->sync_failed();
      closed_ = true;
      return;
    }
    const std::optional<::Window> top = x11::top_level_of(*connection_, window_);
    if (!top) return;
    if (*top != top_) {
      XCompositeRedirectWindow(display, *top, CompositeRedirectAutomatic);
      top_ = *top;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, top_, &attributes) == 0) {
      (void)connection_->sync_failed();
      stale_ = true;
      return;
    }
    if (attributes.map_state != IsViewable) return;
    auto named = NamedPicture::name(*connection_, top_, attributes.visual, attributes.depth,
                                    attributes.width + 2 * attributes.border_width,
                                    attributes.height + 2 * attributes.border_width);
    if (!named) return;
    named_.release(display);
    named_ = *named;
    XRenderSetPictureFilter(display, named_.picture, FilterBilinear, nullptr, 0);
  }

  // The window's picture scaled to fit the canvas, centred, black around.
  void scale_into_canvas() {
    ::Display* display = connection_->display();
    canvas_.fill_black({0, 0, width_, height_});
    const double scale = std::min(double(width_) / named_.width, double(height_) / named_.height);
    const int shown_width = std::clamp(int(std::lround(named_.width * scale)), 1, width_);
    const int shown_height = std::clamp(int(std::lround(named_.height * scale)), 1, height_);
    XTransform transform{};
    transform.matrix[0][0] = XDoubleToFixed(1 / scale);
    transform.matrix[1][1] = XDoubleToFixed(1 / scale);
    transform.matrix[2][2] = XDoubleToFixed(1);
    XRenderSetPictureTransform(display, named_.picture, &transform);
    XRenderComposite(display, named_.alpha ? PictOpOver : PictOpSrc, named_.picture, 0, canvas_.picture(), 0, 0, 0,
                     0, (width_ - shown_width) / 2, (height_ - shown_height) / 2, unsigned(shown_width),
                     unsigned(shown_height));
  }

  x11::Connection* connection_;
  ::Window window_;
  ::Window top_ = 0;
  int width_, height_;
  Canvas canvas_;
  NamedPicture named_;
  bool stale_ = true;
  bool closed_ = false;
};

class X11ScreenGrabber final : public ScreenGrabber {
 public:
  X11ScreenGrabber(x11::Connection connection, GrabRegion region, Visible visible, bool shared)
      : connection_(std::move(connection)), region_(region), visible_(visible), screen_reader_(connection_, shared),
        patch_reader_(connection_, shared) {
    if (visible_.box.width != int(region_.width) || visible_.box.height != int(region_.height))
      staging_.assign(std::size_t(region_.width) * region_.height * 4, std::byte{0});
  }

  X11ScreenGrabber(const X11ScreenGrabber&) = delete;
  X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

  ~X11ScreenGrabber() override {
    // Pictures and pixmaps go before the connection closes.
    hidden_.reset();
    followed_.reset();
  }

  // Takes the Composite extension's pictures: `scene` where the server has
  // it.
  void set_scene(const GrabScene& scene) {
    ::Display* display = connection_.display();
    if ((scene.hidden_windows.empty() && !scene.window) || !x11::composite_available(connection_)) return;
    XSelectInput(display, connection_.root(), SubstructureNotifyMask | PropertyChangeMask);
    if (scene.window) {
      followed_.emplace(connection_, static_cast<::Window>(*scene.window), int(region_.width), int(region_.height));
    } else if (!visible_.box.empty()) {
      // Every top-level window keeps its whole picture, whatever covers it.
      XCompositeRedirectSubwindows(display, connection_.root(), CompositeRedirectAutomatic);
      hidden_.emplace(connection_, scene.hidden_windows, visible_.box);
    }
    (void)connection_.sync_failed();
  }

  const GrabRegion& region() const override { return region_; }

  Result<void> grab(std::span<std::byte> frame) override {
    if (frame.size() != frame_bytes()) return fail_with("The frame to grab into has the wrong size.");
    take_events();
    if (followed_) return followed_->grab(frame, screen_reader_);
    if (visible_.box.empty()) {
      fill_i420_black(frame, region_.width, region_.height);
      return {};
    }
    XImage* image = screen_reader_.read(connection_.root(), visible_.box.x, visible_.box.y,
                                        unsigned(visible_.box.width), unsigned(visible_.box.height));
    if (image == nullptr) return fail_with("The screen could not be read.");
    if (hidden_) hidden_->patch(*image, patch_reader_);
    if (staging_.empty()) {
      convert_bgrx_to_i420(reinterpret_cast<const std::byte*>(image->data), std::size_t(image->bytes_per_line),
                           region_.width, region_.height, frame);
      return {};
    }
    // Partly off the screen: the visible part goes into a black picture of
    // the whole region.
    const std::size_t row_bytes = std::size_t(region_.width) * 4;
    for (int row = 0; row < visible_.box.height; ++row) {
      std::memcpy(staging_.data() + (visible_.top + std::size_t(row)) * row_bytes + std::size_t(visible_.left) * 4,
                  image->data + std::size_t(row) * image->bytes_per_line, std::size_t(visible_.box.width) * 4);
    }
    convert_bgrx_to_i420(staging_.data(), row_bytes, region_.width, region_.height, frame);
    return {};
  }

 private:
  void take_events() {
    if (!hidden_ && !followed_) return;
    ::Display* display = connection_.display();
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (hidden_) hidden_->note(event);
      if (followed_) followed_->note(event);
    }
  }

  x11::Connection connection_;
  GrabRegion region_;
  Visible visible_;
  ImageReader screen_reader_;
  ImageReader patch_reader_;
  std::vector<std::byte> staging_;  // only for a region partly off the screen
  std::optional<HiddenWindows> hidden_;
  std::optional<FollowedWindow> followed_;
};

class X11ScreenGrabberService final : public ScreenGrabberService {
 public:
  explicit X11ScreenGrabberService(std::string display_name) : display_name_(std::move(display_name)) {}

  Result<void, Unsupported> windows_apart() const override {
    auto connection = x11::Connection::open(display_name_);
    if (connection && x11::composite_available(*connection)) return {};
    return fail(Unsupported{"keeping windows apart in a screen capture without the X server's Composite extension"});
  }

  Result<std::unique_ptr<ScreenGrabber>> open_grabber(const GrabRegion& region, const GrabScene& scene) const override {
    if (region.width < 2 || region.height < 2) return fail_with("The area to record is empty.");
    if (region.width % 2 != 0 || region.height % 2 != 0)
      return fail_with("The area to record must have an even width and height.");
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return fail_with("The X display could not be opened for recording.");
    ::Display* display = connection->display();
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    // Blue, green, red and padding in memory: what the conversion reads.
    const bool common = DefaultDepth(display, screen) >= 24 && visual->red_mask == 0xff0000 &&
                        visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
                        ImageByteOrder(display) == LSBFirst;
    if (!common) return fail_with("The screen's pixels are not 32-bit true colour, which recording needs.");
    const Visible visible = visible_part(region, DisplayWidth(display, screen), DisplayHeight(display, screen));
    const bool shared = XShmQueryExtension(display);
    auto grabber = std::make_unique<X11ScreenGrabber>(std::move(*connection), region, visible, shared);
    grabber->set_scene(scene);
    return grabber;
  }

 private:
  std::string display_name_;
};

}  // namespace

std::unique_ptr<ScreenGrabberService> x11_screen_grabber_service(std::string display_name) {
  return std::make_unique<X11ScreenGrabberService>(std::move(display_name));
}

}  // namespace kr::platform
