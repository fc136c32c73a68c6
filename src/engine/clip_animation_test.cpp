#include "engine/clip_animation.hpp"

#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kr::engine {

void PrintTo(const ClipAnimState& s, std::ostream* out) {
  *out << "{words " << s.words << " " << s.words_progress << ", alpha " << s.alpha << ", blur "
       << s.blur << ", offset " << s.offset_x << " " << s.offset_y << ", scale " << s.scale << "}";
}

namespace {

using project::Clip;
using project::ClipAnim;

void expect_state(const ClipAnimState& actual, const ClipAnimState& expected,
                  const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(actual.words, expected.words);
  EXPECT_NEAR(actual.words_progress, expected.words_progress, 1e-6);
  EXPECT_NEAR(actual.alpha, expected.alpha, 1e-6);
  EXPECT_NEAR(actual.blur, expected.blur, 1e-6);
  EXPECT_NEAR(actual.offset_x, expected.offset_x, 1e-6);
  EXPECT_NEAR(actual.offset_y, expected.offset_y, 1e-6);
  EXPECT_NEAR(actual.scale, expected.scale, 1e-6);
}

ClipAnimState state(float alpha, float blur = 0, float offset_x = 0, float offset_y = 0,
                    float scale = 1) {
  return {false, 0, alpha, blur, offset_x, offset_y, scale};
}

TEST(ApplyClipAnim, EachKindAtHalfway) {
  struct Case {
    const char* kind;
    AnimDirection direction;
    ClipAnimState expected;
  };
  const auto in = AnimDirection::In;
  const auto out = AnimDirection::Out;
  const Case cases[] = {
      {"fade", in, state(0.5)},
      {"blur", in, state(0.5, 0.5)},
      {"words", out, state(0.5, 0.5)},
      {"rise", in, state(0.5, 0, 0, 0.02)},
      {"rise", out, state(0.5, 0, 0, -0.02)},
      {"zoom", in, state(0.5, 0, 0, 0, 0.96)},
      {"slide-up", in, state(1, 0, 0, 0.15)},
      {"slide-up", out, state(1, 0, 0, -0.15)},
      {"slide-down", in, state(1, 0, 0, -0.15)},
      {"slide-left", in, state(1, 0, 0.15)},
      {"slide-right", in, state(1, 0, -0.15)},
      {"slide-right", out, state(1, 0, 0.15)},
      {"spin", in, state(1)},
      {"Fade", in, state(1)},
  };
  for (const Case& c : cases) {
    ClipAnimState s;
    apply_clip_anim(s, c.kind, 0.5, c.direction);
    expect_state(s, c.expected, c.kind);
  }

  // Two effects at once: alphas multiply, offsets add, the larger blur wins.
  ClipAnimState both;
  apply_clip_anim(both, "blur", 0.25, AnimDirection::In);
  apply_clip_anim(both, "rise", 0.5, AnimDirection::Out);
  apply_clip_anim(both, "words", 0.5, AnimDirection::Out);
  apply_clip_anim(both, "slide-down", 0.5, AnimDirection::Out);
  expect_state(both, state(0.25 * 0.5 * 0.5, 0.75, 0, -0.02 + 0.15), "combined");
}

Clip clip_of(double length, std::optional<ClipAnim> in, std::optional<ClipAnim> out) {
  Clip clip;
  clip.id = "c";
  clip.sourceStartMs = 0;
  clip.sourceEndMs = length;
  clip.animIn = std::move(in);
  clip.animOut = std::move(out);
  return clip;
}

TEST(ClipAnimation, EntranceAndExitOverTheClip) {
  struct Case {
    const char* name;
    Clip clip;
    double local_ms;
    ClipAnimState expected;
  };
  const ClipAnim words{"words", 450};
  const ClipAnim fade{"fade", 450};
  const ClipAnimState revealing{true, 0.5f, 1, 0, 0, 0, 1};
  const Case cases[] = {
      {"words halfway", clip_of(1000, words, ClipAnim{"blur", 450}), 225, revealing},
      // A fade of 450 ms on a 400 ms clip runs over 200 ms; halfway the cubic
      // ease-out is at 1 - 0.5^3.
      {"short fade", clip_of(400, fade, std::nullopt), 100, state(0.875)},
      {"short fade done", clip_of(400, fade, std::nullopt), 200, state(1)},
      {"zoom at 0", clip_of(1000, ClipAnim{"zoom", 300}, std::nullopt), 0, state(0, 0, 0, 0, 0.92)},
      {"slide-up enters from below", clip_of(1000, ClipAnim{"slide-up", 300}, std::nullopt), 0,
       state(1, 0, 0, 0.3)},
      {"no length counts as 1 ms", clip_of(1000, ClipAnim{"fade", 0}, std::nullopt), 0.5,
       state(0.875)},
      {"exit not begun", clip_of(1000, std::nullopt, fade), 550, state(1)},
      {"exit halfway", clip_of(1000, std::nullopt, fade), 775, state(0.875)},
      {"words exit blurs", clip_of(1000, std::nullopt, words), 775, state(0.875, 0.125)},
      {"unknown kinds", clip_of(1000, ClipAnim{"spin", 450}, ClipAnim{"spin", 450}), 0, state(1)},
      {"a clip of 1 ms", clip_of(1, fade, fade), 0.25, state(0.875)},
  };
  for (const Case& c : cases) {
    const auto s = clip_animation_at(c.clip, 5000, 5000 + c.local_ms);
    ASSERT_TRUE(s) << c.name;
    expect_state(*s, c.expected, c.name);
  }

  // At the last moment a fade exit is nearly transparent, with the words of
  // the entrance fully revealed.
  const auto last = clip_animation_at(clip_of(1000, words, fade), 0, 999.999);
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->words);
  EXPECT_FLOAT_EQ(last->words_progress, 1);
  EXPECT_LT(last->alpha, 1e-4);
  EXPECT_GT(last->alpha, 0);
}

TEST(ClipAnimation, AbsentWhenNotOnScreen) {
  Clip slow = clip_of(1000, ClipAnim{"fade", 450}, std::nullopt);
  slow.speed = 0.5;  // lasts 2000 ms
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double absent[] = {1000 + 2000, 1000 - 0.001, 1000 + 5000, nan};
  for (double t : absent) EXPECT_FALSE(clip_animation_at(slow, 1000, t)) << t;
  EXPECT_TRUE(clip_animation_at(slow, 1000, 1000 + 1999.9));
  EXPECT_FALSE(clip_animation_at(clip_of(0, std::nullopt, std::nullopt), 0, 0));
}

}  // namespace
}  // namespace kr::engine
