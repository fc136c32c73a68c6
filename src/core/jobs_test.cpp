#include "core/jobs.hpp"

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/gui_wakes.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

TEST(Channel, EmptyValueClosed) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
  EXPECT_TRUE(tx.send(1));
  {
    Sender<int> copy = tx;
    EXPECT_TRUE(copy.send(2));
  }
  // One sender remains: still open.
  auto first = rx.try_recv();
  ASSERT_EQ(first.status, RecvStatus::Value);
  EXPECT_EQ(*first.value, 1);
  { auto gone = std::move(tx); }
  // Queued values come before the close.
  EXPECT_EQ(*rx.try_recv().value, 2);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
  EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, SenderSeesDroppedReceiver) {
  auto [tx, rx] = make_channel<std::string>();
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.receiver_alive());
  EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, AcrossThreads) {
  auto [tx, rx] = make_channel<int>();
  std::thread worker = spawn_named("producer", [tx = std::move(tx)] {
    for (int i = 0; i < 1000; ++i) tx.send(i);
  });
  int sum = 0;
  while (auto v = rx.recv()) sum += *v;
  worker.join();
  EXPECT_EQ(sum, 999 * 1000 / 2);
}

TEST(Reply, ClosedWithoutValueIsNotEmpty) {
  auto [tx, rx] = make_reply<int>();
  EXPECT_EQ(rx.try_take().status, RecvStatus::Empty);
  { auto dropped = std::move(tx); }
  EXPECT_EQ(rx.try_take().status, RecvStatus::Closed);

  auto [tx2, rx2] = make_reply<int>();
  EXPECT_TRUE(std::move(tx2).send(7));
  auto got = rx2.try_take();
  ASSERT_EQ(got.status, RecvStatus::Value);
  EXPECT_EQ(*got.value, 7);
  EXPECT_EQ(rx2.try_take().status, RecvStatus::Closed);
}

// What wakes the GUI: each value and the close, only the close, or nothing,
// as the channel was made; a reply wakes it when it comes or its sender goes
// without it; nothing wakes it once the receiver is gone.
TEST(Channel, WakesTheGuiAsItWasMade) {
  struct Case {
    Wakes wakes;
    int after_two_values, after_close;
  };
  for (const Case& c : {Case{Wakes::GuiOnEveryValue, 2, 3}, Case{Wakes::GuiWhenClosed, 0, 1},
                        Case{Wakes::Nobody, 0, 0}}) {
    test::GuiWakes wakes;
    auto [tx, rx] = make_channel<int>(c.wakes);
    {
      Sender<int> copy = tx;
      copy.send(1);
    }
    tx.send(2);
    EXPECT_EQ(wakes.count(), c.after_two_values) << int(c.wakes);
    { Sender<int> gone = std::move(tx); }
    EXPECT_EQ(wakes.count(), c.after_close) << int(c.wakes);
  }

  {
    test::GuiWakes wakes;
    auto [reply, answer] = make_reply<int>();
    EXPECT_TRUE(std::move(reply).send(7));
    EXPECT_GE(wakes.count(), 1);
  }
  {
    test::GuiWakes wakes;
    { [[maybe_unused]] auto [unsent, waiting] = make_reply<int>(); }
    EXPECT_EQ(wakes.count(), 0) << "a receiver gone sees nothing to wake for";
    auto [dropped, left] = make_reply<int>();
    { auto gone = std::move(dropped); }
    EXPECT_EQ(wakes.count(), 1);
    EXPECT_EQ(left.try_take().status, RecvStatus::Closed);
  }

  // Without a GUI wake nothing is called.
  auto [quiet, heard] = make_channel<int>();
  EXPECT_TRUE(quiet.send(1));
}

TEST(NamedThread, FullNameKeptOsNameCut) {
  std::string full;
  char os_name[64] = {};
  std::thread t = spawn_named("append-to-project-worker", [&] {
    full = current_thread_name();
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
  });
  t.join();
  EXPECT_EQ(full, "append-to-project-worker");
  EXPECT_STREQ(os_name, "append-to-proje");
  // A multi-byte character is never cut in half.
  std::thread u = spawn_named("abcdefghijklmn\xC3\xA9x", [&] { pthread_getname_np(pthread_self(), os_name, sizeof os_name); });
  u.join();
  EXPECT_STREQ(os_name, "abcdefghijklmn");
}

// A process that exits while a detached thread still works waits for it: the
// thread's last step (here a file written after a pause, in the program a
// log line or a network call's end) runs before the process's statics go.
TEST(DetachedThread, ExitWaitsForItsEnd) {
  test::TempFolder temp;
  const std::filesystem::path done = temp.path() / "done";
  EXPECT_EXIT(
      {
        spawn_detached("late-writer", [done] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          std::ofstream(done) << "written";
        });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(done));
}

TEST(Progress, Fraction) {
  Progress p;
  EXPECT_EQ(p.fraction(), 0.0);
  p.set_total(200);
  p.add_done(50);
  EXPECT_DOUBLE_EQ(p.fraction(), 0.25);
  p.set_done(400);
  EXPECT_DOUBLE_EQ(p.fraction(), 1.0);
  CancelFlag flag;
  CancelFlag shared = flag;
  shared.cancel();
  EXPECT_TRUE(flag.is_cancelled());
}

}  // namespace
}  // namespace kr::core
