// The photo search row, the Jamendo search row and the audio link row in a
// headless toolkit: typed text, Enter, Tab, Space and clicks, read from what
// each row returns.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "studio/sidebar/audio_link_row.hpp"
#include "studio/sidebar/jamendo_search_row.hpp"
#include "studio/sidebar/photo_search_row.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using ui::testing::WidgetDriver;

// One input row drawn every frame at the top of the test window, keeping
// what it answered in each frame.
class RowUnderTest {
 public:
  explicit RowUnderTest(std::function<bool(std::string&)> row) : row_(std::move(row)) {
    driver.enable_keyboard_navigation();
  }

  std::function<void()> body() {
    return [this] {
      top_left_ = ImGui::GetCursorScreenPos();
      width_ = ImGui::GetContentRegionAvail().x;
      answers.push_back(row_(text));
    };
  }
  // Points in the row: over its first control, over the field's right end,
  // and well below it.
  ImVec2 control() const { return {top_left_.x + 12, top_left_.y + 19}; }
  ImVec2 field() const { return {top_left_.x + width_ - 20, top_left_.y + 19}; }
  ImVec2 elsewhere() const { return {top_left_.x + 200, top_left_.y + 300}; }

  // Half a second of frames without input.
  void pause() {
    for (int i = 0; i < 30; ++i) driver.frame(body());
  }

  // Whether the row answered yes in the last frame, and in any frame since
  // `from`.
  bool last() const { return answers.back(); }
  bool any_since(std::size_t from) const {
    for (std::size_t i = from; i < answers.size(); ++i) {
      if (answers[i]) return true;
    }
    return false;
  }

  WidgetDriver driver;
  std::string text;
  std::vector<bool> answers;

 private:
  std::function<bool(std::string&)> row_;
  ImVec2 top_left_{0, 0};
  float width_ = 0;
};

struct RowKind {
  const char* name;
  std::function<bool(std::string&)> draw;
};

std::vector<RowKind> row_kinds() {
  return {{"photo search", [](std::string& text) { return photo_search_row(text); }},
          {"Jamendo search", [](std::string& text) { return jamendo_search_row(text); }},
          {"audio link", [](std::string& text) { return audio_link_row(true, text); }}};
}

TEST(InputRows, EnterInTheFieldTheButtonAndLeavingTheField) {
  for (const RowKind& kind : row_kinds()) {
    SCOPED_TRACE(kind.name);
    RowUnderTest row(kind.draw);
    const auto body = row.body();
    row.driver.frame(body);

    // Enter in the field asks, in the frame of the Enter.
    row.driver.click(row.field(), body);
    row.driver.type("sea at dusk", body);
    EXPECT_FALSE(row.any_since(0));
    row.driver.press(ImGuiKey_Enter, body);
    EXPECT_TRUE(row.last());
    EXPECT_EQ(row.text, "sea at dusk");

    // Leaving the field with the pointer or with Tab does not. (Pauses keep
    // two clicks on the field from making a double click.)
    row.pause();
    row.driver.click(row.field(), body);
    row.driver.type("!", body);
    std::size_t from = row.answers.size();
    row.driver.click(row.elsewhere(), body);
    row.driver.frame(body);
    EXPECT_FALSE(row.any_since(from));
    row.pause();
    row.driver.click(row.field(), body);
    from = row.answers.size();
    row.driver.press(ImGuiKey_Tab, body);
    row.driver.frame(body);
    EXPECT_FALSE(row.any_since(from));
    EXPECT_EQ(row.text, "sea at dusk!");

    // The button asks.
    from = row.answers.size();
    row.driver.click(row.control(), body);
    EXPECT_TRUE(row.last());
    EXPECT_FALSE(row.answers[from]) << "the press alone";
  }
}

TEST(InputRows, EnterInAnEmptyQueryFieldSearches) {
  RowUnderTest row([](std::string& text) { return jamendo_search_row(text); });
  const auto body = row.body();
  row.driver.frame(body);
  row.driver.click(row.field(), body);
  row.driver.press(ImGuiKey_Enter, body);
  EXPECT_TRUE(row.last());
  EXPECT_EQ(row.text, "");
}

TEST(InputRows, TheJamendoSearchButtonTakesTheFocusFromTabAndIsPressedWithSpaceOrEnter) {
  for (const ImGuiKey key : {ImGuiKey_Space, ImGuiKey_Enter}) {
    SCOPED_TRACE(key == ImGuiKey_Space ? "Space" : "Enter");
    RowUnderTest row([](std::string& text) { return jamendo_search_row(text); });
    const auto body = row.body();
    row.driver.frame(body);
    row.driver.press(ImGuiKey_Tab, body);
    row.driver.frame(body);
    EXPECT_FALSE(row.any_since(0)) << "Tab only moves the focus";
    const std::size_t from = row.answers.size();
    row.driver.press(key, body);
    row.driver.frame(body);
    EXPECT_TRUE(row.any_since(from));
    EXPECT_EQ(std::count(row.answers.begin() + static_cast<std::ptrdiff_t>(from), row.answers.end(), true), 1);
  }
}

TEST(InputRows, TheLinkRowAsksNothingWhileDisabledAndKeepsItsText) {
  bool enabled = false;
  RowUnderTest row([&](std::string& text) { return audio_link_row(enabled, text); });
  const auto body = row.body();
  row.driver.frame(body);
  row.driver.click(row.field(), body);
  row.driver.type("https://example.org/song.mp3", body);
  row.driver.press(ImGuiKey_Enter, body);
  EXPECT_FALSE(row.last());
  row.driver.click(row.control(), body);
  EXPECT_FALSE(row.any_since(0));
  EXPECT_EQ(row.text, "https://example.org/song.mp3");

  enabled = true;
  row.driver.click(row.control(), body);
  EXPECT_TRUE(row.last());
  EXPECT_EQ(kAudioLinkHint, "https://\u2026/track.mp3");
}

}  // namespace
}  // namespace kr::studio
