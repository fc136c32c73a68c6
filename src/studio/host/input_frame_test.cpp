// How a burst of window-system events is shared out over frames.

#include "studio/host/input_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr::studio {
namespace {

// One event of a burst, written as a word: "v+a" presses key a (typed with
// the keycode's character), "^a" releases it, "t" the text the last press
// typed, "ctrl" / "^ctrl" the left Ctrl key, "bs" / "^bs" BackSpace,
// "ret" / "^ret" Return, "move", "b+" / "b-" the left button.
SDL_Event event_of(const std::string& word, Uint16 mods) {
  SDL_Event e{};
  const auto key = [&](Uint32 type, SDL_Keycode sym, SDL_Scancode code) {
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mods;
  };
  const bool up = word[0] == '^';
  const std::string name = up ? word.substr(1) : word;
  const Uint32 type = up ? SDL_KEYUP : SDL_KEYDOWN;
  if (name == "move") {
    e.type = SDL_MOUSEMOTION;
  } else if (name == "b+" || name == "b-") {
    e.type = name == "b+" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
  } else if (name == "t") {
    e.type = SDL_TEXTINPUT;
  } else if (name == "ctrl") {
    key(type, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  } else if (name == "bs") {
    key(type, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  } else if (name == "ret") {
    key(type, SDLK_RETURN, SDL_SCANCODE_RETURN);
  } else if (name == "space") {
    key(type, SDLK_SPACE, SDL_SCANCODE_SPACE);
  } else {
    const char c = name.back();
    key(type, c, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')));
  }
  return e;
}

// The burst split into frames as the host splits it: each frame takes
// events until the first one that waits, which starts the next frame.
std::vector<std::string> frames_of(const std::vector<std::string>& burst) {
  std::vector<std::string> frames;
  InputFrame frame;
  std::string current;
  Uint16 mods = KMOD_NONE;
  for (const std::string& word : burst) {
    if (word == "ctrl") mods = KMOD_LCTRL;
    const SDL_Event e = event_of(word, mods);
    if (word == "^ctrl") mods = KMOD_NONE;
    if (frame.for_next_frame(e)) {
      frames.push_back(current);
      current.clear();
      frame = InputFrame();
    }
    frame.take(e);
    current += (current.empty() ? "" : " ") + word;
  }
  frames.push_back(current);
  return frames;
}

TEST(InputFrame, EveryChangeOfAKeyOrButtonReachesItsOwnFrameInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> burst;
    std::vector<std::string> frames;
  };
  const std::vector<Case> cases = {
      {"typed letters come in one frame, their releases too",
       {"a", "t", "^a", "b", "t", "^b", "c", "t", "^c"},
       {"a t ^a b t ^b c t ^c"}},
      {"a letter typed twice waits for its second press",
       {"a", "t", "^a", "a", "t", "^a"},
       {"a t ^a", "a t ^a"}},
      {"each press and release of BackSpace has a frame",
       {"bs", "^bs", "bs", "^bs"},
       {"bs", "^bs", "bs", "^bs"}},
      {"text after BackSpace waits, so the deletion comes first",
       {"a", "t", "^a", "bs", "b", "t", "^bs", "^b"},
       {"a t ^a bs b", "t ^bs ^b"}},
      {"Return after typed text keeps its place",
       {"x", "t", "^x", "ret", "^ret"},
       {"x t ^x ret", "^ret"}},
      {"a quick Ctrl+A holds A down for a whole frame",
       {"ctrl", "a", "^a", "^ctrl"},
       {"ctrl a", "^a ^ctrl"}},
      {"Space is a key the toolkit reads: its release waits",
       {"space", "t", "^space"},
       {"space t", "^space"}},
      {"a press after a move waits for the frame that saw the move",
       {"move", "b+", "b-"},
       {"move", "b+", "b-"}},
      {"keys after a click wait: the click may give a field the keyboard",
       {"b+", "b-", "r", "t", "^r"},
       {"b+", "b-", "r t ^r"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frames_of(c.burst), c.frames) << c.what;
  }
}

TEST(InputFrame, KeysThatActAreTheOnesThatTypeNothing) {
  const auto acts = [](SDL_Keycode sym, Uint16 mods) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mods;
    return key_acts(e.key);
  };
  EXPECT_FALSE(acts(SDLK_a, KMOD_NONE));
  EXPECT_FALSE(acts(SDLK_a, KMOD_LSHIFT));
  EXPECT_FALSE(acts(SDLK_SPACE, KMOD_NONE));
  EXPECT_FALSE(acts(0xe9, KMOD_NONE)) << "é types";
  EXPECT_FALSE(acts(SDLK_LCTRL, KMOD_LCTRL)) << "a modifier alone does nothing";
  EXPECT_TRUE(acts(SDLK_a, KMOD_LCTRL));
  EXPECT_TRUE(acts(SDLK_a, KMOD_LALT));
  EXPECT_TRUE(acts(SDLK_BACKSPACE, KMOD_NONE));
  EXPECT_TRUE(acts(SDLK_RETURN, KMOD_NONE));
  EXPECT_TRUE(acts(SDLK_LEFT, KMOD_NONE));
  EXPECT_TRUE(acts(SDLK_TAB, KMOD_NONE));
}

}  // namespace
}  // namespace kr::studio
