#include "platform/window_shape.hpp"

#include "platform/testing/services.hpp"
#include "platform/testing/x11_test_display.hpp"

#include <X11/extensions/shape.h>

#include <vector>

namespace kr::platform {
namespace {

std::vector<ShapeRect> server_rectangles(test::X11TestDisplay& x, ::Window window, int kind) {
  int count = 0;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(x.get(), window, kind, &count, &ordering);
  std::vector<ShapeRect> out;
  for (int i = 0; i < count; ++i) out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects) XFree(rects);
  return out;
}

TEST(WindowShapeLive, ShapesDrawingAndInputAndClearsAgain) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window behind = x.create_window({.x = 40, .y = 40, .width = 400, .height = 300, .rgb = 0x00ff00});
  const ::Window bar = x.create_window({.x = 40, .y = 40, .width = 400, .height = 300, .rgb = 0xff0000});
  for (::Window w : {behind, bar}) x.listen(w, ButtonPressMask);
  XSync(x.get(), False);

  auto shape = open_x11_window_shape(bar, services.display);
  ASSERT_TRUE(shape) << shape.error().text();
  const std::vector<ShapeRect> rects = {{10, 10, 100, 50}, {0, 0, 0, 5}, {200, 100, 20, 20}};
  ASSERT_TRUE((*shape)->set_rectangles(rects));
  const std::vector<ShapeRect> expected = {{10, 10, 100, 50}, {200, 100, 20, 20}};
  EXPECT_EQ(server_rectangles(x, bar, ShapeBounding), expected);
  EXPECT_EQ(server_rectangles(x, bar, ShapeInput), expected);

  // A click beside the shape reaches the window behind; one on it, the bar.
  ASSERT_TRUE(x.click(40 + 300, 40 + 250));
  const auto beside = x.next_button_press();
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->window, behind);
  ASSERT_TRUE(x.click(40 + 20, 40 + 20));
  const auto on = x.next_button_press();
  ASSERT_TRUE(on);
  EXPECT_EQ(on->window, bar);

  ASSERT_TRUE((*shape)->clear());
  const std::vector<ShapeRect> whole = {{0, 0, 400, 300}};
  EXPECT_EQ(server_rectangles(x, bar, ShapeBounding), whole);
  EXPECT_EQ(server_rectangles(x, bar, ShapeInput), whole);
}

TEST(WindowShapeLive, AWindowThatIsGoneRefusesItsShape) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  const ::Window w = x.create_window({.width = 50, .height = 50});
  XDestroyWindow(x.get(), w);
  XSync(x.get(), False);
  auto shape = open_x11_window_shape(w, services.display);
  ASSERT_TRUE(shape) << shape.error().text();
  const std::vector<ShapeRect> rects = {{0, 0, 10, 10}};
  auto set = (*shape)->set_rectangles(rects);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().text(), "The X server refused the window's shape.");
}

TEST(WindowShape, NoXServerNoShape) {
  auto shape = open_x11_window_shape(1, ":987");
  ASSERT_FALSE(shape);
  EXPECT_EQ(shape.error().text(), "There is no X server to shape the window on.");
}

}  // namespace
}  // namespace kr::platform
