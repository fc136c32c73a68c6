// The transition and animation choices: the rows each slice and slot offers,
// what a pick stores, and a slice that went while its menu was open.

#include "app/layers/options.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "app/testing/layer_test_support.hpp"

namespace kr::app {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;
using engine::testing::with_transition;

std::string labels(const TransitionChoices& choices) {
  std::string text;
  for (const auto& [kind, label] : choices) text += label + "=" + kind.value_or("-") + " ";
  return text;
}

TEST(TransitionChoices, TheFirstSliceFadesInTheOthersCut) {
  EXPECT_EQ(labels(transition_choices(false)), "None=- From black=fade-black ");
  EXPECT_EQ(labels(transition_choices(true)), "Cut=- Crossfade=crossfade Dip to black=fade-black Blur=blur ");
  EXPECT_EQ(transition_menu_title(0), "Fade in");
  EXPECT_EQ(transition_menu_title(3), "Transition");
}

TEST(TransitionChoices, APickStoresItsKindForHalfASecond) {
  testing::LayerEditor f;
  f.scene().slices = {video_slice("a", 0, 3000), with_transition(video_slice("b", 3000, 6000), "blur", 800),
                      card_slice("c", 6000, 1000), with_transition(video_slice("d", 6000, 8000), "swirl", 300)};
  f.settle();
  EXPECT_EQ(current_transition_kind(f.editor(), 1), "blur");
  EXPECT_FALSE(current_transition_kind(f.editor(), 0));
  EXPECT_FALSE(current_transition_kind(f.editor(), 9));
  struct Case {
    std::size_t index;
    std::optional<std::string> kind;
  };
  // Blur again starts its length over; both black rows store "fade-black";
  // an unknown kind is replaced; Cut removes.
  for (const Case& c : std::vector<Case>{{1, "blur"}, {0, "fade-black"}, {2, "fade-black"}, {3, "crossfade"},
                                         {3, std::nullopt}}) {
    const std::size_t steps = f.editor().undo_history.size();
    EXPECT_TRUE(choose_transition(f.editor(), c.index, c.kind));
    const std::optional<project::Transition>& stored = f.scene().slices[c.index].krTransition;
    EXPECT_EQ(stored.has_value(), c.kind.has_value()) << c.index;
    if (stored) {
      EXPECT_EQ(stored->kind, *c.kind);
      EXPECT_EQ(stored->durationMs, 500);
    }
    EXPECT_EQ(f.editor().undo_history.size(), steps + 1);
  }
  // The slice went while the menu was open: nothing, no step.
  const std::string before = f.written();
  const std::size_t steps = f.editor().undo_history.size();
  EXPECT_FALSE(choose_transition(f.editor(), 4, std::string("blur")));
  EXPECT_EQ(f.written(), before);
  EXPECT_EQ(f.editor().undo_history.size(), steps);
}

std::string kinds(const std::vector<AnimationKind>& rows) {
  std::string text;
  for (const AnimationKind& row : rows) text += std::string(row.kind) + " ";
  return text;
}

TEST(AnimationChoices, WordsOnlyForTheEntranceOfATitle) {
  const std::string all = "none fade blur words rise zoom slide-left slide-right slide-up slide-down ";
  const std::string without = "none fade blur rise zoom slide-left slide-right slide-up slide-down ";
  EXPECT_EQ(kinds(animation_rows(true, "title-in")), all);
  EXPECT_EQ(kinds(animation_rows(true, "title-out")), without);
  EXPECT_EQ(kinds(animation_rows(false, "picture-in")), without);
  EXPECT_EQ(kinds(animation_rows(true, "n")), without);
}

TEST(AnimationChoices, APickKeepsTheLengthOrStartsAtTheDefault) {
  using Anim = std::optional<project::ClipAnim>;
  struct Case {
    std::string row;
    Anim current;
    std::optional<Anim> result;  // none: no change
  };
  const std::vector<Case> cases{
      {"fade", project::ClipAnim{"blur", 300}, Anim{project::ClipAnim{"fade", 300}}},
      {"rise", project::ClipAnim{"fade", 900}, Anim{project::ClipAnim{"rise", 900}}},
      {"blur", std::nullopt, Anim{project::ClipAnim{"blur", 450}}},
      {"none", project::ClipAnim{"fade", 900}, Anim{}},
      {"none", std::nullopt, std::nullopt},
      {"fade", project::ClipAnim{"fade", 900}, std::nullopt},
      {"none", project::ClipAnim{"swirl", 700}, Anim{}},
      {"zoom", project::ClipAnim{"swirl", 700}, Anim{project::ClipAnim{"zoom", 700}}},
  };
  for (const Case& c : cases) {
    const auto picked = pick_animation(c.row, c.current);
    ASSERT_EQ(picked.has_value(), c.result.has_value()) << c.row;
    if (!picked) continue;
    ASSERT_EQ(picked->has_value(), c.result->has_value()) << c.row;
    if (*picked) {
      EXPECT_EQ((*picked)->kind, (*c.result)->kind);
      EXPECT_EQ((*picked)->durationMs, (*c.result)->durationMs);
    }
  }
  EXPECT_EQ(animation_label(std::nullopt), "None");
  EXPECT_EQ(animation_label(project::ClipAnim{"slide-up", 1}), "Slide up");
  EXPECT_EQ(animation_label(project::ClipAnim{"swirl", 1}), "None");
  EXPECT_EQ(animation_current_kind(std::nullopt), "none");
}

}  // namespace
}  // namespace kr::app
