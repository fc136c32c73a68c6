#include "recording/recording_config.hpp"

#include <variant>

#include <gtest/gtest.h>

namespace kr::recording {
namespace {

using namespace std::chrono;

TEST(RecordingClocks, ProcessAndUnixTime) {
  const auto start = steady_clock::time_point(seconds(100));
  EXPECT_DOUBLE_EQ(process_time_ms_between(start, start + milliseconds(1500) + nanoseconds(250)), 1500.00025);
  EXPECT_EQ(process_time_ms_between(start, start - seconds(1)), 0);
  EXPECT_DOUBLE_EQ(unix_time_ms_at(system_clock::time_point(milliseconds(1'700'000'000'123))), 1'700'000'000'123.0);
  EXPECT_EQ(unix_time_ms_at(system_clock::time_point(-seconds(1))), 0) << "a clock set before 1970";

  mark_process_start();
  const auto first = process_start_instant();
  EXPECT_EQ(process_start_instant(), first);
  const double a = process_time_ms();
  const double b = process_time_ms();
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a);
  EXPECT_GT(unix_time_ms(), 1.6e12);
}

// Stands for the input recorder's messages.
struct Pointer {};
using InputMessage = std::variant<Pointer, CursorChanged>;

TEST(CursorChangeNotifier, SendsToTheInputRecorderAndIgnoresItsEnd) {
  auto [sender, receiver] = core::make_channel<InputMessage>();
  CursorChangeNotifier notify = cursor_change_notifier(std::move(sender));
  notify("arrow");
  notify("custom-00ff00ff00ff00ff");
  auto first = receiver.try_recv();
  ASSERT_EQ(first.status, core::RecvStatus::Value);
  EXPECT_EQ(std::get<CursorChanged>(*first.value).id, "arrow");
  EXPECT_EQ(std::get<CursorChanged>(*receiver.try_recv().value).id, "custom-00ff00ff00ff00ff");

  std::move(notify).notify_once("ibeam");
  EXPECT_EQ(std::get<CursorChanged>(*receiver.try_recv().value).id, "ibeam");
  EXPECT_EQ(receiver.try_recv().status, core::RecvStatus::Closed) << "the consuming form lets go of the channel";

  // After the input recorder has stopped, calls do nothing.
  auto [late_sender, late_receiver] = core::make_channel<InputMessage>();
  CursorChangeNotifier late = cursor_change_notifier(std::move(late_sender));
  { auto gone = std::move(late_receiver); }
  late("arrow");
}

}  // namespace
}  // namespace kr::recording
