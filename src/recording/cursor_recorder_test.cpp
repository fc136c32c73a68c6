#include "recording/cursor_recorder.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/fake/cursors.hpp"
#include "platform/fake/displays.hpp"
#include "recording/recording_test_support.hpp"
#include "render/image.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using platform::CursorImage;
using test::read_whole_file;

// A w × h picture filled with one colour, hot spot (hx, hy).
CursorImage solid(std::uint32_t w, std::uint32_t h, std::uint8_t shade, double hx = 0, double hy = 0) {
  CursorImage image;
  image.width = w;
  image.height = h;
  image.rgba.assign(std::size_t{w} * h * 4, shade);
  image.hotspot_x = hx;
  image.hotspot_y = hy;
  return image;
}

std::uint64_t hash_of(const CursorImage& image) { return cursor_content_hash(image.rgba); }

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CursorIds, AreFnv1aHashesWithSixteenDigits) {
  EXPECT_EQ(cursor_content_hash({}), 0xcbf29ce484222325ull);
  const std::uint8_t a[] = {'a'};
  EXPECT_EQ(cursor_content_hash(a), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(custom_cursor_id(0xaf63dc4c8601ec8cull), "custom-af63dc4c8601ec8c");
  EXPECT_EQ(custom_cursor_id(0x00000000000000abull), "custom-00000000000000ab");
  EXPECT_EQ(custom_cursor_id(0x0fffffffffffffffull), "custom-0fffffffffffffff");
}

TEST(CursorStore, SavesEachPictureOnceWithItsSizeInPoints) {
  kr::test::TempFolder folder;
  fs::create_directory(folder.path() / "cursors");
  CursorStore store(folder.path(), RecorderLog(), 1.5);
  const CursorImage arrow = solid(48, 48, 200, 6, 3);
  auto saved = save_cursor_image(store, "arrow", true, arrow, hash_of(arrow));
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(saved->id, "arrow");
  EXPECT_TRUE(saved->saved_now);
  // The same pixels under another id: the first id, nothing written.
  const auto again = save_cursor_image(store, "custom-0123456789abcdef", false, arrow, hash_of(arrow)).value();
  EXPECT_EQ(again.id, "arrow");
  EXPECT_FALSE(again.saved_now);
  const CursorImage beam = solid(16, 32, 7, 8, 16);
  const std::string beam_id = custom_cursor_id(hash_of(beam));
  EXPECT_EQ(save_cursor_image(store, beam_id, false, beam, hash_of(beam)).value().id, beam_id);

  EXPECT_EQ(folder_names(folder.path() / "cursors"), (std::vector<std::string>{"arrow.png", beam_id + ".png"}));
  EXPECT_EQ(read_whole_file(folder.path() / "cursors.json"),
            "[\n"
            R"({"hotSpot":{"x":4,"y":2},"id":"arrow","standardSize":{"height":32,"width":32},"systemCursor":true})"
            ",\n"
            R"({"hotSpot":{"x":5.333333333333333,"y":10.666666666666666},"id":")" +
                beam_id + R"(","standardSize":{"height":21.333333333333332,"width":10.666666666666666},"systemCursor":false})"
            "\n]");
  // The PNG holds the picture's own pixels at full size.
  const std::string png = read_whole_file(folder.path() / "cursors" / "arrow.png");
  auto decoded = render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 48u);
  EXPECT_EQ(std::vector<std::uint8_t>(decoded->pixels.begin(), decoded->pixels.end()), arrow.rgba);
  // The recording's own reader reads the index back.
  auto read = project::load_cursors(folder.path());
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->size(), 2u);
}

TEST(CursorStore, AFailedIndexWriteKeepsTheEntryForTheNextWrite) {
  kr::test::TempFolder folder;
  fs::create_directory(folder.path() / "cursors");
  CursorStore store(folder.path(), RecorderLog(), 2.0);
  fs::create_directory(folder.path() / "cursors.json");  // a folder where the index must go
  const CursorImage first = solid(4, 4, 1, 2, 2);
  auto failed = save_cursor_image(store, "arrow", true, first, hash_of(first));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(failed.error().path(), folder.path() / "cursors.json");
  // Known from then on: the same picture is not saved again.
  EXPECT_EQ(save_cursor_image(store, "other", false, first, hash_of(first)).value().id, "arrow");

  fs::remove(folder.path() / "cursors.json");
  const CursorImage second = solid(4, 4, 2);
  ASSERT_TRUE(save_cursor_image(store, "iBeam", true, second, hash_of(second)));
  EXPECT_EQ(read_whole_file(folder.path() / "cursors.json"),
            "[\n"
            R"({"hotSpot":{"x":1,"y":1},"id":"arrow","standardSize":{"height":2,"width":2},"systemCursor":true})"
            ",\n"
            R"({"hotSpot":{"x":0,"y":0},"id":"iBeam","standardSize":{"height":2,"width":2},"systemCursor":true})"
            "\n]");

  // A folder where a PNG must go: Io with the PNG's path.
  fs::create_directory(folder.path() / "cursors" / "wait.png");
  const CursorImage third = solid(4, 4, 3);
  auto no_png = save_cursor_image(store, "wait", true, third, hash_of(third));
  ASSERT_FALSE(no_png);
  EXPECT_EQ(no_png.error().path(), folder.path() / "cursors" / "wait.png");
}

