#include "update/update_presentation.hpp"

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"

namespace kr::update {
namespace {

using Kind = UpdateMenuLine::Kind;

TEST(UpdatePresentation, EveryStateReadsTheSameOnEverySurface) {
  struct Case {
    UpdateState state;
    UpdateMenuLine menu;
    std::optional<UpdateBadge> badge;
    bool dot;
  };
  const std::string page = "https://github.com/kestrova/kestrova/releases/tag/v1.2";
  const UpdateBadge open_page{"Update v1.2", "Kestrova v1.2 is out: open the release page to download it",
                              UpdateClick::OpenPage, page};
  const Case cases[] = {
      {UpdateState::Idle{}, {}, std::nullopt, false},
      {UpdateState::Checking{}, {Kind::Status, "Checking…"}, std::nullopt, false},
      {UpdateState::Available{"1.2", page},
       {Kind::Item, "Update to v1.2…", "Open the release page to download it", UpdateClick::OpenPage, page},
       open_page, true},
      {UpdateState::Downloading{"1.2", 5, 0}, {Kind::Status, "Downloading v1.2…"}, std::nullopt, true},
      {UpdateState::Downloading{"1.2", 2, 3}, {Kind::Status, "Downloading v1.2… 66%"}, std::nullopt, true},
      {UpdateState::Downloading{"1.2", 3, 3}, {Kind::Status, "Downloading v1.2… 100%"}, std::nullopt, true},
      {UpdateState::Ready{"1.2"},
       {Kind::Item, "Restart to update to v1.2", "Quit, install the new version and open it again",
        UpdateClick::Install},
       UpdateBadge{"Restart for v1.2", "Kestrova v1.2 is downloaded: save, quit, install it and open it again",
                   UpdateClick::Install},
       true},
      {UpdateState::InstallFailed{"1.2", page, "pkexec is missing"},
       {Kind::Item, "Update to v1.2…",
        "The update could not be installed (pkexec is missing). Open the release page to download it",
        UpdateClick::OpenPage, page},
       open_page, true},
      {UpdateState::UpToDate{}, {Kind::Status, "Kestrova is up to date"}, std::nullopt, false},
      {UpdateState::CheckFailed{"Dns Failed"}, {Kind::Status, "Could not reach GitHub"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_menu_update_line(c.state), c.menu) << c.menu.text;
    EXPECT_EQ(top_bar_update_badge(c.state), c.badge) << c.menu.text;
    EXPECT_EQ(picker_shows_update_dot(c.state), c.dot) << c.menu.text;
    EXPECT_EQ(settings_menu_offers_check(c.state), !c.state.is<UpdateState::Checking>());
  }
}

TEST(UpdatePresentation, HeaderNamesTheRunningVersion) {
  test::ScopedEnv fake("KR_FAKE_VERSION", "0.0.1");
  EXPECT_EQ(settings_menu_update_header(), "Updates · v0.0.1");
}

}  // namespace
}  // namespace kr::update
