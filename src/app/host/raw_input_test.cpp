// The raw-input hook: the pointer kept right while the compact bar changes
// height.

#include "app/host/raw_input.hpp"

#include <gtest/gtest.h>

namespace kr::app {
namespace {

RawInput frame_of(PointSize size, std::vector<PointerEvent> events = {}) { return RawInput{size, std::move(events)}; }

TEST(RawInputHook, BarHeightChangeMovesThePointer) {
  RawInputMemory memory;
  RawInput first = frame_of({1200, 82}, {pointer_event::Moved{{300, 40}}});
  raw_input_hook(memory, false, first);
  RawInput grown = frame_of({1200, 600});
  raw_input_hook(memory, false, grown);
  ASSERT_EQ(grown.events.size(), 1u);
  EXPECT_EQ(grown.events[0], PointerEvent(pointer_event::Moved{{300, 558}}));
  EXPECT_EQ(memory.pointer, (PointPos{300, 558}));
  EXPECT_EQ(memory.screen_size, (PointSize{1200, 600}));

  RawInput same = frame_of({1200, 600});
  raw_input_hook(memory, false, same);
  EXPECT_TRUE(same.events.empty()) << "nothing without a change";
}

TEST(RawInputHook, AddsNothingWhenItShouldNot) {
  struct Case {
    const char* name;
    bool full_window;
    PointSize next;
    std::vector<PointerEvent> events;
    bool known_pointer;
    std::size_t expected_events;
  };
  const Case cases[] = {
      {"width changed too", false, {1000, 600}, {}, true, 0},
      {"full window", true, {1200, 600}, {}, true, 0},
      {"a pointer event of its own", false, {1200, 600}, {pointer_event::Moved{{5, 5}}}, true, 1},
      {"pointer gone", false, {1200, 600}, {pointer_event::Gone{}}, true, 1},
      {"no pointer known", false, {1200, 600}, {}, false, 0},
  };
  for (const Case& c : cases) {
    RawInputMemory memory;
    RawInput first = frame_of({1200, 82});
    if (c.known_pointer) first.events.push_back(pointer_event::Moved{{300, 40}});
    raw_input_hook(memory, false, first);
    RawInput next = frame_of(c.next, c.events);
    raw_input_hook(memory, c.full_window, next);
    EXPECT_EQ(next.events.size(), c.expected_events) << c.name;
  }
  // No previous size: the first frame only remembers.
  RawInputMemory memory;
  memory.pointer = PointPos{1, 2};
  RawInput first = frame_of({1200, 82});
  raw_input_hook(memory, false, first);
  EXPECT_TRUE(first.events.empty());
  // A Gone event forgets the pointer.
  RawInput gone = frame_of({1200, 82}, {pointer_event::Gone{}});
  raw_input_hook(memory, false, gone);
  EXPECT_FALSE(memory.pointer);
}

}  // namespace
}  // namespace kr::app