// A poll state over a store in `folder`, with the notifier's ids collected.
struct PollFixture {
  kr::test::TempFolder folder;
  platform::fake::FakeCursorService cursors;
  std::unique_ptr<platform::CursorWatcher> watcher = cursors.watch_cursor().value();
  CursorPollState state;
  std::vector<std::string> reported;
  CursorChangeNotifier notifier{[this](CursorChanged change) { reported.push_back(change.id); }};

  PollFixture() {
    fs::create_directory(folder.path() / "cursors");
    state.store = std::make_shared<CursorStore>(folder.path(), RecorderLog(), 1.0);
    const CursorImage arrow = solid(8, 8, 10);
    (void)save_cursor_image(*state.store, "arrow", true, arrow, hash_of(arrow));
  }
  void show(std::uint64_t handle, std::optional<CursorImage> image) {
    cursors.show(handle, std::move(image));
    poll_cursor_once(state, *watcher, notifier);
  }
};

TEST(CursorPoll, ReportsChangesAndSavesEachPictureOnce) {
  PollFixture poll;
  const CursorImage beam = solid(8, 8, 20);
  const std::string beam_id = custom_cursor_id(hash_of(beam));
  poll.show(7, beam);
  poll.show(7, beam);                // unchanged: nothing
  poll.show(9, beam);                // another handle, the same picture: the same id, nothing new
  poll.show(11, solid(8, 8, 10));    // an application cursor that looks like the arrow
  poll.show(12, std::nullopt);       // a picture that cannot be read: ignored
  poll.cursors.show(std::nullopt);   // the system cannot tell
  poll_cursor_once(poll.state, *poll.watcher, poll.notifier);
  poll.show(9, beam);
  EXPECT_EQ(poll.reported, (std::vector<std::string>{beam_id, "arrow", beam_id}));
  EXPECT_EQ(poll.state.store->entries().size(), 2u);
  EXPECT_EQ(folder_names(poll.folder.path() / "cursors"), (std::vector<std::string>{"arrow.png", beam_id + ".png"}));
}

TEST(CursorPoll, TheHandleCacheIsEmptiedBeyondItsLimit) {
  PollFixture poll;
  const CursorImage beam = solid(8, 8, 20);
  for (std::uint64_t handle = 1; handle <= kCursorHandleCacheLimit + 1; ++handle) poll.show(handle, beam);
  EXPECT_EQ(poll.state.ids_by_handle.size(), kCursorHandleCacheLimit + 1);
  poll.show(1000, beam);
  EXPECT_EQ(poll.state.ids_by_handle.size(), 1u);
  // Handle 1 is read again, finds its picture known and saves nothing.
  poll.show(1, beam);
  EXPECT_EQ(poll.state.store->entries().size(), 2u);
  EXPECT_EQ(poll.reported.size(), 1u);
}

TEST(CursorRecorder, PreloadsTheThemeAndFallsBackToTheBuiltInArrow) {
  kr::test::TempFolder folder;
  platform::fake::FakeCursorService cursors;
  platform::fake::FakeDisplayService displays;
  displays.displays = {{.device_name = "second", .scale = 3.0}, {.device_name = "main", .scale = 2.0, .primary = true}};
  cursors.theme["left_ptr"] = solid(24, 24, 1, 2, 2);
  cursors.theme["xterm"] = solid(24, 24, 2, 12, 12);
  cursors.theme["watch"] = solid(24, 24, 1, 2, 2);  // the arrow's pixels: kept under "arrow"
  auto recorder = start_cursor_recorder(folder.path(), RecorderLog(), CursorChangeNotifier(nullptr),
                                        {cursors, displays, std::chrono::milliseconds(1)});
  ASSERT_TRUE(recorder) << recorder.error().display();
  wait_for_cursor_preload(*recorder);
  EXPECT_EQ(folder_names(folder.path() / "cursors"), (std::vector<std::string>{"arrow.png", "iBeam.png"}));
  EXPECT_EQ(recorder->state()->store->entries()[1].hotSpot, (project::Point{6, 6}));
  stop_cursor_recorder(*recorder);

  kr::test::TempFolder bare;
  platform::fake::FakeCursorService no_theme;
  auto fallback = start_cursor_recorder(bare.path(), RecorderLog(), CursorChangeNotifier(nullptr), {no_theme, displays});
  ASSERT_TRUE(fallback);
  wait_for_cursor_preload(*fallback);
  const auto entries = fallback->state()->store->entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "arrow");
  EXPECT_EQ(entries[0].standardSize, (project::Size{6, 9.5}));

  kr::test::TempFolder blocked;
  std::ofstream(blocked.path() / "cursors") << "a file where the folder must go";
  auto refused = start_cursor_recorder(blocked.path(), RecorderLog(), CursorChangeNotifier(nullptr), {no_theme, displays});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().path(), blocked.path() / "cursors");
}

}  // namespace
}  // namespace kr::recording
