#include "ui/link_box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

using testing::centre_of;
using testing::WidgetDriver;

class RecordingOpener : public platform::ShellOpener {
 public:
  Result<void> open(std::string_view target) override {
    opened.emplace_back(target);
    return {};
  }
  std::vector<std::string> opened;
};

constexpr std::string_view kLink = "https://kestrova.app/s/0A1b2C3d4E5f";

TEST(LinkBox, TheFieldLeaves27PointsForEachButton) {
  WidgetDriver ui;
  RecordingOpener opener;
  bool show = false;
  Response with_flag;
  Response without_flag;
  Response narrow;
  ui.frame([&] {
    ImGui::BeginChild("wide", {400, 200});
    with_flag = link_box_row(kLink, &show, kWhite, opener);
    without_flag = link_box_row(kLink, nullptr, kWhite, opener);
    ImGui::EndChild();
    ImGui::BeginChild("narrow", {60, 200});
    narrow = link_box_row(kLink, &show, kWhite, opener);
    ImGui::EndChild();
  });
  EXPECT_EQ(with_flag.size().x, 400 - 81);
  EXPECT_EQ(without_flag.size().x, 400 - 54);
  EXPECT_EQ(without_flag.size().x - with_flag.size().x, 27);
  EXPECT_EQ(with_flag.size().y, 32);
  EXPECT_EQ(narrow.size().x, 40);
}

// The black vertices of the last frame: the code's modules.
std::vector<ImVec2> dark_vertices(const WidgetDriver& ui) {
  std::vector<ImVec2> dark;
  for (const ImDrawVert& v : ui.vertices()) {
    if (v.col == kBlack) dark.push_back(v.pos);
  }
  return dark;
}

TEST(LinkBox, TheQrButtonShowsTheCodeWithAQuietZoneOfFourModules) {
  WidgetDriver ui;
  RecordingOpener opener;
  const WidgetColours c = widget_colours();
  bool show = false;
  auto draw = [&] {
    ImGui::SetCursorScreenPos({0, 0});
    ImGui::BeginChild("panel", {400, 300});
    qr_code_view(kLink, &show, opener);
    ImGui::EndChild();
  };
  ui.frame(draw);
  EXPECT_TRUE(dark_vertices(ui).empty());
  // Buttons from the right: open, QR, copy, 25 wide with 2 between, inside
  // the box's 6-point right margin.
  const float open_x = 400 - 6 - 12.5f;
  const float qr_x = open_x - 27;
  ui.click({qr_x, 16}, draw);
  EXPECT_TRUE(show);
  ui.frame(draw);
  EXPECT_GT(ui.count_colour(c.accent), 0);  // the QR button while the code shows

  const auto code = encode_qr(kLink);
  ASSERT_TRUE(code.has_value());
  const float m = kQrSide / static_cast<float>(code->size + 8);
  const auto dark = dark_vertices(ui);
  ASSERT_FALSE(dark.empty());
  float left = 1e9f;
  float top = 1e9f;
  for (const ImVec2& p : dark) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
  }
  // The code is centred across the 400-point panel, 8 points (and the
  // layout's item spacing after the box and after the space) under the box.
  const float square_left = (400 - kQrSide) / 2;
  const float square_top = 32 + 8 + 2 * ImGui::GetStyle().ItemSpacing.y;
  EXPECT_NEAR(left - square_left, 4 * m, 1e-3);
  EXPECT_NEAR(top - square_top, 4 * m, 1e-3);

  ui.click({open_x, 16}, draw);
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], kLink);
}

TEST(LinkBox, ALinkTooLongForACodeShowsTheBoxAlone) {
  EXPECT_FALSE(encode_qr(std::string(3000, 'a')).has_value());
  const auto code = encode_qr("https://kestrova.app");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->size, 25);  // version 2 at level M

  WidgetDriver ui;
  RecordingOpener opener;
  bool show = true;
  const std::string link = "https://kestrova.app/s/" + std::string(3000, 'x');
  ui.frame([&] { qr_code_view(link, &show, opener); });
  EXPECT_TRUE(dark_vertices(ui).empty());
  EXPECT_GT(ui.count_colour(widget_colours().surface4), 0);  // the box's outline
}

}  // namespace
}  // namespace kr::ui
