#include "platform/drag_paths.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/services.hpp"
#include "platform/testing/x11_test_display.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

TEST(DragPaths, UriListEntries) {
  const auto entries = parse_uri_list(
      "# dragged from a file manager\r\n"
      "file:///home/user/My%20Videos/demo.mp4\r\n"
      "\r\n"
      "FILE://localhost/tmp/a%2Bb.kestrova\r\n"
      "https://example.com/picture.png\r\n"
      "file://otherhost/share/x.mov\r\n"
      "file:///tmp/100%\n"
      "file:///tmp/q.mp4?x=1");
  const std::vector<fs::path> expected = {"/home/user/My Videos/demo.mp4", "/tmp/a+b.kestrova", "", "", "/tmp/100%",
                                          "/tmp/q.mp4"};
  EXPECT_EQ(entries, expected);
  EXPECT_TRUE(parse_uri_list("").empty());
  EXPECT_TRUE(parse_uri_list("# only a comment\n").empty());
}

// A drag source on another connection: owns the drag selection and answers
// every request for it with `list` (or refuses when `list` is empty).
class DragSource {
 public:
  DragSource(test::X11TestDisplay& x, std::string list) : x_(x), list_(std::move(list)) {
    window_ = x.create_window({.map = false});
    XSetSelectionOwner(x.get(), XInternAtom(x.get(), "XdndSelection", False), window_, CurrentTime);
    XSync(x.get(), False);
  }

  // Answers `event` when it is a request for this source's selection.
  void answer(const XEvent& event) {
    if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      reply.xselection.property = None;
      if (!list_.empty() && request.target == XInternAtom(x_.get(), "text/uri-list", False)) {
        XChangeProperty(x_.get(), request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list_.data()), static_cast<int>(list_.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(x_.get(), request.requestor, False, 0, &reply);
      XFlush(x_.get());
      ++answered;
    }
  }

  int answered = 0;

 private:
  test::X11TestDisplay& x_;
  std::string list_;
  ::Window window_ = 0;
};

// Waits for the reader's request of this round and answers it; once the
// answer has reached the reader, gives what the reader then reports.
std::vector<fs::path> paths_when_answered(test::X11TestDisplay& x, DragPathReader& reader, DragSource& source) {
  const int answered_before = source.answered;
  EXPECT_TRUE(x.wait_for_events(
      [&](const XEvent& event) {
        source.answer(event);
        return source.answered > answered_before;
      },
      [] { return false; }))
      << "the reader asked for no list";
  x.delivered();
  return reader.hovered_paths();
}

TEST(DragPathsLive, ReadsTheFilesOfADragFromItsSource) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  auto reader = open_x11_drag_path_reader(services.display);
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_TRUE((*reader)->hovered_paths().empty()) << "no drag yet";

  DragSource source(x, "file:///tmp/Trip%20one.mp4\r\nhttps://example.com/a.png\r\n");
  (*reader)->drag_entered();
  const std::vector<fs::path> expected = {"/tmp/Trip one.mp4", ""};
  EXPECT_EQ(paths_when_answered(x, **reader, source), expected);
  EXPECT_EQ((*reader)->hovered_paths(), expected) << "kept while the drag is on";
  (*reader)->drag_ended();
  EXPECT_TRUE((*reader)->hovered_paths().empty());

  // The same through the window's client messages.
  (*reader)->handle_client_message(XInternAtom(x.get(), "XdndEnter", False));
  EXPECT_EQ(paths_when_answered(x, **reader, source), expected);
  (*reader)->handle_client_message(XInternAtom(x.get(), "XdndPosition", False));
  EXPECT_EQ((*reader)->hovered_paths(), expected);
  (*reader)->handle_client_message(XInternAtom(x.get(), "XdndDrop", False));
  EXPECT_TRUE((*reader)->hovered_paths().empty());

  // A source without a list (text being dragged): no files.
  DragSource refusing(x, "");
  (*reader)->drag_entered();
  EXPECT_TRUE(paths_when_answered(x, **reader, refusing).empty());
}

TEST(DragPaths, NoServerIsAnError) {
  auto reader = open_x11_drag_path_reader(":987");
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().text(), "There is no X server to read dragged files from.");
}

}  // namespace
}  // namespace kr::platform
