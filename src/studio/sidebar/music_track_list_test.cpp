// The music panel's track rows in a headless toolkit: what a click on a row,
// its heart and its link square reports or opens, and when a row has hover
// text.

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "library/music/music_test_support.hpp"
#include "platform/fake/shell_open.hpp"
#include "studio/sidebar/music_track_list.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using library::Track;
using ui::testing::WidgetDriver;

constexpr float kRowHeight = 52;

// The list in the test window, with what it reported in the last frame.
class ListUnderTest {
 public:
  std::function<void()> body() {
    return [this] {
      origin_ = ImGui::GetCursorScreenPos();
      right_ = origin_.x + ImGui::GetContentRegionAvail().x;
      const MusicListReport r = music_track_list("list", tracks, state, current, opener);
      if (r.heart) heart = r.heart->id;
      if (r.picked) picked = r.picked->id;
    };
  }
  ImVec2 row(int i) const { return {origin_.x + 100, origin_.y + kRowHeight * static_cast<float>(i) + 26}; }
  // The square `from_right` points left of the right edge, centred.
  ImVec2 square(int i, float from_right) const {
    return {right_ - from_right, origin_.y + kRowHeight * static_cast<float>(i) + 26};
  }
  void reset() {
    heart.reset();
    picked.reset();
  }

  std::vector<Track> tracks;
  app::MusicPanelState state;
  std::optional<std::string_view> current;
  platform::FakeShellOpener opener;
  std::optional<std::string> heart;
  std::optional<std::string> picked;

 private:
  ImVec2 origin_{0, 0};
  float right_ = 0;
};

Track builtin_track() { return library::library_asset_track("calm/Morning.mp3"); }

TEST(MusicTrackList, ClicksOnRowsHeartsAndLinks) {
  struct Case {
    const char* what;
    std::optional<std::string_view> current;
    bool downloading;
    int row;
    float from_right;  // 0: the row itself
    std::optional<std::string> picked;
    std::optional<std::string> heart;
    std::vector<std::string> opened;
  };
  const std::vector<Case> cases = {
      {"a row", std::nullopt, false, 0, 0, "5", std::nullopt, {}},
      {"the built-in row", std::nullopt, false, 1, 0, builtin_track().id, std::nullopt, {}},
      {"the current row", "jamendo_5.mp3", false, 0, 0, std::nullopt, std::nullopt, {}},
      {"another row than the current", "jamendo_5.mp3", false, 1, 0, builtin_track().id, std::nullopt, {}},
      {"a row during a download", std::nullopt, true, 1, 0, std::nullopt, std::nullopt, {}},
      {"a heart during a download", std::nullopt, true, 0, 42, std::nullopt, "5", {}},
      {"the link square", std::nullopt, false, 0, 16, std::nullopt, std::nullopt, {"https://www.jamendo.com/track/5"}},
      // Without a page the heart takes the link square's place.
      {"no link square", std::nullopt, false, 1, 16, std::nullopt, builtin_track().id, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetDriver driver;
    ListUnderTest list;
    list.tracks = {library::testing::jamendo_track("5"), builtin_track()};
    list.current = c.current;
    if (c.downloading) list.state.job = app::MusicJobDownload{"9"};
    const auto body = list.body();
    driver.frame(body);
    driver.click(c.from_right == 0 ? list.row(c.row) : list.square(c.row, c.from_right), body);
    EXPECT_EQ(list.picked, c.picked);
    EXPECT_EQ(list.heart, c.heart);
    EXPECT_EQ(list.opener.opened, c.opened);
  }
}

TEST(MusicTrackList, HoverTextOnlyWhenATextIsCut) {
  for (const auto& [name, cut] : {std::pair{std::string("Short"), false}, std::pair{std::string(200, 'W'), true}}) {
    WidgetDriver driver;
    ListUnderTest list;
    Track track = library::testing::jamendo_track("5");
    track.name = name;
    list.tracks = {track};
    const auto body = list.body();
    driver.frame(body);
    driver.hover(list.row(0), body);
    driver.frame(body);
    EXPECT_EQ(driver.tooltip_shown(), cut) << name.size();
  }
}

}  // namespace
}  // namespace kr::studio
